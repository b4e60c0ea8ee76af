/*
 * Checks how the raw bytes of a device value become what a view displays. The conversion,
 * present_state_value(), is tested first on its own, with tables of kind, type and bytes.
 * State_item is then tested over a DeviceData: values are written to the store, and the item,
 * built once from a descriptor, must show the current state each time it is asked. What it shows
 * depends on both the flag its descriptor points to and whether the store has received a value.
 */
#include "device_data.h"
#include "param_dictionary.h"
#include "state_item.h"

#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

// Copies the bit pattern in the host's byte order, so -0.0f keeps its sign bit and reaches the
// conversion distinct from 0.0f.
QByteArray bytes_of(float f)
{
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &f, 4);
    return b;
}

// The argument's type picks the overload; a plain int would be ambiguous between the two, so
// callers pass a float or a quint32.
QByteArray bytes_of(quint32 v)
{
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}

} // namespace

// The tests share no members, and each item test builds its own DeviceData, so any of them can be
// run alone.
class TestStateValue : public QObject
{
    Q_OBJECT

private slots:
    void presentation_data();
    void presentation();
    void datetime_data();
    void datetime();
    void item_validity();
    void item_reads_the_store();
};

// Kind 0 asks for a number, 2 for one of two texts, 3 for text. The type of the expected QVariant
// counts as well as its value: 200u is unsigned, -2 is signed.
void TestStateValue::presentation_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<int>("text_length");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("u8") << 0 << 1 << QByteArray("\xC8", 1) << 0 << QVariant(200u);
    QTest::newRow("flag as number") << 0 << 7 << QByteArray("\x02", 1) << 0 << QVariant(2u);
    QTest::newRow("u16") << 0 << 2 << QByteArray("\x34\x12", 2) << 0 << QVariant(0x1234u);
    QTest::newRow("i32 negative") << 0 << 3 << QByteArray("\xFE\xFF\xFF\xFF", 4) << 0 << QVariant(-2);
    QTest::newRow("float zero is integer 0") << 0 << 4 << bytes_of(0.0f) << 0 << QVariant(0);
    // Its bytes are not all zero, so the zero test has to compare floats, not bytes.
    QTest::newRow("negative zero too") << 0 << 4 << bytes_of(-0.0f) << 0 << QVariant(0);
    QTest::newRow("float half") << 0 << 4 << bytes_of(0.5f) << 0 << QVariant(0.5f);
    QTest::newRow("number of a text") << 0 << 5 << QByteArray("abc") << 0 << QVariant(0);
    QTest::newRow("flag 2 is on") << 2 << 7 << QByteArray("\x02", 1) << 0 << QVariant(QStringLiteral("on"));
    QTest::newRow("flag 0 is off") << 2 << 7 << QByteArray("\x00", 1) << 0 << QVariant(QStringLiteral("off"));
    // The value is 256 with a low byte of 0; a test of the first byte alone would call it off.
    QTest::newRow("u16 high byte on") << 2 << 2 << QByteArray("\x00\x01", 2) << 0 << QVariant(QStringLiteral("on"));
    // As a signed number this is -2147483648, so an integer is on when it is not zero. A float is
    // judged otherwise: -3.0 below is off.
    QTest::newRow("i32 on") << 2 << 3 << QByteArray("\x00\x00\x00\x80", 4) << 0 << QVariant(QStringLiteral("on"));
    QTest::newRow("float above zero on") << 2 << 4 << bytes_of(0.1f) << 0 << QVariant(QStringLiteral("on"));
    QTest::newRow("negative float off") << 2 << 4 << bytes_of(-3.0f) << 0 << QVariant(QStringLiteral("off"));
    QTest::newRow("two-state of a text") << 2 << 5 << QByteArray("x") << 0 << QVariant(QStringLiteral("---"));
    QTest::newRow("two-state of bytes") << 2 << 6 << QByteArray(36, '\1') << 0 << QVariant(QStringLiteral("---"));
    // Sixteen characters with a length of 15: the X must not appear.
    QTest::newRow("text cut at length") << 3 << 5 << QByteArray("123456789012345X") << 15
                                        << QVariant(QStringLiteral("123456789012345"));
    // The explicit size 5 keeps the bytes after the NUL, which a plain literal would lose. The
    // text ends at the NUL although the length allows 4.
    QTest::newRow("text cut at NUL") << 3 << 5 << QByteArray("ab\0cd", 5) << 4 << QVariant(QStringLiteral("ab"));
    QTest::newRow("text first byte NUL is empty") << 3 << 5 << QByteArray("\0abc", 4) << 3 << QVariant(QString());
    QTest::newRow("text as Latin-1") << 3 << 5 << QByteArray("\xE9t\xE9", 3) << 3
                                     << QVariant(QString::fromLatin1("\xE9t\xE9"));
}

void TestStateValue::presentation()
{
    QFETCH(int, kind);
    QFETCH(int, type);
    QFETCH(QByteArray, slot);
    QFETCH(int, text_length);
    QFETCH(QVariant, expected);
    const QVariant v = present_state_value(kind, quint8(type), slot, quint16(text_length), QStringLiteral("on"),
                                           QStringLiteral("off"));
    // Compared first because QVariant's own comparison may convert between number types, letting a
    // float 0 pass for the integer 0.
    QCOMPARE(v.userType(), expected.userType());
    QCOMPARE(v, expected);
}

void TestStateValue::datetime_data()
{
    QTest::addColumn<quint32>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("epoch") << 0u << "1970-01-01 00:00:00";
    QTest::newRow("y2k") << 946684800u << "2000-01-01 00:00:00";
    // 2000 is a leap year although it divides by 100; the next row, 86400 seconds later, must be 1
    // March.
    QTest::newRow("leap day") << 951782400u << "2000-02-29 00:00:00";
    QTest::newRow("day after leap day") << 951868800u << "2000-03-01 00:00:00";
    QTest::newRow("end of 1972") << 94694399u << "1972-12-31 23:59:59";
    QTest::newRow("time of day") << 1700000000u << "2023-11-14 22:13:20";
    // Above 2147483647, the top of a signed 32-bit number. The type passed is PARAM_I32, yet the
    // seconds must be read as unsigned, or this date would fall before 1970.
    QTest::newRow("2099 last second") << 4102444799u << "2099-12-31 23:59:59";
}

void TestStateValue::datetime()
{
    QFETCH(quint32, seconds);
    QFETCH(QString, expected);
    const QVariant v = present_state_value(STATE_DATETIME, PARAM_I32, bytes_of(seconds), 0, {}, {});
    QCOMPARE(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), expected);
    // The formatted text carries no zone, so local time would pass unnoticed on a machine set to
    // UTC.
    QCOMPARE(v.toDateTime().timeSpec(), Qt::UTC);
}

// Takes one item through a connection: offline, online but unread, read, forgotten, and read again
// as zero.
void TestStateValue::item_validity()
{
    DeviceData data;
    // The item reads this through the pointer in its descriptor, so setting it later takes effect
    // without building the item again; it must outlive the item.
    quint8 online = 0;
    TStateItemDescr d;
    d.kind = STATE_NUMBER;
    d.slot = find_param(103)->slot;
    d.valid = &online;
    d.no_data_text = QStringLiteral("---");
    d.type = PARAM_FLOAT;
    State_item value(&data, d);
    // Made from a text alone, with no flag or slot, so it keeps that text whatever the connection
    // does.
    State_item label(QStringLiteral("Скорость"));

    QCOMPARE(value.data(Qt::DisplayRole).toString(), QStringLiteral("---"));
    QCOMPARE(label.data(Qt::DisplayRole).toString(), QStringLiteral("Скорость"));
    QVERIFY(!value.data(Qt::ToolTipRole).isValid());

    // Connected, but not read yet: no value, rather than a zero the device never sent.
    online = 1;
    QCOMPARE(value.data(Qt::DisplayRole).toString(), QStringLiteral("---"));
    data.store_param_value(103, bytes_of(60.5f));
    QCOMPARE(value.data(Qt::DisplayRole), QVariant(60.5f));
    QCOMPARE(value.data(Qt::EditRole), QVariant(60.5f));
    QCOMPARE(label.data(Qt::DisplayRole).toString(), QStringLiteral("Скорость"));
    // A new connection: the previous device's value is not shown as this one's.
    data.forget_state_values();
    // The flag is still 1 here, so the dashes can only come from the store having forgotten the
    // value.
    QCOMPARE(value.data(Qt::DisplayRole).toString(), QStringLiteral("---"));
    data.store_param_value(103, bytes_of(0.0f));
    // A zero that was received is shown as 0, unlike a value not yet read, which shows the dashes.
    QCOMPARE(value.data(Qt::DisplayRole), QVariant(0));
}

void TestStateValue::item_reads_the_store()
{
    DeviceData data;
    const quint8 always = 1;
    TStateItemDescr d;
    d.kind = STATE_TEXT;
    d.slot = find_param(5)->slot;
    d.valid = &always;
    d.text_length = 15;
    d.type = PARAM_TEXT;
    State_item imei(&data, d);
    // Fifteen digits and the NUL written out make the 16 bytes this slot takes; three bytes are
    // refused below and the old text stays.
    QVERIFY(data.store_param_value(5, QByteArray("356938035643809\0", 16)));
    QCOMPARE(imei.data(Qt::DisplayRole).toString(), QStringLiteral("356938035643809"));
    // A reply of the wrong size never lands in the slot.
    QVERIFY(!data.store_param_value(5, QByteArray("123")));
    QCOMPARE(imei.data(Qt::DisplayRole).toString(), QStringLiteral("356938035643809"));

    // Analog outputs have no record: their items read 4-byte floats.
    d.kind = STATE_NUMBER;
    d.type = PARAM_FLOAT;
    d.slot = analog_output_slot(2);
    State_item out(&data, d);
    const float f = 12.25f;
    // With no parameter record there is no id to store by, so the bytes go straight to the slot.
    // 12.25 is exact in binary, which makes the exact comparison sound.
    data.write_slot(analog_output_slot(2), &f, 4);
    QCOMPARE(out.data(Qt::DisplayRole), QVariant(12.25f));
}

// Runs on a QCoreApplication, so the items must give their data without a GUI.
QTEST_GUILESS_MAIN(TestStateValue)
#include "tst_state_value.moc"
