// Telling what an upload sent from what the device kept, field by field.
#include "device_data.h"
#include "settings_blob.h"
#include "settings_compare.h"
#include "text_codec.h"

#include <QtTest>

namespace {

// Makes one record as a byte stream of its own; joined with +, several make the header-less stream
// that compare_setting_records takes.
QByteArray record(quint16 id, quint16 sub, const QByteArray &data)
{
    QByteArray out;
    append_setting_record(out, id, sub, data.constData(), data.size());
    return out;
}

// Builds the 35-byte server payload: the address in CP1251 padded with zeros to 32 bytes, the
// period low byte first, then the protocol. A period of 60 gives 3c 00. leftJustified pads but
// does not cut, so an address over 32 bytes would shift the fields behind it.
QByteArray server(const QString &address, quint16 period, quint8 protocol)
{
    return encode_cp1251(address).leftJustified(32, '\0') + QByteArray(1, char(period & 0xff)) + QByteArray(1, char(period >> 8))
           + QByteArray(1, char(protocol));
}

// The explicit length keeps the zero bytes; without it the array would end at the first one.
const QByteArray kTrack("\x3c\x00\x64\x00\x0f", 5);  // every 60 s, every 100 m, 15 degrees
// A quiet NaN as a little-endian float, 0x7fc00000.
const QByteArray kNan("\x00\x00\xc0\x7f", 4);

} // namespace

class TestSettingsCompare : public QObject
{
    Q_OBJECT

private slots:
    void differences_data();
    void differences();
    void images_of_two_devices();
};

void TestSettingsCompare::differences_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QStringList>("lines");

    // Put on both sides of a case, these records must add no lines of their own.
    const QByteArray common = record(3104, 0, "\x05") + record(3002, 0, QByteArray(62, '\0'));
    QByteArray track_changed = kTrack;
    track_changed[0] = '\x3d';
    QTest::newRow("the same") << common + record(3101, 0, kTrack) << common + record(3101, 0, kTrack)
                              << QStringList();
    // Records pair up by id and sub-id, not by their place in the stream.
    QTest::newRow("the same, in another order") << record(3101, 0, kTrack) + common
                                                << common + record(3101, 0, kTrack) << QStringList();
    QTest::newRow("a number") << common + record(3101, 0, kTrack) << common + record(3101, 0, track_changed)
                              << QStringList{"3101 0 track.every_s: sent 60, read 61"};
    // Byte 2 is the low byte of every_m, so 0x64 to 0x65 reads as 101; byte 4 is the course
    // change, 15 to 0.
    QByteArray two = kTrack;
    two[2] = '\x65';
    two[4] = '\0';
    QTest::newRow("two fields of one record, in field order")
        << record(3101, 0, kTrack) << record(3101, 0, two)
        << QStringList{"3101 0 track.every_m: sent 100, read 101", "3101 0 track.course_change_deg: sent 15, read 0"};
    QTest::newRow("a Russian text and a protocol")
        << record(3001, 2, server(QStringLiteral("сервер.рф:7000"), 60, 3))
        << record(3001, 2, server(QStringLiteral("сервер.ru:7000"), 60, 1))
        << QStringList{QStringLiteral("3001 2 server[2].address: sent \"сервер.рф:7000\", read \"сервер.ru:7000\""),
                       "3001 2 server[2].protocol: sent PEXO, read EGTS"};
    QTest::newRow("control characters are shown escaped")
        << record(3003, 1, QByteArray("*100#", 5).leftJustified(8, '\0'))
        << record(3003, 1, QByteArray("*1\x1b[2J", 6).leftJustified(8, '\0'))
        << QStringList{"3003 1 sim[1].balance_code: sent \"*100#\", read \"*1\\x1b[2J\""};
    // Field widths 30, 16 and 16 make the 62 bytes, so the password starts at offset 46, where the
    // case below changes one letter.
    QByteArray sim = QByteArray("internet").leftJustified(30, '\0') + QByteArray(16, '\0')
                     + QByteArray("secret1").leftJustified(16, '\0');
    QByteArray sim_other = sim;
    sim_other[46] = 'S';
    QTest::newRow("a password is named, never shown") << record(3002, 0, sim) << record(3002, 0, sim_other)
                                                       << QStringList{"3002 0 sim[0].password: sent (hidden), read (hidden)"};
    // A scenario's sensors by their names, and none as none.
    QByteArray scenario(49, '\0');
    scenario[0] = char(103);
    QByteArray scenario_other = scenario;
    scenario_other[0] = '\0';
    // 2103 is 0x0837, so sensor2 holds 37 at offset 8 and 08 at offset 9.
    scenario_other[8] = char(2103 & 0xff);
    scenario_other[9] = char(2103 >> 8);
    QTest::newRow("scenario sensors by name") << record(4001, 3, scenario) << record(4001, 3, scenario_other)
                                              << QStringList{"4001 3 scenario[3].sensor1: sent 103 (Speed), read 0",
                                                             "4001 3 scenario[3].sensor2: sent 0, read 2103 (CAN odometer, km.)"};
    // NaN is unequal even to itself, so comparing these fields as plain floats would report a
    // difference between identical bytes.
    QTest::newRow("the same NaN latitude")
        << record(3301, 4, kNan + kNan + QByteArray(4, '\0')) << record(3301, 4, kNan + kNan + QByteArray(4, '\0'))
        << QStringList();
    QTest::newRow("a record without a layout, as bytes") << record(9000, 3, "\x01\x02") << record(9000, 3, "\x01\x03")
                                                         << QStringList{"9000 3 bytes: sent 01 02, read 01 03"};
    QTest::newRow("a record the device lacks") << common + record(3101, 0, kTrack) << common
                                               << QStringList{"3101 0 record: sent 5 bytes, read missing"};
    // A size mismatch gives a single size line, even though the first byte agrees.
    QTest::newRow("a record of another size") << record(3104, 0, "\x05") << record(3104, 0, QByteArray("\x05\x00", 2))
                                              << QStringList{"3104 0 size: sent 1, read 2"};
    // What was sent drives the comparison, so an extra record in the read-back is not a
    // difference.
    QTest::newRow("a record only the device holds") << common << common + record(3101, 0, kTrack) << QStringList();
    QTest::newRow("nothing read back") << record(3104, 0, "\x05") << QByteArray()
                                       << QStringList{"3104 0 record: sent 1 bytes, read missing"};
    // The last record has lost one of its 5 bytes. It counts as missing, not as a record of
    // another size, and the whole records before it still match.
    QTest::newRow("a read-back cut short in its last record")
        << common + record(3101, 0, kTrack) << common + record(3101, 0, kTrack).chopped(1)
        << QStringList{"3101 0 record: sent 5 bytes, read missing"};
}

void TestSettingsCompare::differences()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, read);
    QFETCH(QStringList, lines);
    QStringList got;
    // Comparing whole lists also checks the count and the order of lines, so a surplus difference
    // fails too.
    for (const TSettingDifference &d : compare_setting_records(sent, read))
        got << format_setting_difference(d);
    QCOMPARE(got, lines);
}

// Two images compare by the records each device type holds.
void TestSettingsCompare::images_of_two_devices()
{
    DeviceData a, b;
    a.apply_device_type(36);
    b.apply_device_type(36);
    QVERIFY(compare_settings_images(a, b).isEmpty());
    // Bytes 0 and 5 differ from the zeros in a, giving 10 minutes and the wake flag. The first
    // image is reported as sent, the second as read.
    QVERIFY(b.set_setting(3201, 0, QByteArray("\x0a\x00\x00\x00\x00\x01\x00\x00\x00", 9)));
    QStringList got;
    for (const TSettingDifference &d : compare_settings_images(a, b))
        got << format_setting_difference(d);
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    QCOMPARE(got, (QStringList{"3201 0 power.sleep_after_ignition_off_min: sent 0, read 10",
                               "3201 0 power.wake_on_ignition: sent off, read on"}));
}

QTEST_GUILESS_MAIN(TestSettingsCompare)
#include "tst_settings_compare.moc"
