// The setting-bound widgets over a real settings image: what they show, and
// the bytes that typing, ticking and choosing leave in the image.
#include "check_edit_widget.h"
#include "combo_widget.h"
#include "device_data.h"
#include "line_edit_widget.h"
#include "text_codec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

#include "typing.h"

#include <cstring>
#include <limits>

namespace {

// A SettingField names a place in the image by record id, index and byte offset. The records used
// here are longer than most of the fields under test, so the bytes beside a field can show whether
// a write went astray.
constexpr quint16 kSim = 3002;    // 62 bytes a SIM card: texts
constexpr quint16 kTrack = 3101;  // 5 bytes: u16, u16, u8
constexpr quint16 kPower = 3201;  // 9 bytes
constexpr quint16 kKey = 3254;    // 8 bytes a key
constexpr quint16 kZone = 3301;   // 12 bytes a geozone: float, float, u32

// Lowest byte first, as the image stores its numbers: 100 becomes 64 00 00 00.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

// Comparing floats as bytes also works for a value that is not a number, which would not compare
// equal to itself as a float.
QByteArray float_bytes(float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, 4);
    return le32(bits);
}

} // namespace

// All tests share the one image in data, and init() resets it before every test and every data
// row. A widget holds a pointer into that image through its field, so each one is local to its
// test and gone before the next reset.
class TestSettingWidgets : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void text_shown_data();
    void text_shown();
    void text_typed_data();
    void text_typed();
    void hex_bytes_data();
    void hex_bytes();
    void hex_uint32_data();
    void hex_uint32();
    void float_round_trip_data();
    void float_round_trip();
    void coordinates_as_the_validator_takes_them_data();
    void coordinates_as_the_validator_takes_them();
    void clear_key();
    void check_and_spin_data();
    void check_and_spin();
    void untick_and_tick_again();
    void spin_only_keeps_its_range();
    void check_only_flag();
    void float_number_is_never_written();
    void combo_data();
    void combo();
    void field_the_device_type_lacks();

private:
    DeviceData data;
};

void TestSettingWidgets::init()
{
    // The type decides which records and how many slots exist, so it is applied before the image
    // is cleared and before any test writes to it.
    QVERIFY(data.apply_device_type(36));
    data.clear_settings_image();
}

void TestSettingWidgets::text_shown_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    // The length is given because a byte array made from the literal alone would end at the first
    // zero. The result "abcd" shows that a zero does not end the text; it is only skipped.
    QTest::newRow("zeros inside are dropped") << QByteArray("ab\0cd", 5) << QStringLiteral("abcd");
    QTest::newRow("Windows-1251") << encode_cp1251(QStringLiteral("Интернет")) << QStringLiteral("Интернет");
    QTest::newRow("all zeros") << QByteArray() << QString();
    // 40 bytes are stored but the field is 31 wide, so the text ends at the field's edge even
    // without a zero to stop it.
    QTest::newRow("no terminating zero within length") << QByteArray(40, 'z') << QString(31, QLatin1Char('z'));
}

void TestSettingWidgets::text_shown()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QByteArray record(62, '\0');
    // Replacing inside a zeroed 62-byte record keeps its size whatever the row supplies, since
    // set_setting() is given the whole record.
    record.replace(0, qMin<qsizetype>(stored.size(), 62), stored.left(62));
    QVERIFY(data.set_setting(kSim, 0, record));
    line_edit_widget w(TLineEditParams{QStringLiteral("APN:"), SettingField(&data, kSim, 0, 0), 31, {}, {}, {},
                                       TLineEditParams::Text});
    QCOMPARE(w.editor()->text(), shown);
    QCOMPARE(data.setting(kSim, 0), record);  // showing writes nothing
    // A text longer than the field shows its start, as a long server name should.
    QCOMPARE(w.editor()->cursorPosition(), 0);
}

void TestSettingWidgets::text_typed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("stored");
    // A text that fills the field takes all 31 bytes and leaves no terminating zero.
    QTest::newRow("40 characters into 31") << QString(40, QLatin1Char('k')) << QByteArray(31, 'k');
    QTest::newRow("Cyrillic") << QStringLiteral("Пароль") << encode_cp1251(QStringLiteral("Пароль"));
    // The rest of the field has to be cleared, or the old bytes after "ab" would show up as part
    // of the text.
    QTest::newRow("shorter than before") << QStringLiteral("ab") << QByteArray("ab");
}

void TestSettingWidgets::text_typed()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, stored);
    // Bytes around the field show that nothing outside it is touched.
    QVERIFY(data.set_setting(kSim, 0, QByteArray(62, '\x55')));
    line_edit_widget w(TLineEditParams{QString(), SettingField(&data, kSim, 0, 2), 31, {}, {}, {},
                                       TLineEditParams::Text});
    type_into(w.editor(), typed);
    QByteArray expected(62, '\x55');
    // The field begins at offset 2 and covers bytes 2 to 32. The two bytes before it and
    // everything from byte 33 must still be 0x55.
    expected.replace(2, 31, stored + QByteArray(31 - stored.size(), '\0'));
    QCOMPARE(data.setting(kSim, 0), expected);
    QCOMPARE(quint8(data.setting(kSim, 0).at(2 + 31)), quint8(0x55));
}

void TestSettingWidgets::hex_bytes_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("after");
    const QByteArray key = QByteArray::fromHex("0102030405060708");
    // The last stored byte is shown first, so typing back what is shown must restore the same
    // bytes.
    QTest::newRow("shown most significant first, typed back the same")
        << key << QStringLiteral("0807060504030201") << QStringLiteral("0807060504030201") << key;
    // Digits are taken in pairs from the left and fill the key from its last byte down. "AB"
    // therefore lands in byte 7, and the seven bytes that got no digits become 0.
    QTest::newRow("two digits are the most significant byte")
        << key << QStringLiteral("0807060504030201") << QStringLiteral("AB") << QByteArray::fromHex("00000000000000ab");
    // Only the bad pair turns to 0; the pairs after it keep their places, so 11 goes to byte 6 and
    // 77 to byte 0.
    QTest::newRow("a pair that is not hexadecimal stores 0")
        << QByteArray(8, '\0') << QStringLiteral("0000000000000000") << QStringLiteral("zz11223344556677")
        << QByteArray::fromHex("7766554433221100");
    // "12" fills byte 7 and the single 3 is ignored, it is not read as 03 or 30.
    QTest::newRow("odd digit count leaves the lone digit out")
        << QByteArray(8, '\0') << QStringLiteral("0000000000000000") << QStringLiteral("123")
        << QByteArray::fromHex("0000000000000012");
}

void TestSettingWidgets::hex_bytes()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QByteArray, after);
    QVERIFY(data.set_setting(kKey, 0, stored));
    line_edit_widget w(TLineEditParams{QString(), SettingField(&data, kKey, 0, 0), 8, {}, {}, {},
                                       TLineEditParams::HexBytes});
    QCOMPARE(w.editor()->text(), shown);
    type_into(w.editor(), typed);
    QCOMPARE(data.setting(kKey, 0), after);
}

void TestSettingWidgets::hex_uint32_data()
{
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<quint32>("after");
    // Here the whole text is one number, so a short entry counts from the right: "ff" stores 255.
    // In the byte form above, a short entry fills the most significant end instead.
    QTest::newRow("digits most significant first") << 0x12345678u << "12345678" << "ff" << 0xFFu;
    QTest::newRow("not hexadecimal stores 0") << 0xDEADBEEFu << "deadbeef" << "xyz" << 0u;
}

void TestSettingWidgets::hex_uint32()
{
    QFETCH(quint32, stored);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(quint32, after);
    // The field is the first 4 bytes of a 12-byte zone record, and the other 8 are filled up with
    // zeros to reach that size.
    QVERIFY(data.set_setting(kZone, 0, le32(stored) + QByteArray(8, '\0')));
    line_edit_widget w(TLineEditParams{QString(), SettingField(&data, kZone, 0, 0), 4, {}, {}, {},
                                       TLineEditParams::HexUint32});
    QCOMPARE(w.editor()->text(), shown);
    type_into(w.editor(), typed);
    QCOMPARE(data.setting(kZone, 0).left(4), le32(after));
}

void TestSettingWidgets::float_round_trip_data()
{
    QTest::addColumn<float>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<float>("after");
    QTest::newRow("latitude") << 55.75222f << QStringLiteral("-37.61556") << -37.61556f;
    QTest::newRow("one tenth") << 0.1f << QStringLiteral("12.5") << 12.5f;
    // The pattern accepts a lone minus sign because a number may still follow, so the widget must
    // settle on a value for it, and that value is 0.
    QTest::newRow("text that is no number stores 0") << 1.5f << QStringLiteral("-") << 0.0f;
}

void TestSettingWidgets::float_round_trip()
{
    QFETCH(float, stored);
    QFETCH(QString, typed);
    QFETCH(float, after);
    // The stored float is the middle one of three numbers. The first float and the trailing 100
    // must survive the typing, which proves that just 4 bytes are written although the field
    // accepts 10 characters.
    QVERIFY(data.set_setting(kZone, 3, float_bytes(1.0f) + float_bytes(stored) + le32(100)));
    line_edit_widget w(TLineEditParams{QString(), SettingField(&data, kZone, 3, 4), 10, {}, {},
                                       QStringLiteral("[-]?\\d*[\\.]?\\d{0,5}"), TLineEditParams::Float32});
    // The text shown reads back as the very float stored.
    QCOMPARE(w.editor()->text().toFloat(), stored);
    type_into(w.editor(), typed);
    QCOMPARE(data.setting(kZone, 3), float_bytes(1.0f) + float_bytes(after) + le32(100));
}

void TestSettingWidgets::coordinates_as_the_validator_takes_them_data()
{
    QTest::addColumn<float>("stored");   // as the device sent it
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");  // after what is shown
    QTest::addColumn<float>("after");
    // Default float formatting could give an exponent such as 1e-05, which the pattern refuses;
    // plain digits with five decimals pass it.
    QTest::newRow("a tiny negative") << -1e-05f << "-0.00001" << "" << -1e-05f;
    // The text loses the value, the image does not: it shows 0 while the stored bytes keep 1e-07,
    // because nothing is written until the user types.
    QTest::newRow("below five decimals") << 1e-07f << "0" << "" << 1e-07f;
    QTest::newRow("a coordinate") << 55.75222f << "55.75222" << "" << 55.75222f;
    // The field starts empty. The letters n and a are refused one by one, and the 1 that follows
    // is accepted and stored.
    QTest::newRow("not a number, then letters and a digit")
        << std::numeric_limits<float>::quiet_NaN() << "" << "na1" << 1.0f;
    // The refused letter changes neither the text nor the field, so the stored float remains bit
    // for bit the same.
    QTest::newRow("a tiny negative, then letters") << -1e-05f << "-0.00001" << "x" << -1e-05f;
}

// A value from the device is shown as the field's validator takes it, so the
// field keeps checking what is typed after it.
void TestSettingWidgets::coordinates_as_the_validator_takes_them()
{
    QFETCH(float, stored);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(float, after);
    QVERIFY(data.set_setting(kZone, 4, float_bytes(stored) + float_bytes(2.0f) + le32(100)));
    TLineEditParams p{QString(), SettingField(&data, kZone, 4, 0), 10, {}, {},
                      QStringLiteral("[-]?\\d*[\\.]?\\d{0,5}"), TLineEditParams::Float32};
    // Limits the shown text to the five decimals that the pattern above allows. The two numbers
    // have to agree, or a shown value could fail the field's own check.
    p.decimals = 5;
    line_edit_widget w(p);
    QCOMPARE(w.editor()->text(), shown);
    QVERIFY(w.editor()->hasAcceptableInput() || shown.isEmpty());
    // Shown, not written: the stored bytes are the device's.
    QCOMPARE(data.setting(kZone, 4).left(4), float_bytes(stored));
    if (!typed.isEmpty()) {
        // Showing a text leaves the cursor at its start, so it is moved to the end first. Plain
        // key clicks are used to add to the shown text, not to replace it.
        w.editor()->end(false);
        QTest::keyClicks(w.editor(), typed);
        QCOMPARE(data.setting(kZone, 4).left(4), float_bytes(after));
        QVERIFY(w.editor()->text().isEmpty() || w.editor()->hasAcceptableInput());
    }
}

// Clear() has to act on both sides, the stored bytes and the text. A cleared key reads as sixteen
// zeros, two digits for each of its 8 bytes, not as an empty field.
void TestSettingWidgets::clear_key()
{
    QVERIFY(data.set_setting(kKey, 1, QByteArray::fromHex("1122334455667788")));
    line_edit_widget w(TLineEditParams{QString(), SettingField(&data, kKey, 1, 0), 8, {}, {}, {},
                                       TLineEditParams::HexBytes});
    w.Clear();
    QCOMPARE(data.setting(kKey, 1), QByteArray(8, '\0'));
    QCOMPARE(w.editor()->text(), QStringLiteral("0000000000000000"));
}

void TestSettingWidgets::check_and_spin_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<quint32>("after");
    // The smallest number allowed is 1, which leaves 0 free to mean off: the box is unticked and
    // the number is disabled and empty.
    QTest::newRow("0 is off") << 0 << 2 << 65535 << 0u << false << QString() << 0u;
    QTest::newRow("a number is on") << 0 << 2 << 65535 << 1200u << true << "1200" << 1200u;
    // Shown at its top; the field keeps what is stored until the user edits it.
    QTest::newRow("above the range") << 2 << 2 << 255 << 300u << true << "255" << 300u;
    QTest::newRow("one byte") << 4 << 1 << 255 << 45u << true << "45" << 45u;
}

void TestSettingWidgets::check_and_spin()
{
    QFETCH(int, offset);
    QFETCH(int, type);
    QFETCH(int, maximum);
    QFETCH(quint32, stored);
    QFETCH(bool, ticked);
    QFETCH(QString, shown);
    QFETCH(quint32, after);
    const int width = type == 2 ? 2 : 1;
    const SettingField field(&data, kTrack, 0, offset);
    QVERIFY(field.write_uint(stored, width));
    // After the label and the field come the type code, the minimum, the maximum and the tip. The
    // last two flags ask for the check box and the spin box; type 2 is a two-byte number and type
    // 1 a single byte.
    check_edit_widget w(TCheckEditParams{QStringLiteral("Записывать трек по времени, сек:"), field, quint8(type), 1,
                                         maximum, QStringLiteral("tip"), true, true});
    QCOMPARE(w.check_box()->isChecked(), ticked);
    QCOMPARE(w.spin_box()->isEnabled(), ticked);
    QCOMPARE(w.spin_box()->text(), shown);
    QCOMPARE(field.read_uint(width), after);
    QCOMPARE(w.spin_box()->toolTip(), QStringLiteral("tip"));
    // Every refresh gives the same net effect.
    QVERIFY(field.write_uint(stored, width));
    w.Get_data();
    QCOMPARE(field.read_uint(width), after);
    QCOMPARE(w.spin_box()->text(), shown);
}

void TestSettingWidgets::untick_and_tick_again()
{
    const SettingField field(&data, kTrack, 0, 0);
    QVERIFY(field.write_uint(30, 2));
    check_edit_widget w(TCheckEditParams{QString(), field, 2, 1, 65535, {}, true, true});
    w.check_box()->click();
    QVERIFY(!w.check_box()->isChecked());
    // Off is stored as 0, so the image no longer knows the 30. The widget has to remember the
    // number itself to give it back when the box is ticked again.
    QCOMPARE(field.read_uint(2), 0u);
    QVERIFY(w.spin_box()->text().isEmpty());
    w.check_box()->click();
    QCOMPARE(field.read_uint(2), 30u);
    QCOMPARE(w.spin_box()->text(), QStringLiteral("30"));
    // And the number typed lands in the field.
    w.spin_box()->selectAll();
    // No Enter follows, so the field is written while typing: the number is there as soon as the
    // last digit is.
    QTest::keyClicks(w.spin_box(), QStringLiteral("451"));
    QCOMPARE(field.read_uint(2), 451u);
}

void TestSettingWidgets::spin_only_keeps_its_range()
{
    const SettingField field(&data, kPower, 0, 2);
    check_edit_widget w(TCheckEditParams{QStringLiteral("label"), field, 2, 10, 65535, {}, false, true});
    // Shown in its range; showing writes nothing, when built or on a refresh.
    QCOMPARE(w.spin_box()->value(), 10);
    QCOMPARE(field.read_uint(2), 0u);
    QVERIFY(field.write_uint(777, 2));
    w.Get_data();
    QCOMPARE(w.spin_box()->value(), 777);
    QCOMPARE(field.read_uint(2), 777u);
    // What is typed lands in the field, within the range.
    w.spin_box()->selectAll();
    // The first key alone gives 1, which is below the minimum and only a step towards a valid
    // number. With the second key the box holds 12, and that is what the field must contain.
    QTest::keyClicks(w.spin_box(), QStringLiteral("12"));
    QCOMPARE(field.read_uint(2), 12u);
}

void TestSettingWidgets::check_only_flag()
{
    const SettingField field(&data, 3102);
    // Any value other than 0 counts as ticked, and 5 is used here to tell a value that was left
    // alone from one written by the widget.
    QVERIFY(field.write_uint(5, 1));
    check_edit_widget w(TCheckEditParams{QStringLiteral("Фильтровать трек при остановках"), field, 7, 0, 0, {}, true,
                                         false});
    QVERIFY(w.check_box()->isChecked());
    QCOMPARE(field.read_uint(1), 5u);  // shown, not written
    w.check_box()->click();
    QCOMPARE(field.read_uint(1), 0u);
    w.check_box()->click();
    // Without a spin box there is no number to restore, so ticking again stores a plain 1 and the
    // earlier 5 is gone.
    QCOMPARE(field.read_uint(1), 1u);
}

void TestSettingWidgets::float_number_is_never_written()
{
    const SettingField field(&data, kZone, 0, 0);
    QVERIFY(field.write_float(12.75f));
    check_edit_widget w(TCheckEditParams{QString(), field, 4, 0, 100, {}, false, true});
    // The spin box holds whole numbers, so 12.75 is shown as 12. If an edit were stored, the
    // fraction would be lost; for this type the widget only displays, and the 50 set below stays
    // out of the image.
    QCOMPARE(w.spin_box()->value(), 12);
    w.spin_box()->setValue(50);
    QCOMPARE(field.read_float(), 12.75f);
}

void TestSettingWidgets::combo_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<int>("current");
    QTest::newRow("an item") << 1 << 2u << 2;
    // With three items, a stored 7 matches none, so nothing is selected and the 7 stays stored.
    // Falling back to the first item would silently change the setting.
    QTest::newRow("no item for the value: left alone") << 1 << 7u << -1;
    QTest::newRow("sixteen bits") << 2 << 1u << 1;
}

void TestSettingWidgets::combo()
{
    QFETCH(int, type);
    QFETCH(quint32, stored);
    QFETCH(int, current);
    const int width = type == 2 ? 2 : 1;
    const SettingField field(&data, kTrack, 0, 0);
    // Fills the record with a marker first, so the byte just behind the field, at index 1 or 2
    // depending on the width, shows whether a write was wider than the type allows.
    QVERIFY(data.set_setting(kTrack, 0, QByteArray(5, '\x77')));
    QVERIFY(field.write_uint(stored, width));
    combo_widget w(TComboParams{QStringLiteral("Протокол"), field, quint8(type), QStringLiteral("tip"),
                                {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}});
    QCOMPARE(w.combo_box()->currentIndex(), current);
    QCOMPARE(field.read_uint(width), stored);
    // Every row starts from an index other than 0, so this is a real change; a combo box does not
    // report a change when the same index is set again.
    w.combo_box()->setCurrentIndex(0);
    QCOMPARE(field.read_uint(width), 0u);
    QTest::keyClick(w.combo_box(), Qt::Key_Down);
    QCOMPARE(field.read_uint(width), 1u);
    QCOMPARE(quint8(data.setting(kTrack, 0).at(width)), quint8(0x77));
}

// A key slot beyond the type's key count has no storage: shown as zeros, and
// typing into it writes nothing anywhere.
void TestSettingWidgets::field_the_device_type_lacks()
{
    // Slots count from 0, so the key count itself is the first index without storage.
    const int keys = data.caps().key_count;
    // Comparing the whole image catches a write that lands in some other record, which reading
    // back the absent slot would not reveal.
    const QByteArray before = data.build_settings_blob();
    line_edit_widget w(TLineEditParams{QString(), SettingField(&data, kKey, quint16(keys), 0), 8, {}, {}, {},
                                       TLineEditParams::HexBytes});
    QCOMPARE(w.editor()->text(), QStringLiteral("0000000000000000"));
    type_into(w.editor(), QStringLiteral("1122334455667788"));
    QCOMPARE(data.build_settings_blob(), before);
    // The range of 5 to 10 leaves out the 0 that an absent field reads as, so the box has to show
    // another number than it read, and even then nothing may reach the image.
    check_edit_widget c(TCheckEditParams{QString(), SettingField(&data, kKey, quint16(keys), 0), 3, 5, 10, {}, false,
                                         true});
    QCOMPARE(data.build_settings_blob(), before);
}

// The widgets need an application object, which this macro creates along with main().
QTEST_MAIN(TestSettingWidgets)
#include "tst_setting_widgets.moc"
