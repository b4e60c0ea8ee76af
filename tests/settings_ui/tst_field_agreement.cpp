// The pages and the tools agree on every field: for the same stored bytes the
// page's widget shows the text the tools give (whenever that text gives the
// bytes back; otherwise the tools say so), and for the same typed text the
// widget and the tools store the same bytes, or the tools refuse and store
// nothing.
#include "check_edit_widget.h"
#include "combo_widget.h"
#include "device_data.h"
#include "field_text.h"
#include "line_edit_widget.h"
#include "schema_widgets.h"
#include "setting_values.h"
#include "settings_blob.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

#include "settings_fixtures.h"
#include "typing.h"

#include <memory>

namespace {

// Carries the address found by name over to the form make_setting_widget() takes, so that the
// widget and the tools work on the same field of the same record.
TSettingPlace place_of(const TNamedSetting &s)
{
    TSettingPlace p;
    p.record = s.record;
    p.field = s.field;
    p.id = s.id;
    p.sub = s.sub;
    p.instance = s.instance;
    return p;
}

// What the widget shows, in the tools' words; false for a widget it is not.
QString shown_by(QWidget *w, const TRecordField &f)
{
    // The tools write control characters as escapes, a line break as \n for one, so the line's
    // text is escaped the same way before the two are compared.
    if (auto *line = qobject_cast<line_edit_widget *>(w))
        return escape_field_text(line->editor()->text());
    if (auto *combo = qobject_cast<combo_widget *>(w)) {
        // No current item means the stored value has none: a protocol byte of 9 gives "(none)"
        // here while the tools give "9".
        const QComboBox *c = combo->combo_box();
        return c->currentIndex() < 0 ? QStringLiteral("(none)") : c->currentText();
    }
    auto *number = qobject_cast<check_edit_widget *>(w);
    if (!number)
        return QStringLiteral("(no widget)");
    // A number without a check box has nothing to switch it off, so it counts as ticked.
    const bool ticked = !number->check_box() || number->check_box()->isChecked();
    // Only the box is there to read: a flag is put as on or off, any other kind as 1 or 0, which
    // is how the tools word them.
    if (!number->spin_box())
        return f.kind == FieldKind::Flag ? (ticked ? QStringLiteral("on") : QStringLiteral("off"))
                                         : (ticked ? QStringLiteral("1") : QStringLiteral("0"));
    // An unticked box means 0 whatever number the spin box still holds.
    return ticked ? QString::number(number->spin_box()->value()) : QStringLiteral("0");
}

// A record holds several fields; this cuts out the one at the setting's offset, so that its
// neighbours do not enter the comparison.
QByteArray field_bytes(const DeviceData &d, const TNamedSetting &s)
{
    return d.setting(s.id, s.sub).mid(s.field->offset, s.field->width);
}

// Looks the name up among the records d holds now and for its device type, so the type has to be
// set before the call. On failure the error text is dropped and the caller sees only false.
bool find(const DeviceData &d, const QString &name, TNamedSetting *s)
{
    QString error;
    return find_named_setting(image_records(d), name, s, &error, d.device_type());
}

} // namespace

// Checks both directions. The first two tests start from stored bytes and compare the texts shown;
// the third starts from typed text and compares the bytes stored; the last gives the tools text
// they must refuse.
class TestFieldAgreement : public QObject
{
    Q_OBJECT

private slots:
    void same_text_for_same_bytes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("arrived");  // brought into the pages' ranges first, as the window does
        for (quint8 t : kDeviceTypes) {
            // Raw random bytes and the same bytes after normalising are separate rows, so a
            // failure tells which of the two states the page and the tools disagree on.
            QTest::newRow(qPrintable(QStringLiteral("%1 as stored").arg(t))) << int(t) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 as arrived").arg(t))) << int(t) << true;
        }
    }
    void same_text_for_same_bytes()
    {
        QFETCH(int, type);
        QFETCH(bool, arrived);
        for (quint32 seed : {1u, 2u}) {
            DeviceData d;
            d.apply_device_type(type);
            d.set_device_type(quint8(type));
            // Fixed seeds make a failure repeatable: type 36 always runs with 1036 and 2036, and
            // the stored and arrived rows of a type begin with the same bytes.
            QRandomGenerator random(seed * 1000 + quint32(type));
            fill_randomly(d, random);
            if (arrived)
                settings_arrive(d);
            const TDeviceCaps caps = d.caps();
            // Taken after the filling and normalising and before any widget exists. Each record is
            // compared with this copy later, so a widget that writes while being built is caught.
            const SettingRecords records = image_records(d);
            for (const TNamedSetting &s : named_settings(records)) {
                std::unique_ptr<QWidget> w(make_setting_widget(&d, caps, place_of(s)));
                // Not every named setting has a widget on a page; those without one have nothing
                // to compare.
                if (!w)
                    continue;
                const QByteArray record = records.value({s.id, s.sub});
                const QString page = shown_by(w.get(), *s.field);
                // The page's choice items are its Russian texts.
                const QString tool = qobject_cast<combo_widget *>(w.get()) ? field_text(*s.field, record, false)
                                                                           : field_text(*s.field, record);
                // Texts must match only where the text gives the bytes back. Elsewhere they may
                // rightly differ: a stop time of 5 is "5" for the tools, but the page's spin box
                // shows 10.
                if (setting_value_exact(s, caps, record))
                    QVERIFY2(page == tool, qPrintable(QStringLiteral("%1 (%2): the page shows '%3', the tools '%4'")
                                                          .arg(s.name, QString::fromLatin1(record.toHex()), page, tool)));
                // Showing writes nothing.
                QCOMPARE(d.setting(s.id, s.sub), record);
            }
        }
    }

    // Bytes from a tracker or a file: the page's text and the tools' are the
    // same, and the tools say when that text does not give the bytes back.
    void odd_bytes_shown_alike_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");  // the tools'
        QTest::addColumn<QString>("page");  // the widget's
        QTest::addColumn<bool>("exact");
        // The NUL is left out of the text, so writing "abcd" back could not restore the five
        // bytes: not exact.
        QTest::newRow("a NUL within a text") << "sim[0].apn" << QByteArray("ab\0cd", 5) << "abcd" << "abcd" << false;
        QTest::newRow("a line break") << "sim[0].apn" << QByteArray("a\nb") << "a\\nb" << "a\\nb" << true;
        QTest::newRow("a control character") << "sim[0].user" << QByteArray("a\x1b[2J") << "a\\x1b[2J" << "a\\x1b[2J"
                                             << true;
        // The PIN field is five bytes with the last kept for the closing NUL. Only "1234" is
        // shown, and written back it would end in NUL instead of 5.
        QTest::newRow("a text's last byte") << "security.device_pin" << QByteArray("12345") << "1234" << "1234" << false;
        // Coordinates are little-endian floats. These bytes are 0x425cfdd4, about 55.247879; five
        // decimals give 55.24788, and the float nearest to that is the same one, so the value is
        // exact.
        QTest::newRow("a coordinate of seven decimals") << "geozone[0].latitude" << QByteArray("\xd4\xfd\x5c\x42", 4)
                                                      << "55.24788" << "55.24788" << true;
        // The float 0x358637bd is about 0.000001. Five decimals leave "0", which would be stored
        // as four zero bytes, so it is not exact.
        QTest::newRow("a coordinate below the decimals") << "geozone[0].latitude" << QByteArray("\xbd\x37\x86\x35", 4)
                                                       << "0" << "0" << false;
        QTest::newRow("a choice without an item") << "server[0].protocol" << QByteArray("\x09") << "9" << "(none)"
                                                  << false;
        // Any value but 0 ticks the box, yet "on" is stored as 1, so a stored 2 does not come
        // back.
        QTest::newRow("a box of 2") << "track.filter_at_stops" << QByteArray("\x02") << "on" << "on" << false;
        QTest::newRow("a number below its range") << "gps.gps_stop_time_s" << QByteArray("\x05\x00", 2) << "5"
                                                  << "10" << false;
    }
    void odd_bytes_shown_alike()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, page);
        QFETCH(bool, exact);
        DeviceData d;
        d.apply_device_type(36);
        d.set_device_type(36);
        TNamedSetting s;
        QVERIFY(find(d, name, &s));
        QByteArray record = d.setting(s.id, s.sub);
        // Replaces as many bytes as the row gives, from the start of the field. The record keeps
        // its length, and the rest of a longer field stays as it was.
        record.replace(s.field->offset, bytes.size(), bytes);
        QVERIFY(d.set_setting(s.id, s.sub, record));
        // Built only after the record is stored: shown_by() reads what the widget took up while
        // being built, as nothing asks it to load again.
        std::unique_ptr<QWidget> w(make_setting_widget(&d, d.caps(), place_of(s)));
        QVERIFY(w);
        QCOMPARE(field_text(*s.field, record), text);
        QCOMPARE(shown_by(w.get(), *s.field), page);
        QCOMPARE(setting_value_exact(s, d.caps(), record), exact);
    }

    void same_bytes_for_same_typed_text_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");  // the field's bytes both store
        for (int type : {36, 39, 41}) {
            const QString t = QString::number(type);
            // Puts the device type before the row's name, so that the same cases for 36, 39 and 41
            // stay apart in the results.
            auto row = [&](const char *what, const char *name, const QString &typed, const QByteArray &stored) {
                QTest::newRow(qPrintable(t + QLatin1Char(' ') + QLatin1String(what))) << type << name << typed << stored;
            };
            row("PIN", "security.device_pin", "1234", QByteArray("1234\0", 5));
            row("phone", "phone[0].phone", "+79123456789", QByteArray("+79123456789\0", 13));
            row("short phone", "phone[1].phone", "+7", QByteArray("+7").leftJustified(13, '\0'));
            // A key is typed with its highest byte first and stored reversed: 1A comes first in
            // the text and last in the record.
            row("key, whole", "key[0].key_code", "1A2B3C4D5E6F7081", QByteArray("\x81\x70\x6f\x5e\x4d\x3c\x2b\x1a", 8));
            // A short key is filled up with zeros on the right and then reversed: AB stands for
            // AB00000000000000, so ab is the last of the eight bytes.
            row("key, two digits", "key[1].key_code", "AB", QByteArray("\0\0\0\0\0\0\0\xab", 8));
            row("key, lower case", "key[2].key_code", "ab01", QByteArray("\0\0\0\0\0\0\x01\xab", 8));
            row("temperature sensor", "temp_sensor[0].sensor_id", "28FF", QByteArray("\0\0\0\0\0\0\xff\x28", 8));
            // 55.75 has an exact float form, 0x425f0000, stored with its low byte first.
            row("coordinate", "geozone[0].latitude", "55.75", QByteArray("\x00\x00\x5f\x42", 4));
            // Empty expected bytes mean that only the agreement of the page and the tools is
            // checked for this row.
            row("negative coordinate", "geozone[1].longitude", "-37.61752", QByteArray());
            row("small coordinate", "geozone[2].latitude", "0.00001", QByteArray());
            // One byte a letter in Windows-1251: eight letters, then NULs up to the field's 30
            // bytes.
            row("Cyrillic text", "sim[0].apn", "интернет", QByteArray("\xe8\xed\xf2\xe5\xf0\xed\xe5\xf2").leftJustified(30, '\0'));
            row("text with spaces", "server[0].address", " a b ", QByteArray(" a b ").leftJustified(32, '\0'));
            row("choice", "server[1].protocol", "PEXO", QByteArray("\x03"));
            // The tools also take a choice by its Russian page text, not only by its English one.
            row("choice, its page's text", "camera.interface", "Выключена", QByteArray(1, '\0'));
            row("number", "track.every_s", "60", QByteArray("\x3c\x00", 2));
            row("number, off", "track.every_m", "0", QByteArray(2, '\0'));
            row("box", "track.filter_at_stops", "on", QByteArray("\x01"));
        }
        // Radio tags are tried for type 36 only. They are four bytes and reversed like keys, but a
        // short one is filled up on the left: AB stands for 000000AB, so ab comes first.
        QTest::newRow("36 radio tag") << 36 << "radio_tag[0].tag_id" << "1A2B3C4D" << QByteArray("\x4d\x3c\x2b\x1a", 4);
        QTest::newRow("36 radio tag, short") << 36 << "radio_tag[1].tag_id" << "AB" << QByteArray("\xab\0\0\0", 4);
    }
    void same_bytes_for_same_typed_text()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        DeviceData d;
        d.apply_device_type(type);
        d.set_device_type(quint8(type));
        TNamedSetting s;
        QVERIFY2(find(d, name, &s), qPrintable(name));
        const TDeviceCaps caps = d.caps();
        // The tools work on a copy of the record and the widget on d itself, so both start from
        // the same bytes and neither sees what the other wrote.
        QByteArray by_name = d.setting(s.id, s.sub);
        QString error;
        QVERIFY2(set_setting_value(s, caps, typed, &by_name, &error), qPrintable(error));

        std::unique_ptr<QWidget> w(make_setting_widget(&d, caps, place_of(s)));
        QVERIFY(w);
        if (auto *line = qobject_cast<line_edit_widget *>(w.get())) {
            type_into(line->editor(), typed);
        } else if (auto *combo = qobject_cast<combo_widget *>(w.get())) {
            QComboBox *c = combo->combo_box();
            // The typed text may be the item's own text or, when no item has it, the English text
            // of the choice. The position among the field's texts then serves as the item's index,
            // which relies on both being in the same order.
            int index = c->findText(typed);
            for (int i = 0; index < 0 && i < s.field->text_count; ++i)
                if (typed == QLatin1String(s.field->texts[i].en))
                    index = i;
            QVERIFY(index >= 0);
            c->setCurrentIndex(index);
        } else if (auto *number = qobject_cast<check_edit_widget *>(w.get())) {
            // "0" and "off" untick the box and leave the spin box alone. Typing 0 for
            // track.every_m must thus store two zero bytes, whatever number the spin box holds.
            const bool on = typed != QLatin1String("0") && typed != QLatin1String("off");
            if (number->check_box())
                number->check_box()->setChecked(on);
            if (number->spin_box() && on)
                number->spin_box()->setValue(typed.toInt());
        }
        // Read from d, where the widget has stored its value. Only the field's own bytes are
        // compared, not the whole record.
        const QByteArray by_page = field_bytes(d, s);
        QCOMPARE(by_page, by_name.mid(s.field->offset, s.field->width));
        if (!stored.isEmpty())
            QCOMPARE(by_page, stored);
        // Shown again, the page's text is the tools' text of those bytes.
        QVERIFY(QMetaObject::invokeMethod(w.get(), "Get_data"));
        // As in same_text_for_same_bytes(), a choice is compared with its Russian text, so the
        // flag passed for it is false.
        const bool choice = qobject_cast<combo_widget *>(w.get());
        QCOMPARE(shown_by(w.get(), *s.field), field_text(*s.field, by_name, !choice));
    }

    // What a page's line could not take is refused by name, and nothing is written.
    void refusals_write_nothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::newRow("PIN with a letter") << "security.device_pin" << "12a";
        QTest::newRow("empty PIN") << "security.device_pin" << "";
        QTest::newRow("PIN of two digits") << "security.device_pin" << "12";
        // Four digits and a NUL fill the five bytes, so a fifth digit has no room.
        QTest::newRow("PIN of five digits") << "security.device_pin" << "12345";
        QTest::newRow("phone in words") << "phone[0].phone" << "call me";
        QTest::newRow("phone without +") << "phone[0].phone" << "79123456789";
        QTest::newRow("key of odd digits") << "key[0].key_code" << "ABC";
        // Eight bytes are 16 hex digits at most; likewise the four bytes of a radio tag are eight,
        // and the row below gives nine.
        QTest::newRow("key of 17 digits") << "key[0].key_code" << "1A2B3C4D5E6F70819";
        QTest::newRow("key, not hex") << "key[0].key_code" << "XY";
        QTest::newRow("radio tag of 9 digits") << "radio_tag[0].tag_id" << "1A2B3C4D5";
        QTest::newRow("coordinate of six decimals") << "geozone[0].latitude" << "55.123456";
        QTest::newRow("coordinate in words") << "geozone[0].latitude" << "north";
        // The field has 30 bytes, so 30 letters would leave none for the closing NUL.
        QTest::newRow("text too long") << "sim[0].apn" << QString(30, 'a');
        // encode_cp1251() would turn this character into a question mark; the tools must refuse it
        // instead of storing that.
        QTest::newRow("text the code page lacks") << "sim[0].apn" << "✓";
    }
    void refusals_write_nothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        DeviceData d;
        d.apply_device_type(36);
        d.set_device_type(36);
        SettingRecords records = image_records(d);
        TNamedSetting pin;
        QVERIFY(find(d, QStringLiteral("security.device_pin"), &pin));
        QString error;
        QByteArray with_pin = records.value({pin.id, pin.sub});
        // Puts a known PIN into the records first, so that a refused PIN has something to spoil:
        // after "12" the record must still hold 1111.
        QVERIFY(set_setting_value(pin, d.caps(), QStringLiteral("1111"), &with_pin, &error));
        records[{pin.id, pin.sub}] = with_pin;
        // Copied after the PIN is in, so that the comparison below covers every record and not
        // just the one named.
        const SettingRecords before = records;
        TNamedSetting s;
        QVERIFY(find_named_setting(records, name, &s, &error, 36));
        QStringList errors;
        // The name resolves, so the refusal has to come from the typed text alone.
        QVERIFY(!set_setting_values(records, d.caps(), {qMakePair(s, typed)}, &errors));
        QCOMPARE(records, before);
        // Stops the test here if no error was given; first() below needs a list that is not empty.
        QVERIFY(!errors.isEmpty());
        // A refusal has to tell the user what would be accepted, not only that the text was wrong.
        QVERIFY2(errors.first().contains(QStringLiteral("allowed: ")), qPrintable(errors.first()));
        // What is allowed is what the field holds.
        if (s.field->input_mask && s.field->kind == FieldKind::Text && !s.field->min_length)
            QVERIFY2(errors.first().contains(QStringLiteral("up to %1 ").arg(s.field->width - 2)), qPrintable(errors.first()));
    }
};

// The widgets need a QApplication, which this macro creates before the tests run; the guiless one
// would not do.
QTEST_MAIN(TestFieldAgreement)
#include "tst_field_agreement.moc"
