// Settings by name as scripts write them: each kind of field takes the words
// and numbers its page shows, refuses what the page could not show with what
// is allowed, and its value reads back as text that sets the same bytes.
#include "device_data.h"
#include "param_dictionary.h"
#include "scenario_condition.h"
#include "setting_values.h"
#include "settings_blob.h"

#include <QtTest>

namespace {

// Builds the records of a device of this type with nothing set by the user. The header is cut off
// because setting_records is given the bytes from the first record on.
SettingRecords empty_image(int type)
{
    DeviceData data;
    data.apply_device_type(type);
    data.set_device_type(quint8(type));
    return setting_records(data.build_settings_blob().mid(kSettingsHeaderSize));
}

TDeviceCaps caps_of(int type)
{
    TDeviceCaps caps;
    apply_device_type(caps, type);
    return caps;
}

// A scenario sensor the type offers, and a parameter it does not.
quint16 offered_sensor(int type)
{
    const QSet<quint16> ids = scenario_sensor_ids(caps_of(type));
    QList<quint16> sorted = ids.values();
    // A QSet has no fixed order; sorting makes the test pick the same sensor in every run.
    std::sort(sorted.begin(), sorted.end());
    // The second smallest id, or 0 if the type offers fewer than two.
    return sorted.value(1);
}

} // namespace

// Two tests share the helpers above: values() checks chosen words and numbers one field at a time,
// and every_value_reads_back_exactly() fills whole images with random bytes and rebuilds them from
// their texts.
class TestSettingValues : public QObject
{
    Q_OBJECT

private slots:
    void values_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("stored");  // the field's bytes; empty: refused
        QTest::addColumn<QString>("shown");      // the value read back

        // An empty array marks a refusal, so a row that stores a zero byte has to give it with a
        // length.
        const QByteArray no;
        // Numbers are stored low byte first. The length is given because the literal holds a zero
        // byte, at which the array would otherwise end.
        QTest::newRow("number, bottom") << 36 << "track.every_s" << "1" << QByteArray("\x01\x00", 2) << "1";
        QTest::newRow("number, top") << 36 << "track.every_s" << "65535" << QByteArray("\xff\xff", 2) << "65535";
        // The word is taken as 0, and the value reads back as the number.
        QTest::newRow("number, off") << 36 << "track.every_s" << "off" << QByteArray("\x00\x00", 2) << "0";
        QTest::newRow("number above top") << 36 << "track.every_s" << "65536" << no << "";
        QTest::newRow("number below zero") << 36 << "track.every_s" << "-1" << no << "";
        QTest::newRow("number, not one") << 36 << "track.every_s" << "30s" << no << "";
        // The same 0 that track.every_s stores is below the range of this field, so it is refused.
        QTest::newRow("number alone below its range") << 36 << "gps.gps_stop_time_s" << "0" << no << "";
        QTest::newRow("top from the device type") << 36 << "frequency_output[0].digital_output" << "9" << no << "";
        QTest::newRow("choice by name") << 36 << "server[1].protocol" << "PEXO" << QByteArray("\x03") << "PEXO";
        QTest::newRow("choice in either case") << 36 << "server[1].protocol" << "wialon ips" << QByteArray("\x02")
                                               << "WIALON IPS";
        // The Russian text from the page is accepted, yet the value reads back as "off", so the
        // text shown need not be the text typed.
        QTest::newRow("choice by its page's text") << 36 << "server[1].protocol" << "Выключен" << QByteArray(1, '\0')
                                                   << "off";
        QTest::newRow("choice by number") << 36 << "server[1].protocol" << "4" << QByteArray("\x04") << "NDTP";
        QTest::newRow("choice without an item") << 36 << "server[1].protocol" << "6" << no << "";
        QTest::newRow("unknown choice") << 36 << "server[1].protocol" << "HTTP" << no << "";
        QTest::newRow("box on") << 36 << "track.filter_at_stops" << "on" << QByteArray("\x01") << "on";
        QTest::newRow("box off") << 36 << "track.filter_at_stops" << "off" << QByteArray(1, '\0') << "off";
        QTest::newRow("box, no number but 0 and 1") << 36 << "track.filter_at_stops" << "2" << no << "";
        // This box stores 2 for yes and 1 for no, unlike the plain boxes above with 1 and 0.
        QTest::newRow("server PIN box") << 36 << "server[0].pin_use" << "yes" << QByteArray("\x02") << "yes";
        QTest::newRow("server PIN box off") << 36 << "server[0].pin_use" << "no" << QByteArray("\x01") << "no";
        // 55.75 is 0x425F0000 as a 32-bit float, stored low byte first.
        QTest::newRow("float") << 36 << "geozone[0].latitude" << "55.75" << QByteArray("\x00\x00\x5f\x42", 4)
                               << "55.75";
        QTest::newRow("float, too many decimals") << 36 << "geozone[0].latitude" << "55.123456" << no << "";
        QTest::newRow("float, not a number") << 36 << "geozone[0].latitude" << "nan" << no << "";
        // Text is padded with zeros to the width of its field, here 32 bytes.
        QTest::newRow("text") << 36 << "server[0].address" << "gps.example.ru:20332"
                              << QByteArray("gps.example.ru:20332").leftJustified(32, '\0') << "gps.example.ru:20332";
        // Stored in Windows-1251, one byte a letter, so the eight letters take 8 of the 30 bytes.
        QTest::newRow("text, Cyrillic") << 36 << "sim[0].apn" << "интернет"
                                        << QByteArray("\xe8\xed\xf2\xe5\xf0\xed\xe5\xf2").leftJustified(30, '\0')
                                        << "интернет";
        // 31 characters are the most a 32-byte field takes, as the last byte stays zero; the next
        // row, with 32, is refused.
        QTest::newRow("text filling its field") << 36 << "server[0].address" << QString(31, 'a')
                                                << QByteArray(31, 'a') + QByteArray(1, '\0') << QString(31, 'a');
        QTest::newRow("text longer than its field") << 36 << "server[0].address" << QString(32, 'a') << no << "";
        QTest::newRow("text the code page lacks") << 36 << "server[0].address" << "✓" << no << "";
        // The value typed is a backslash and an n; it is stored as one newline byte and shown as
        // the two characters again.
        QTest::newRow("text with a line break") << 36 << "scenario[0].sms_text" << "a\\nb"
                                                << QByteArray("a\nb").leftJustified(20, '\0') << "a\\nb";
        QTest::newRow("text against its pattern") << 36 << "server[0].pin" << "12a4" << no << "";
        // The 16 digits are written most significant first and stored the other way round, so the
        // final FF becomes the first byte.
        QTest::newRow("identifier in hex") << 36 << "key[0].key_code" << "00000000000000FF"
                                           << QByteArray("\xff\0\0\0\0\0\0\0", 8) << "00000000000000FF";
        // Typed short, a key fills from its most significant byte, as its page's line does.
        QTest::newRow("identifier, short") << 36 << "key[0].key_code" << "1a2b"
                                           << QByteArray("\0\0\0\0\0\0\x2b\x1a", 8) << "1A2B000000000000";
        QTest::newRow("identifier, odd digits") << 36 << "key[0].key_code" << "ABC" << no << "";
        QTest::newRow("identifier, 0x") << 36 << "key[0].key_code" << "0x1a2b" << no << "";
        QTest::newRow("identifier cleared") << 36 << "key[0].key_code" << "" << QByteArray(8, '\0')
                                            << "0000000000000000";
        // Unlike a key, a tag typed short is filled from its least significant end: 1a2b means
        // 00001A2B, where a key would become 1A2B followed by zeros.
        QTest::newRow("radio tag, a number") << 36 << "radio_tag[0].tag_id" << "1a2b"
                                             << QByteArray("\x2b\x1a\0\0", 4) << "00001A2B";
        QTest::newRow("identifier too long") << 36 << "key[0].key_code" << QString(17, '1') << no << "";
        QTest::newRow("identifier, not hex") << 36 << "key[0].key_code" << "XYZ" << no << "";
        // After "hex:" come the bytes in stored order, so 3c00 is 0x003C, which reads back as 60.
        QTest::newRow("bytes as stored") << 36 << "track.every_s" << "hex:3c00" << QByteArray("\x3c\x00", 2) << "60";
        QTest::newRow("bytes of the wrong length") << 36 << "track.every_s" << "hex:3c" << no << "";
        const quint16 sensor = offered_sensor(36);
        // The expected bytes and text are worked out from the id, since the sensor is picked at
        // run time; it reads back as the id with its English name in brackets.
        QTest::newRow("scenario sensor offered")
            << 36 << "scenario[0].sensor1" << QString::number(sensor)
            << QByteArray(1, char(sensor & 0xff)) + QByteArray(1, char(sensor >> 8))
            << QStringLiteral("%1 (%2)").arg(sensor).arg(QString::fromUtf8(find_param(sensor)->name_en));
        QTest::newRow("scenario sensor not offered") << 36 << "scenario[0].sensor1" << "9999" << no << "";
        QTest::newRow("unknown name") << 36 << "track.every_hour" << "1" << no << "";
        QTest::newRow("a record the type lacks") << 36 << "sim[1].apn" << "x" << no << "";
        // The same name is refused for type 36 in the row above, so which records exist depends on
        // the device type.
        QTest::newRow("which another type has") << 38 << "sim[1].apn" << "x" << QByteArray("x").leftJustified(30, '\0')
                                                << "x";
    }
    void values()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        SettingRecords records = empty_image(type);
        const TDeviceCaps caps = caps_of(type);
        TNamedSetting s;
        QString error;
        // Looks the name up among the records of this image and fills s with the record's id and
        // sub and the field's place in it.
        const bool found = find_named_setting(records, name, &s, &error, type);
        if (!found) {
            // A name that is not found is right only in a row that expects a refusal, and the
            // error must quote the name.
            QVERIFY2(stored.isEmpty(), qPrintable(error));
            QVERIFY(error.contains(name));
            return;
        }
        QByteArray record = records.value({s.id, s.sub});
        // Kept to show that a refusal writes nothing and that a change stays inside its field.
        const QByteArray before = record;
        const bool set = set_setting_value(s, caps, value, &record, &error);
        if (stored.isEmpty()) {
            QVERIFY2(!set, qPrintable(record.toHex()));
            QCOMPARE(record, before);  // nothing written
            // An error about a value must also tell the user what would be accepted.
            QVERIFY2(error.contains(QStringLiteral("allowed: ")), qPrintable(error));
            return;
        }
        QVERIFY2(set, qPrintable(error));
        QCOMPARE(record.mid(s.field->offset, s.field->width), stored);
        // Only the field changed.
        QCOMPARE(record.left(s.field->offset), before.left(s.field->offset));
        QCOMPARE(record.mid(s.field->offset + s.field->width), before.mid(s.field->offset + s.field->width));
        const QString text = setting_value_text(s, caps, record);
        QCOMPARE(text, shown);
        // The text read back is set on the untouched record and must give the same bytes, even
        // where it differs from what was typed, as "wialon ips" does from "WIALON IPS".
        QByteArray again = before;
        QVERIFY(set_setting_value(s, caps, text, &again, &error));
        QCOMPARE(again, record);
    }

    // Whatever the bytes, a value's text sets them again: a file read by name
    // and written back by name is the same file.
    void every_value_reads_back_exactly_data()
    {
        QTest::addColumn<int>("type");
        // One row for each device type, named by its number.
        for (quint8 t : kDeviceTypes)
            QTest::newRow(qPrintable(QString::number(t))) << int(t);
    }
    void every_value_reads_back_exactly()
    {
        QFETCH(int, type);
        const TDeviceCaps caps = caps_of(type);
        for (quint32 seed : {1u, 2u, 3u}) {
            // The seed is fixed by the round and the type, so a failure comes back with the same
            // bytes; round 2 of type 36 uses 236.
            QRandomGenerator random(seed * 100 + quint32(type));
            SettingRecords records = empty_image(type);
            // Overwrites the contents of each record but keeps its size, so many fields hold
            // values their pages could not show.
            for (QByteArray &r : records) {
                for (char &c : r)
                    c = char(random.bounded(seed == 1 ? 4 : 256));  // small values are in range more often
            }
            // Starts from the empty image, not from a copy of the random one, so each random byte
            // has to arrive through a setting's text.
            SettingRecords rebuilt = empty_image(type);
            QString error;
            for (const TNamedSetting &s : named_settings(records)) {
                const QString text = setting_value_text(s, caps, records.value({s.id, s.sub}));
                // Writes straight into the rebuilt image, so fields that share a record add up in
                // it.
                QVERIFY2(set_setting_value(s, caps, text, &rebuilt[{s.id, s.sub}], &error),
                         qPrintable(s.name + QStringLiteral(": ") + error));
            }
            // Compares whole records: a byte that no named setting covers would keep its value
            // from the empty image and show up here.
            QCOMPARE(rebuilt, records);
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingValues)
#include "tst_setting_values.moc"
