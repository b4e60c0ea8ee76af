// The simulated tracker's core, driven with packets and a hand-moved clock.
#include "sim_client.h"
#include "sim_tracker.h"

#include "device_data.h"
#include "param_dictionary.h"
#include "pexo_config.h"
#include "settings_blob.h"
#include "settings_signature.h"
#include "text_codec.h"

#include <QCryptographicHash>
#include <QtTest>

#include <cstring>

using namespace sim_client;

namespace {

// Drives a SimTracker directly, with no socket or real time: a test hands packets to ask(), takes
// the reply apart with the sim_client helpers and moves now_ms to let time pass. Login comes first
// in most tests, since reads and file requests are refused before the PIN is accepted. download()
// and upload() build whole transfers out of ask(), one packet for each piece. Results are checked
// from the client's side through the replies, and often from the tracker's side through data() and
// stats().
struct Fixture {
    explicit Fixture(int type = 36) : tracker(options(type))
    {
        // The clock captures this fixture's address, so a Fixture has to stay where it was built;
        // a copy's tracker would go on reading the first one's now_ms.
        tracker.set_clock([this] { return now_ms; });
    }
    // Static, because it is called while the members are still being initialised. The PIN is left
    // at its default, which login() relies on.
    static SimTrackerOptions options(int type)
    {
        SimTrackerOptions o;
        o.device_type = type;
        return o;
    }
    // One packet in, its reply out (empty for silence).
    QByteArray ask(const QByteArray &packet)
    {
        const QList<SimReply> replies = tracker.feed(packet);
        // Two or more replies to one packet also come back as empty, and last_disconnect then
        // keeps its earlier value. Tests that expect several replies call feed() themselves.
        if (replies.size() != 1)
            return QByteArray();
        last_disconnect = replies[0].disconnect;
        return replies[0].bytes;
    }
    bool login() { return pin_answer(ask(pin(pexo_config::default_pin))) != 0; }
    // Asks for the total first, then fetches pieces from the end towards the start and prepends
    // each one. A file of 1000 bytes is read as 488 bytes at 512, 488 at 24 and 24 at 0. ok tells
    // a failed transfer from an empty file, since both return an empty array.
    QByteArray download(const QByteArray &name, bool *ok)
    {
        *ok = false;
        const QByteArray info = ask(get_file(name, 0, 488));
        if (packet_type(info) != MSG_GET_FILE_REPLY || file_result(info) != 0)
            return QByteArray();
        QByteArray file;
        quint32 left = file_total(info);
        while (left > 0) {
            const quint16 size = quint16(qMin<quint32>(488, left));
            const QByteArray r = ask(get_file(name, left - size, size));
            // The piece must have the size asked for, or the offsets of the remaining pieces would
            // no longer meet.
            if (file_result(r) != 0 || piece_size(r) != size || check_frame(r).status != FrameStatus::Complete)
                return QByteArray();
            file.prepend(piece_bytes(r));
            left -= size;
        }
        *ok = true;
        return file;
    }
    // Upload as the engine cuts it: N = S / 485 + 1 chunks, the empty last one unsent.
    QList<int> upload(const QByteArray &name, const QByteArray &data)
    {
        QList<int> acks;
        // 1000 bytes give 3 chunks, the last of 30 bytes. 970 bytes also announce 3, but the third
        // is empty and is not sent, so the tracker has to finish after chunk 2. Empty data sends
        // nothing and returns an empty list.
        const int n = data.size() / 485 + 1;
        for (int k = 1; k <= n; ++k) {
            const QByteArray part = data.mid((k - 1) * 485, 485);
            if (part.isEmpty())
                break;
            acks << ack_result(ask(chunk(name, part, quint16(k), quint16(n))));
        }
        return acks;
    }

    // Declared before tracker, whose clock reads it, so that it is initialised first and destroyed
    // last.
    qint64 now_ms = 0;
    SimTracker tracker;
    bool last_disconnect = false;
};

// The signature covers the body alone and goes in front of it.
QByteArray signed_image(const QByteArray &body)
{
    return settings_signature(body) + body;
}

// Copies the bytes instead of casting the pointer, which needs no alignment. A value that is not
// four bytes long, such as an empty one, gives 0.
float as_float(const QByteArray &b)
{
    float f = 0;
    if (b.size() == 4)
        std::memcpy(&f, b.constData(), 4);
    return f;
}

} // namespace

// QTest runs the private slots as tests, and one ending in _data supplies the rows for its
// namesake. Nothing is kept in the class: each test, and each row, builds a new tracker, so none
// depends on what ran before.
class TestSimTracker : public QObject
{
    Q_OBJECT

private slots:
    void pin_check();
    void every_parameter_of_every_type_data();
    void every_parameter_of_every_type();
    void values_move();
    void counters_reset_and_count();
    void settings_read_write_data();
    void settings_read_write();
    void base_file_matches_settings_store();
    void base_downloads_counted_whole();
    void settings_upload_data();
    void settings_upload();
    void upload_sequence_and_name_errors();
    void firmware_and_canpro_data();
    void firmware_and_canpro();
    void scripted_can_update();
    void log_file();
    void commands_data();
    void commands();
    void key_and_sensor_learning_data();
    void key_and_sensor_learning();
    void faults_data();
    void faults();
    void bad_crc_dropped_and_split_input();
};

void TestSimTracker::pin_check()
{
    Fixture f;
    QCOMPARE(result_of(f.ask(read(1, 1))), 0);  // not logged in yet
    QCOMPARE(pin_answer(f.ask(pin("0000"))), 0);
    // Asked again, since a wrong PIN must leave the tracker as closed as it was before.
    QCOMPARE(result_of(f.ask(read(1, 1))), 0);
    QVERIFY(f.login());
    QCOMPARE(result_of(f.ask(read(1, 1))), 1);

    SimTrackerOptions o;
    o.pin = "4321";
    SimTracker other(o);
    // value(0) gives a default reply when the list is empty, so a silent tracker fails the
    // comparison instead of causing an out-of-range access.
    QCOMPARE(pin_answer(other.feed(pin("1234")).value(0).bytes), 0);
    QCOMPARE(pin_answer(other.feed(pin("4321")).value(0).bytes), 1);
}

void TestSimTracker::every_parameter_of_every_type_data()
{
    QTest::addColumn<int>("type");
    for (quint8 t : kDeviceTypes)
        QTest::addRow("type %d", t) << int(t);
}

void TestSimTracker::every_parameter_of_every_type()
{
    QFETCH(int, type);
    Fixture f(type);
    QVERIFY(f.login());
    const TParamInfo *table = param_table();
    for (int i = 0; i < kParamCount; ++i) {
        // The table index doubles as the transaction number, so a reply that belongs to another
        // request cannot pass.
        const QByteArray r = f.ask(read(quint32(i), table[i].id));
        QCOMPARE(check_frame(r).status, FrameStatus::Complete);
        QCOMPARE(packet_type(r), quint8(MSG_RESPONSE));
        QCOMPARE(txid_of(r), quint32(i));
        QCOMPARE(result_of(r), 1);
        QCOMPARE(id_of(r), table[i].id);
        // The announced size and the bytes that really came are checked separately, as either
        // could be wrong alone.
        QCOMPARE(size_of(r), int(table[i].size));
        QCOMPARE(value_of(r).size(), int(table[i].size));
    }
    QCOMPARE(value_of(f.ask(read(1, kParamDeviceType))), QByteArray(1, char(type)));
    // The CAN co-processor record is valid.
    QCOMPARE(quint8(value_of(f.ask(read(1, kParamCanBootInfo))).at(22)), quint8(1));
}

void TestSimTracker::values_move()
{
    Fixture f;
    QVERIFY(f.login());
    const QList<quint16> moving = {101, 102, 103, 104, 9, 1652, 1081};
    QList<QByteArray> before;
    for (quint16 id : moving)
        before << value_of(f.ask(read(1, id)));
    // Time moves only here, so a value that differs afterwards has changed because of the clock
    // and not because it was read again.
    f.now_ms += 17000;
    for (int i = 0; i < moving.size(); ++i)
        QVERIFY2(value_of(f.ask(read(1, moving[i]))) != before[i], qPrintable(QString::number(moving[i])));

    // A digital input changes within a minute.
    const QByteArray din = value_of(f.ask(read(1, 1041)));
    bool changed = false;
    // Looks after each second, because an input that switched and switched back would seem
    // unchanged if read only at the end of the minute.
    for (int s = 0; s < 60 && !changed; ++s) {
        f.now_ms += 1000;
        changed = value_of(f.ask(read(1, 1041))) != din;
    }
    QVERIFY(changed);
}

void TestSimTracker::counters_reset_and_count()
{
    Fixture f;
    QVERIFY(f.login());
    f.now_ms = 3600 * 1000;
    QVERIFY(as_float(value_of(f.ask(read(1, 113)))) > 10.0f);  // odometer, km
    // Four zero bytes are 0.0 as a float. The clock stands still until the next read, so the
    // odometer must then show exactly 0; the hour added after that proves that it goes on
    // counting.
    QCOMPARE(result_of(f.ask(write(0, 113, 0, QByteArray(4, '\0')))), 1);
    QCOMPARE(as_float(value_of(f.ask(read(1, 113)))), 0.0f);
    f.now_ms += 3600 * 1000;
    QVERIFY(as_float(value_of(f.ask(read(1, 113)))) > 10.0f);

    // An output keeps what was switched.
    QCOMPARE(result_of(f.ask(write(0, 1061, 0, QByteArray(1, '\1')))), 1);
    QCOMPARE(value_of(f.ask(read(1, 1061))), QByteArray(1, '\1'));
}

void TestSimTracker::settings_read_write_data()
{
    QTest::addColumn<quint16>("id");
    QTest::addColumn<quint16>("sub");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("exists");
    // Has the same type as the default Fixture, so the records found here exist in the tracker
    // under test too.
    DeviceData probe;
    probe.apply_device_type(36);
    // The first few records of the catalogue, whatever they are.
    int added = 0;
    for (int i = 0; i < kMaxSettingIndexes && added < 3; ++i) {
        const TSettingAt at = probe.setting_at(quint16(i));
        if (at.kind == SettingAtKind::End)
            break;
        // Skips indexes that hold no record and records kept outside the image; only those taken
        // count towards the three.
        if (at.kind != SettingAtKind::Record || at.span.area != SpanArea::Image)
            continue;
        QTest::addRow("setting %d/%d", at.id, at.sub) << at.id << at.sub << int(at.span.size) << true << true;
        // One byte too many has to be refused, yet the setting remains readable, hence accepted is
        // false and exists is true. One such row is enough, so only the first record gets it.
        if (added == 0)
            QTest::addRow("setting %d/%d, wrong size", at.id, at.sub)
                << at.id << at.sub << at.span.size + 1 << false << true;
        ++added;
    }
    QTest::newRow("key list entry 3") << quint16(3254) << quint16(3) << 8 << true << true;
    QTest::newRow("unknown id") << quint16(9999) << quint16(0) << 4 << false << false;
    // The key list has 10 entries, numbered 0 to 9, so 10 is the first one refused.
    QTest::newRow("key list past its end") << quint16(3254) << quint16(10) << 8 << false << false;
}

void TestSimTracker::settings_read_write()
{
    QFETCH(quint16, id);
    QFETCH(quint16, sub);
    QFETCH(int, size);
    QFETCH(bool, accepted);
    QFETCH(bool, exists);
    Fixture f;
    QVERIFY(f.login());
    QByteArray value(size, '\0');
    // Fills the value with the digits 0 to 9 over and over, so that shifted, reversed or cut bytes
    // would show, which a uniform fill could hide.
    for (int i = 0; i < size; ++i)
        value[i] = char(0x30 + i % 10);
    const QByteArray w = f.ask(write(7, id, sub, value));
    QCOMPARE(txid_of(w), quint32(7));
    QCOMPARE(result_of(w), accepted ? 1 : 0);
    const QByteArray r = f.ask(read(sub, id, sub));
    QCOMPARE(result_of(r), exists ? 1 : 0);
    // Works both ways: an accepted value must read back as sent, and a refused one must not have
    // been stored.
    QCOMPARE(value_of(r) == value, accepted);
    if (accepted)
        QCOMPARE(f.tracker.data().setting(id, sub), value);
}

void TestSimTracker::base_file_matches_settings_store()
{
    Fixture f(41);
    QVERIFY(f.login());
    bool ok = false;
    const QByteArray base = f.download("BASE", &ok);
    QVERIFY(ok);
    // More than two full pieces means at least three requests, so the order in which pieces are
    // joined matters.
    QVERIFY(base.size() > 488 * 2);
    QCOMPARE(base, f.tracker.base_file());
    // The records fill a configurator's image exactly like the tracker's own.
    DeviceData mine;
    mine.apply_device_type(41);
    // Applied to an image of the same type. Equal blobs at the end show that the records carry the
    // tracker's whole settings image.
    const TApplyReport report = mine.apply_setting_records(base);
    QCOMPARE(report.rejected, 0);
    QVERIFY(!report.truncated);
    QCOMPARE(mine.build_settings_blob(), f.tracker.data().build_settings_blob());
}

// A test that asks how often a configurator read the settings counts the
// downloads of "BASE" begun, one each however many pieces; a refused request
// and the log are none.
void TestSimTracker::base_downloads_counted_whole()
{
    Fixture f;
    QCOMPARE(file_result(f.ask(get_file("BASE", 0, 488))), 3);  // not logged in
    QCOMPARE(f.tracker.stats().base_downloads, 0);
    QVERIFY(f.login());
    bool ok = false;
    // ok is read after download() has set it, as && evaluates its left side first.
    QVERIFY(!f.download("BASE", &ok).isEmpty() && ok);
    QCOMPARE(f.tracker.stats().base_downloads, 1);
    QVERIFY(!f.download("LOG", &ok).isEmpty() && ok);
    QCOMPARE(f.tracker.stats().base_downloads, 1);
    QVERIFY(!f.download("BASE", &ok).isEmpty() && ok);
    QCOMPARE(f.tracker.stats().base_downloads, 2);
}

void TestSimTracker::settings_upload_data()
{
    QTest::addColumn<bool>("multiple");  // padded to a multiple of 485 bytes
    QTest::addColumn<bool>("tamper");
    QTest::addColumn<int>("last_ack");
    QTest::addColumn<bool>("applied");
    QTest::newRow("as built") << false << false << 0 << true;
    QTest::newRow("size a multiple of 485") << true << false << 0 << true;
    QTest::newRow("signature broken") << false << true << 2 << false;
}

void TestSimTracker::settings_upload()
{
    QFETCH(bool, multiple);
    QFETCH(bool, tamper);
    QFETCH(int, last_ack);
    QFETCH(bool, applied);
    Fixture f;
    QVERIFY(f.login());
    DeviceData mine;
    mine.apply_device_type(36);
    // Starts from the tracker's own settings, so the record changed below is the only difference
    // the upload brings.
    QCOMPARE(mine.apply_setting_records(f.tracker.base_file()).rejected, 0);
    const TSettingAt first = mine.setting_at(0);
    QByteArray changed(first.span.size, 'Q');
    QVERIFY(mine.write_setting(first.span, changed));
    QByteArray blob = mine.build_settings_blob();
    if (multiple) {
        // An unknown record at the end (skipped by the tracker) brings the size up.
        QByteArray records = blob.mid(kSettingsHeaderSize);
        // Rounds up to the next multiple of 485 that leaves at least one byte of filler. If blob
        // and record header make 1000 bytes, pad_to is 1000 / 485 * 485 + 485 = 1455 and the
        // filler 455. The upload then announces 4 chunks and sends 3.
        const int pad_to = (blob.size() + kSettingRecordHeaderSize) / 485 * 485 + 485;
        const int filler = pad_to - blob.size() - kSettingRecordHeaderSize;
        append_setting_record(records, 9999, 0, QByteArray(filler, 'x').constData(), filler);
        // The records have changed, so the header is built anew; blob.mid() above dropped the old
        // one.
        blob = sign_settings_records(records);
        QCOMPARE(blob.size(), pad_to);
    }
    // Flips one bit after signing, which leaves the size and the chunking as they were.
    if (tamper)
        blob[blob.size() - 1] = char(blob.at(blob.size() - 1) ^ 1);
    const QList<int> acks = f.upload("SETTINGS", blob);
    QVERIFY(!acks.isEmpty());
    // The signature can be judged only once the whole file is there, so even a broken upload has
    // its earlier chunks acknowledged with 0.
    for (int i = 0; i + 1 < acks.size(); ++i)
        QCOMPARE(acks[i], 0);
    QCOMPARE(acks.last(), last_ack);
    QCOMPARE(f.tracker.data().setting(first.id, first.sub) == changed, applied);
    QCOMPARE(f.tracker.stats().settings_applied, applied ? 1 : 0);
}

void TestSimTracker::upload_sequence_and_name_errors()
{
    Fixture f;
    QVERIFY(f.login());
    const QByteArray part(485, 'a');
    // An unknown name is refused with 3 at its first chunk. Breaks in the sequence give 4 and drop
    // the upload, after which only a chunk 1 opens a new one.
    QCOMPARE(ack_result(f.ask(chunk("PICTURE", part, 1, 3))), 3);
    QCOMPARE(ack_result(f.ask(chunk("FIRMWARE", part, 1, 3))), 0);
    QCOMPARE(ack_result(f.ask(chunk("FIRMWARE", part, 3, 3))), 4);  // chunk 2 skipped
    QCOMPARE(ack_result(f.ask(chunk("FIRMWARE", part, 2, 3))), 4);  // nothing open any more
    // Opened afresh, so that the changed count is the only thing wrong with the next chunk.
    QCOMPARE(ack_result(f.ask(chunk("FIRMWARE", part, 1, 3))), 0);
    QCOMPARE(ack_result(f.ask(chunk("FIRMWARE", part, 2, 4))), 4);  // count changed
}

void TestSimTracker::firmware_and_canpro_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("last_ack");
    const QByteArray firmware(3000, 'f');
    // A 16-byte header, the name filled up with zeros, and then enough data that sizes and offsets
    // no longer fit in 16 bits.
    const QByteArray canpro_body = QByteArray("CANPRO", 6) + QByteArray(10, '\0') + QByteArray(70000, 'c');
    // Signed like the good image, so its refusal comes from the header and not from the signature.
    QByteArray bad_header = canpro_body;
    bad_header[0] = 'X';
    QTest::newRow("firmware signed") << QByteArray("FIRMWARE") << signed_image(firmware) << 0;
    QTest::newRow("firmware unsigned") << QByteArray("FIRMWARE") << (QByteArray(8, '\0') + firmware) << 2;
    QTest::newRow("canpro over 64 KiB") << QByteArray("CANPRO") << signed_image(canpro_body) << 0;
    QTest::newRow("canpro without header") << QByteArray("CANPRO") << signed_image(bad_header) << 2;
}

void TestSimTracker::firmware_and_canpro()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, image);
    QFETCH(int, last_ack);
    Fixture f;
    QVERIFY(f.login());
    // Byte 13 of this record changes when a CAN image has been installed, so it is kept for
    // comparison.
    const QByteArray soft_before = value_of(f.ask(read(1, kParamCanBootInfo))).mid(13, 1);
    const QByteArray version_before = value_of(f.ask(read(2, 2)));
    const QList<int> acks = f.upload(name, image);
    QCOMPARE(acks.last(), last_ack);
    // The main firmware's version tells whether a new one was taken.
    const QByteArray version = value_of(f.ask(read(3, 2)));
    QCOMPARE(version.size(), version_before.size());
    if (name == "FIRMWARE" && last_ack == 0) {
        const QByteArray taken = "sim-" + QCryptographicHash::hash(image, QCryptographicHash::Sha1).toHex().left(8);
        // The version field has a fixed size: the 12 characters of "sim-" and eight hex digits,
        // then zeros up to its end.
        QCOMPARE(version, taken + QByteArray(version.size() - taken.size(), '\0'));
        QCOMPARE(f.tracker.firmware_version(), taken);
    } else {
        QCOMPARE(version, version_before);
    }
    if (name == "CANPRO" && last_ack == 0) {
        // The accepted upload only starts the update, and the clock carries it on: partly done
        // after 2 seconds, complete by 12.
        f.now_ms += 2000;
        const float half = as_float(value_of(f.ask(read(1, kParamCanUpdatePercent))));
        QVERIFY(half > 0.0f && half < 100.0f);
        f.now_ms += 10000;
        QCOMPARE(as_float(value_of(f.ask(read(1, kParamCanUpdatePercent)))), 100.0f);
        QVERIFY(value_of(f.ask(read(1, kParamCanBootInfo))).mid(13, 1) != soft_before);
        f.now_ms += 10000;  // a finished update stays at 100
        QCOMPARE(as_float(value_of(f.ask(read(1, kParamCanUpdatePercent)))), 100.0f);
    }
    // A refused image must leave the counter at 0, so this is checked for both firmware rows.
    if (name == "FIRMWARE")
        QCOMPARE(f.tracker.stats().firmware_accepted, last_ack == 0 ? 1 : 0);
}

void TestSimTracker::scripted_can_update()
{
    Fixture f;
    QVERIFY(f.login());
    // With a script each read of the percentage takes the next step and the clock, left alone
    // here, plays no part. The fifth read finds the four steps used up and gets the last one
    // again.
    f.tracker.set_can_update_steps({0.0, 37.5, 80.0, 100.0});
    const QByteArray soft_before = value_of(f.ask(read(1, kParamCanBootInfo))).mid(13, 1);
    const QByteArray body = QByteArray("CANPRO", 6) + QByteArray(10, '\0') + QByteArray(3000, 'c');
    QCOMPARE(f.upload("CANPRO", signed_image(body)).last(), 0);
    QList<float> seen;
    for (int i = 0; i < 5; ++i)
        seen << as_float(value_of(f.ask(read(1, kParamCanUpdatePercent))));
    QCOMPARE(seen, (QList<float>{0.0f, 37.5f, 80.0f, 100.0f, 100.0f}));
    QCOMPARE(value_of(f.ask(read(1, kParamCanBootInfo))).mid(13, 1).at(0), char(soft_before.at(0) + 1));
}

void TestSimTracker::log_file()
{
    Fixture f;
    QVERIFY(f.login());
    bool ok = false;
    const QByteArray log = f.download("LOG", &ok);
    QVERIFY(ok);
    // More than 4096 bytes take at least nine pieces of 488.
    QVERIFY(log.size() > 4096);
    QCOMPARE(log, f.tracker.log_file());
    const QString text = decode_cp1251(log);
    QVERIFY(text.contains(QStringLiteral("Зажигание включено")));
    QVERIFY(!log.contains("\xd0\x97"));  // not UTF-8
}

void TestSimTracker::commands_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("result");
    for (int c : {1, 5, 6, 8, 9, 10, 11, 12})
        QTest::addRow("command %d", c) << c << 1;
    // Takes in a gap between valid codes, such as 7, as well as 13, the first one after the
    // accepted range. These still get a normal response with the request's transaction number,
    // only with result 0.
    for (int c : {0, 4, 7, 13, 200})
        QTest::addRow("no command %d", c) << c << 0;
}

void TestSimTracker::commands()
{
    QFETCH(int, code);
    QFETCH(int, result);
    Fixture f;
    QVERIFY(f.login());
    const QByteArray r = f.ask(request(1, quint8(code)));
    QCOMPARE(packet_type(r), quint8(MSG_RESPONSE));
    QCOMPARE(txid_of(r), quint32(1));
    QCOMPARE(result_of(r), result);
    if (result == 1)
        QCOMPARE(f.tracker.stats().last_command, code);
}

void TestSimTracker::key_and_sensor_learning_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint16>("mode");
    QTest::addColumn<quint16>("list");
    QTest::addColumn<int>("capacity");
    QTest::newRow("keys, type 36") << 36 << quint16(3369) << quint16(3254) << 10;
    QTest::newRow("sensors, type 36") << 36 << quint16(3368) << quint16(3356) << 10;
    // With capacity 0 no entry is read, so this row checks that the mode can still be switched on
    // and off.
    QTest::newRow("keys, type 40 (none)") << 40 << quint16(3369) << quint16(3254) << 0;
}

void TestSimTracker::key_and_sensor_learning()
{
    QFETCH(int, type);
    QFETCH(quint16, mode);
    QFETCH(quint16, list);
    QFETCH(int, capacity);
    Fixture f(type);
    QVERIFY(f.login());
    auto learned = [&] {
        int n = 0;
        for (int i = 0; i < capacity; ++i) {
            const QByteArray v = value_of(f.ask(read(quint32(i), list, quint16(i))));
            // An entry counts as learned when it has a byte other than zero. An empty value does
            // not count, since it has no zeros and no bytes.
            n += v.count('\0') != v.size() ? 1 : 0;
        }
        return n;
    };
    QCOMPARE(learned(), 0);
    f.now_ms += 10000;
    QCOMPARE(learned(), 0);  // nothing appears while the mode is off
    QCOMPARE(result_of(f.ask(write(0, mode, 0, QByteArray(1, '\1')))), 1);
    f.now_ms += 5000;
    QCOMPARE(result_of(f.ask(write(0, mode, 0, QByteArray(1, '\0')))), 1);
    // The entries are first read after the mode went off, so they were learned from the time that
    // passed and not from being polled.
    QCOMPARE(learned(), qMin(capacity, 3));
    f.now_ms += 10000;
    QCOMPARE(learned(), qMin(capacity, 3));  // and no more once it is off
}

void TestSimTracker::faults_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QByteArray>("ask");
    QTest::addColumn<QString>("expect");
    // Transaction 5 is the base for the row that expects 6; the file request asks for 488 bytes,
    // against which a piece of 400 stands out.
    const QByteArray rd = sim_client::read(5, 103);
    const QByteArray gf = get_file("BASE", 0, 488);
    QTest::newRow("silence") << int(SimFault::Silence) << rd << "nothing";
    QTest::newRow("wrong crc") << int(SimFault::WrongCrc) << rd << "bad crc";
    QTest::newRow("wrong transaction") << int(SimFault::WrongTransaction) << rd << "txid 6";
    QTest::newRow("wrong size") << int(SimFault::WrongSize) << rd << "size 5";
    QTest::newRow("error result") << int(SimFault::ErrorResult) << rd << "result 0";
    QTest::newRow("busy") << int(SimFault::Busy) << gf << "file 1";
    QTest::newRow("wrong piece size") << int(SimFault::WrongSize) << gf << "piece 400";
    QTest::newRow("file error") << int(SimFault::ErrorResult) << gf << "file 3";
}

void TestSimTracker::faults()
{
    QFETCH(int, fault);
    QFETCH(QByteArray, ask);
    QFETCH(QString, expect);
    Fixture f;
    // Login comes before the fault is set, or Silence and WrongCrc would already spoil the PIN
    // answer.
    QVERIFY(f.login());
    SimFaults faults;
    faults.set(SimFault(fault));
    f.tracker.set_faults(faults);
    const QByteArray r = f.ask(ask);
    if (expect == "nothing")
        QVERIFY(r.isEmpty());
    else if (expect == "bad crc")
        QCOMPARE(check_frame(r).status, FrameStatus::BadCrc);
    else if (expect == "txid 6")
        QCOMPARE(txid_of(r), quint32(6));
    else if (expect == "size 5")
        QCOMPARE(size_of(r), 5);
    else if (expect == "result 0")
        QCOMPARE(result_of(r), 0);
    else if (expect == "file 1")
        QCOMPARE(file_result(r), 1);
    else if (expect == "file 3")
        QCOMPARE(file_result(r), 3);
    else if (expect == "piece 400")
        QCOMPARE(piece_size(r), quint16(400));
    // Apart from those two, a fault lies in the content of a frame whose checksum is right, so a
    // client has to look at the fields to find it.
    if (expect != "bad crc" && expect != "nothing")
        QCOMPARE(check_frame(r).status, FrameStatus::Complete);
}

void TestSimTracker::bad_crc_dropped_and_split_input()
{
    Fixture f;
    QByteArray bad = pin(pexo_config::default_pin);
    bad[4] = char(bad.at(4) ^ 1);
    QVERIFY(f.tracker.feed(bad).isEmpty());
    QCOMPARE(f.tracker.stats().bad_packets, 1);
    // A packet in three pieces, then two in one go.
    const QByteArray p = pin(pexo_config::default_pin);
    // The tracker keeps incomplete input between calls and answers only when the last byte is in.
    // That the good packet gets through also shows that the bad one before it left nothing behind.
    QVERIFY(f.tracker.feed(p.left(2)).isEmpty());
    QVERIFY(f.tracker.feed(p.mid(2, 5)).isEmpty());
    QCOMPARE(f.tracker.feed(p.mid(7)).size(), 1);
    // Goes to feed() directly, because ask() would turn two replies into an empty one.
    QCOMPARE(f.tracker.feed(read(1, 1) + read(2, 2)).size(), 2);

    // Disconnect in the middle of a download: the information reply and the
    // first piece come, the second piece never does.
    SimFaults faults;
    faults.set(SimFault::DisconnectMidFile);
    f.tracker.set_faults(faults);
    const quint32 total = file_total(f.ask(get_file("LOG", 0, 488)));
    // Keeps total - 488 and total - 976 from wrapping below, as both are unsigned.
    QVERIFY(total > 1000);
    QVERIFY(!f.ask(get_file("LOG", total - 488, 488)).isEmpty());
    QVERIFY(f.ask(get_file("LOG", total - 976, 488)).isEmpty());
    // ask() sets this only when exactly one reply came, so the empty answer above was a reply
    // without bytes that asks for the disconnect, and not mere silence.
    QVERIFY(f.last_disconnect);
}

QTEST_GUILESS_MAIN(TestSimTracker)
#include "tst_sim_tracker.moc"
