/*
 * Plays the tracker's side of the protocol: it takes packets and returns the replies, without
 * touching the line itself. feed cuts the bytes into packets, handle_one picks a reply builder by
 * packet type, and the SimReply holds either bytes to send or the wish to disconnect. Requests and
 * file transfers need an accepted PIN first. Login and transfers end with the line, while
 * settings, learning and CAN update progress outlast it. No timer runs: whatever depends on time
 * is worked out when a packet arrives. Faults are applied partly inside the builders and partly on
 * the finished reply.
 */
#include "sim_tracker.h"

#include "live_values.h"
#include "sim_packet.h"

#include "param_dictionary.h"
#include "pexo_config.h"
#include "field_text.h"
#include "settings_blob.h"
#include "settings_signature.h"
#include "text_codec.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QStringList>

#include <cstring>

namespace {

// Values of byte 2 of a packet, which follows the two-byte payload length; the payload starts at
// byte 3.
enum : quint8 {
    kRequest = 1, kResponse = 2, kChunk = 3, kChunkAck = 4, kPin = 5, kGetFile = 8, kGetFileReply = 9,
};
enum : quint8 {
    kCmdRestart = 1, kCmdWrite = 2, kCmdRead = 3, kCmdFactoryReset = 5, kCmdClearBlackBox = 6,
    kCmdTakePhoto = 8, kCmdBlinkerFlash = 9, kCmdCloseDoors = 10, kCmdOpenDoors = 11,
    kCmdOpenDriverDoor = 12,
};
enum : quint8 { kAckOk = 0, kAckWrongResult = 1, kAckSignature = 2, kAckFileName = 3, kAckSequence = 4 };
enum : quint8 { kFileOk = 0, kFileBusy = 1, kFileOutOfData = 2, kFileMemoryError = 3 };

// The limits differ by direction: 485 bytes of content in an uploaded chunk, 488 in a downloaded
// piece.
constexpr int kChunkSize = 485;
constexpr int kMaxPiece = 488;
// Each learning switch stands before the list it fills: 3369 fills 3254, and 3368 fills 3356.
constexpr quint16 kKeyLearning = 3369, kKeys = 3254, kSensorLearning = 3368, kSensors = 3356;
constexpr quint16 kAlteredSetting = 3101;  // what the alter-upload fault spoils

// The name field is 10 bytes wide, and a name that uses all ten has no terminating zero.
QByteArray file_name(const QByteArray &packet, int at)
{
    QByteArray name = packet.mid(at, 10);
    const int zero = name.indexOf('\0');
    return zero < 0 ? name : name.left(zero);
}

// The reverse of file_name: cut to 10 bytes or padded with zeros up to 10, since the fields after
// it sit at fixed offsets.
QByteArray name_field(const QByteArray &name)
{
    QByteArray f = name.left(10);
    f.append(QByteArray(10 - f.size(), '\0'));
    return f;
}

// Seven fixed digits and eight that depend on the type, 15 in all: type 2 gives 10002026 for the
// last eight.
QByteArray default_imei(int type)
{
    return QByteArray("8693110") + QByteArray::number(10000000 + type * 1013).right(8);
}

QByteArray make_log_text()
{
    static const char *const kLines[] = {
        "Включение питания, версия ПО 3.21.7",
        "Модем GSM готов, уровень сигнала 18",
        "Регистрация в сети: домашняя сеть, оператор 250-01",
        "Подключение к серверу 1 установлено",
        "Навигационный приёмник: решение получено, спутников 14",
        "Зажигание включено",
        "Начало движения, скорость 12 км/ч",
        "Отправлено сообщений в ЧЯ 1: 25",
        "Вход в геозону 1",
        "Превышение скорости: 92 км/ч",
        "Выход из геозоны 1",
        "Ключ водителя приложен: 0000001A2B3C4D5E",
        "CAN: получены данные двигателя, обороты 1450",
        "Остановка, стоянка 5 мин",
        "Зажигание выключено",
        "Переход в режим энергосбережения",
    };
    // A fixed start and 37 seconds from line to line make the log the same in each run. Whole
    // rounds are added until it has 6000 characters, enough for a download to need at least 13
    // pieces of 488 bytes.
    const QDateTime start(QDate(2026, 3, 15), QTime(8, 0, 0));
    QString text;
    int n = 0;
    while (text.size() < 6000) {
        for (const char *line : kLines) {
            text += start.addSecs(n * 37).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss "));
            text += QString::fromUtf8(line);
            text += QStringLiteral("\r\n");
            ++n;
        }
    }
    return encode_cp1251(text);
}

// Settings a tracker leaves the factory with: a few texts and numbers so that
// the pages show something other than zeros.
void fill_factory_settings(DeviceData &data)
{
    // Cleared first because the loop writes just the image records that have a layout; anything
    // else in the image would keep its old value after a factory reset.
    data.clear_settings_image();
    // Walks the records by index until the End mark, with kMaxSettingIndexes as the upper bound.
    for (int index = 0; index < kMaxSettingIndexes; ++index) {
        const TSettingAt at = data.setting_at(quint16(index));
        if (at.kind == SettingAtKind::End)
            break;
        if (at.kind != SettingAtKind::Record || at.span.area != SpanArea::Image)
            continue;
        const TRecordLayout *layout = record_layout(at.id);
        if (!layout)
            continue;
        QByteArray bytes(at.span.size, '\0');
        for (int f = 0; f < layout->field_count; ++f) {
            const TRecordField &field = layout->fields[f];
            // A field that does not fit whole into the record is left out, which keeps the writes
            // below inside `bytes`.
            if (field.offset + field.width > bytes.size())
                continue;
            char *p = bytes.data() + field.offset;
            if (field.kind == FieldKind::Text) {
                const QByteArray s = QByteArray("pexo") + QByteArray::number(at.id);
                // One byte less than the width, so the zero already there ends the text: record
                // 3101 holds "pexo3" in a 6-byte field.
                std::memcpy(p, s.constData(), size_t(qMin<qsizetype>(int(field.width) - 1, s.size())));
            } else if ((field.kind == FieldKind::UInt || field.kind == FieldKind::Parameter) && field.width >= 1) {
                // A value from 1 to 9 in the first byte, the others staying zero: record 3101 with
                // sub 0 gets 6.
                p[0] = char(1 + (at.id + at.sub) % 9);
            }
        }
        data.write_setting(at.span, bytes);
    }
}

// XOR with a non-zero constant is sure to change the last byte, which belongs to the CRC. The
// length and payload stay right, and an empty reply stays empty.
QByteArray corrupt_crc(QByteArray packet)
{
    if (!packet.isEmpty())
        packet[packet.size() - 1] = char(packet.at(packet.size() - 1) ^ 0x5A);
    return packet;
}

} // namespace

// The state behind SimTracker. What the mutex does not cover is used without a lock, so packets
// must be fed from one thread at a time and the observer and clock set before that starts.
struct SimTracker::Private {
    struct Upload {
        bool active = false;
        QByteArray name;
        quint16 count = 0;
        // Chunk numbers start at 1; this is the one expected next.
        quint16 next = 1;
        QByteArray data;
    };

    quint8 type = kDefaultDeviceType;
    QByteArray pin;
    QByteArray imei;
    DeviceData data;
    QByteArray log;

    mutable std::mutex mutex;  // faults, stats and firmware: set and read from other threads
    SimFaults faults;
    SimTrackerStats stats;
    QByteArray firmware = LiveContext().firmware;
    std::function<void(const SimTrackerStats &)> observer;

    std::function<qint64()> clock;
    QElapsedTimer started;

    SimFramer framer;
    bool authorised = false;
    Upload upload;
    QByteArray download_name;
    QByteArray download_content;
    // Where the next downloaded piece has to end, as files are fetched from the end towards the
    // start; 0 means no download is under way.
    quint32 download_remaining = 0;
    int download_pieces = 0;

    bool key_learning = false;
    double key_learning_since = 0;
    bool sensor_learning = false;
    double sensor_learning_since = 0;
    // When each store value was last written, in seconds of now(). An id that is missing counts
    // from 0, the tracker's start.
    QHash<quint16, double> counter_since;
    double black_box_since = 0;
    // Negative while no update runs.
    double can_update_since = -1;
    double can_update_last = 0;  // kept once an update is complete, as the co-processor does
    QVector<double> can_steps;         // as set (under the mutex)
    QVector<double> can_steps_active;  // the script of the update under way
    int can_step_next = -1;      // the next scripted percentage, while a scripted update runs
    quint8 can_soft = 0x23;

    // Seconds from a millisecond source, 1500 giving 1.5. A clock set from outside replaces the
    // timer, and every time-dependent value follows it.
    double now() const { return double(clock ? clock() : started.elapsed()) / 1000.0; }
    SimFaults current_faults() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return faults;
    }
    // Runs `f` with the mutex held. The mutex is not recursive, so `f` must not call anything that
    // locks it, such as stats() or copy_stats().
    template <typename F> void count(F f)
    {
        std::lock_guard<std::mutex> lock(mutex);
        f(stats);
    }

    SimReply handle(const QByteArray &packet);
    SimReply handle_one(const QByteArray &packet);
    // copy_stats() has released the mutex before the observer runs, so the observer may call
    // stats() itself.
    void observe()
    {
        if (observer)
            observer(copy_stats());
    }
    SimTrackerStats copy_stats() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stats;
    }
    SimReply reply_pin(const QByteArray &packet);
    SimReply reply_request(const QByteArray &packet, const SimFaults &f);
    SimReply reply_chunk(const QByteArray &packet, const SimFaults &f);
    SimReply reply_get_file(const QByteArray &packet, const SimFaults &f);
    QByteArray response(quint32 txid, quint8 result, quint8 cmd, quint16 id, const QByteArray &value,
                        const SimFaults &f, bool read);
    QByteArray chunk_ack(const QByteArray &name, quint16 number, quint8 result, const SimFaults &f);
    QByteArray read_value(quint16 id, quint16 sub, bool *found);
    bool write_value(quint16 id, quint16 sub, const QByteArray &value);
    quint8 finish_upload();
    void learn();
    void learn_into(quint16 list_id, int capacity, double since, quint8 family);
    LiveContext live_context();
    void finish_can_update(double percent)
    {
        // The next version in BCD: 0x23 becomes 0x24, 0x29 plus 7 becomes 0x30, and 0x99 starts
        // over at 0x10.
        can_soft = quint8(can_soft == 0x99 ? 0x10 : ((can_soft & 0x0F) == 9 ? can_soft + 7 : can_soft + 1));
        can_update_since = -1;
        can_step_next = -1;
        can_update_last = percent;
    }
    void lose_line();
};

SimTracker::SimTracker(const SimTrackerOptions &options) : d(new Private)
{
    d->started.start();
    // An unknown type becomes the default one. This is settled first because the default IMEI is
    // made from it.
    d->type = is_known_device_type(options.device_type) ? quint8(options.device_type)
                                                        : kDefaultDeviceType;
    d->pin = options.pin.isEmpty() ? QByteArray(pexo_config::default_pin) : options.pin;
    d->imei = options.imei.isEmpty() ? default_imei(d->type) : options.imei;
    if (!options.firmware.isEmpty())
        d->firmware = options.firmware;
    // The type is set before the factory fill, which walks the records that `data` reports.
    d->data.apply_device_type(d->type);
    d->data.set_device_type(d->type);
    fill_factory_settings(d->data);
    d->log = make_log_text();
}

SimTracker::~SimTracker() = default;

void SimTracker::set_faults(const SimFaults &faults)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults = faults;
}

SimFaults SimTracker::faults() const
{
    return d->current_faults();
}

SimTrackerStats SimTracker::stats() const
{
    return d->copy_stats();
}

void SimTracker::set_stats_observer(std::function<void(const SimTrackerStats &)> observer)
{
    d->observer = std::move(observer);
}

QByteArray SimTracker::firmware_version() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->firmware;
}

void SimTracker::set_clock(std::function<qint64()> clock)
{
    d->clock = std::move(clock);
}

quint8 SimTracker::device_type() const { return d->type; }
QByteArray SimTracker::imei() const { return d->imei; }
QByteArray SimTracker::pin() const { return d->pin; }
DeviceData &SimTracker::data() { return d->data; }
QByteArray SimTracker::log_file() const { return d->log; }
void SimTracker::set_log_file(const QByteArray &log) { d->log = log; }

// Takes effect with the next accepted CANPRO upload, which copies the list. An empty list makes
// the progress follow the clock instead.
void SimTracker::set_can_update_steps(const QVector<double> &steps)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->can_steps = steps;
}

// The same bytes that a download of BASE delivers: the settings blob without its header.
QByteArray SimTracker::base_file() const
{
    return d->data.build_settings_blob().mid(kSettingsHeaderSize);
}

// The framer is emptied too, or half a packet from the old line would be joined to the first bytes
// of the new one.
void SimTracker::reset_line()
{
    d->framer.clear();
    d->lose_line();
}

void SimTracker::line_opened()
{
    reset_line();
    d->count([](SimTrackerStats &s) { ++s.connections; });
    d->observe();
}

// An incomplete packet waits in the framer for the next call. Each packet handled gives one entry,
// whose bytes may be empty. After a disconnect the remaining packets go unanswered, as their line
// is gone.
QList<SimReply> SimTracker::feed(const QByteArray &bytes)
{
    int dropped = 0;
    const QList<QByteArray> packets = d->framer.feed(bytes, &dropped);
    if (dropped)
        d->count([&](SimTrackerStats &s) { s.bad_packets += dropped; });
    QList<SimReply> replies;
    for (const QByteArray &p : packets) {
        SimReply r = d->handle(p);
        replies << r;
        if (r.disconnect)
            break;
    }
    return replies;
}

SimReply SimTracker::handle_packet(const QByteArray &packet)
{
    return d->handle(packet);
}

// Login and both transfers start afresh. The framer is left to reset_line.
void SimTracker::Private::lose_line()
{
    authorised = false;
    upload = Upload();
    download_name.clear();
    download_content.clear();
    download_remaining = 0;
    download_pieces = 0;
}

SimReply SimTracker::Private::handle(const QByteArray &packet)
{
    SimReply reply = handle_one(packet);
    observe();
    return reply;
}

SimReply SimTracker::Private::handle_one(const QByteArray &packet)
{
    count([](SimTrackerStats &s) { ++s.packets; });
    // Adds the keys and sensors that have come due since the last packet, so that a read in this
    // one already finds them.
    learn();
    // The reply builders all get this copy, so a change from another thread does not split one
    // reply. finish_upload reads the faults afresh.
    const SimFaults f = current_faults();
    SimReply reply;
    // Needs a packet of at least three bytes; handle_packet passes its argument on as it is.
    switch (quint8(packet.at(2))) {
    case kPin:
        reply = reply_pin(packet);
        break;
    case kRequest:
        reply = reply_request(packet, f);
        break;
    case kChunk:
        reply = reply_chunk(packet, f);
        break;
    case kGetFile:
        reply = reply_get_file(packet, f);
        break;
    default:
        return reply;  // nothing the tracker answers
    }
    if (reply.disconnect) {
        lose_line();
        reply.bytes.clear();
        return reply;
    }
    // By now the packet has had its effect: a silent tracker still applies writes and uploads, and
    // just the answer is missing. Silence wins over the CRC faults. For WrongCrcParam the command
    // is at 3 + 4 = 7 and the parameter id at 3 + 6 = 9.
    if (f.has(SimFault::Silence))
        reply.bytes.clear();
    else if (f.has(SimFault::WrongCrc))
        reply.bytes = corrupt_crc(reply.bytes);
    else if (f.has(SimFault::WrongCrcParam) && quint8(packet.at(2)) == kRequest && packet.size() >= 11
             && quint8(packet.at(7)) == kCmdRead && sim_get16(packet, 9) == f.crc_param_id)
        reply.bytes = corrupt_crc(reply.bytes);
    return reply;
}

SimReply SimTracker::Private::reply_pin(const QByteArray &packet)
{
    const QByteArray given = packet.mid(3, sim_get16(packet, 0));
    // The whole payload has to match. A wrong PIN also ends a login that was accepted before.
    authorised = given == pin;
    count([&](SimTrackerStats &s) { ++(authorised ? s.pins_accepted : s.pins_rejected); });
    return SimReply{sim_packet(kPin, QByteArray(1, authorised ? '\1' : '\0')), false};
}

// Builds transaction id, result, command, parameter id, value size and value, in that order.
// `read` marks the answers to reads, which PartialReads and WrongSize are limited to.
QByteArray SimTracker::Private::response(quint32 txid, quint8 result, quint8 cmd, quint16 id,
                                         const QByteArray &value, const SimFaults &f, bool read)
{
    if (f.has(SimFault::WrongTransaction) || (f.has(SimFault::PartialReads) && read && id % 2 == 0))
        txid += 1;
    // Just the result changes; a value that was read still goes along.
    if (f.has(SimFault::ErrorResult))
        result = 0;
    quint8 size = quint8(value.size());
    // The size byte claims one byte more than the value that follows it.
    if (f.has(SimFault::WrongSize) && read)
        size = quint8(size + 1);
    QByteArray payload;
    sim_put32(payload, txid);
    payload.append(char(result));
    payload.append(char(cmd));
    sim_put16(payload, id);
    payload.append(char(size));
    payload.append(value);
    return sim_packet(kResponse, payload);
}

LiveContext SimTracker::Private::live_context()
{
    LiveContext c;
    c.t = now();
    c.device_type = type;
    c.imei = imei;
    c.black_box_since = black_box_since;
    c.can_update_percent = can_update_last;
    // Without a script the update gains 20 percent per second: 30 after 1.5 seconds, complete
    // after 5. It is finished by the first live value read after that.
    if (can_update_since >= 0 && can_step_next < 0) {
        c.can_update_percent = qMin(100.0, (c.t - can_update_since) * 20.0);
        if (c.can_update_percent >= 100.0)
            finish_can_update(100.0);
    }
    // Copied after finish_can_update, so the context that first shows 100 percent also has the new
    // version.
    c.can_soft = can_soft;
    std::lock_guard<std::mutex> lock(mutex);
    c.firmware = firmware;
    return c;
}

// Store values that go on counting by themselves. Other store ids read back as they were written.
static bool is_counter(quint16 id)
{
    return id == 113 || id == 115 || id == 1258 || (id >= 2008 && id <= 2015);
}

// Tries the sources in order: a stored counter or output, the scripted CAN progress, a live value,
// then a settings record. Dictionary parameters are looked up for sub 0 alone. An id that none of
// them knows leaves `found` false.
QByteArray SimTracker::Private::read_value(quint16 id, quint16 sub, bool *found)
{
    *found = true;
    const TSettingSpan span = data.find_setting(id, sub);
    const TParamInfo *param = sub == 0 ? find_param(id) : nullptr;
    if (param && span.found() && span.area == SpanArea::Store) {
        QByteArray stored = data.read_setting(span);
        if (!is_counter(id))
            return stored;  // outputs: what was last switched
        // Counters go on counting from the value last written.
        const double elapsed = now() - counter_since.value(id, 0.0);
        // Parameter 113 grows by 45 per hour, the middle of live_speed's range, so 120 seconds add
        // 1.5. The other float counters grow by 1 per hour.
        if (param->type == PARAM_FLOAT) {
            float v;
            std::memcpy(&v, stored.constData(), 4);
            v += float(elapsed * (id == 113 ? 45.0 / 3600.0 : 1.0 / 3600.0));  // km, hours
            std::memcpy(stored.data(), &v, 4);
            return stored;
        }
        // 115 gains one per minute, the others three per second. The sum is not stored, so reading
        // twice does not count the time twice.
        const quint32 step = id == 115 ? quint32(elapsed / 60.0) : quint32(elapsed * 3.0);
        QByteArray out;
        sim_put32(out, sim_get32(stored, 0) + step);
        return out;
    }
    if (id == kParamCanUpdatePercent && can_step_next >= 0 && can_step_next < can_steps_active.size()) {
        // Each read uses up one step. With 10, 50, 100 three reads return these; the third ends
        // the update, raises the version and keeps 100 for later reads.
        const double percent = can_steps_active.at(can_step_next++);
        if (can_step_next == can_steps_active.size())
            finish_can_update(percent);
        const float value = float(percent);
        return QByteArray(reinterpret_cast<const char *>(&value), 4);
    }
    if (param)
        return live_value(*param, live_context());
    if (span.found())
        return data.read_setting(span);
    *found = false;
    return QByteArray();
}

bool SimTracker::Private::write_value(quint16 id, quint16 sub, const QByteArray &value)
{
    const TSettingSpan span = data.find_setting(id, sub);
    // The value must have exactly the record's size. Parameters that are purely live have no
    // record and are refused here.
    if (!span.found() || span.size != value.size())
        return false;
    data.write_setting(span, value);
    // A counter goes on from the written value, with its time starting now.
    if (span.area == SpanArea::Store)
        counter_since.insert(id, now());
    const bool on = !value.isEmpty() && value.at(0) != 0;
    if (id == kKeyLearning && sub == 0) {
        // Set when the mode goes from off to on; writing "on" again does not restart the schedule.
        if (on && !key_learning)
            key_learning_since = now();
        key_learning = on;
    } else if (id == kSensorLearning && sub == 0) {
        if (on && !sensor_learning)
            sensor_learning_since = now();
        sensor_learning = on;
    }
    // Makes the first key or sensor appear before the write is answered.
    learn();
    return true;
}

// While a learning mode is on, a new key or sensor shows up at once and then
// one more every two seconds, each in the first free place of its list.
void SimTracker::Private::learn()
{
    const TDeviceCaps caps = data.caps();
    if (key_learning)
        learn_into(kKeys, caps.key_count, key_learning_since, 0x01);
    if (sensor_learning)
        learn_into(kSensors, caps.temp_sensor_count, sensor_learning_since, 0x28);
}

void SimTracker::Private::learn_into(quint16 list_id, int capacity, double since, quint8 family)
{
    // The number of entries due by now: after 5 seconds 1 + 2 = 3, or fewer if the list is
    // shorter. Long gaps between packets are made up for in one call.
    const int wanted = qMin(capacity, 1 + int((now() - since) / 2.0));
    int present = 0;
    int first_free = -1;
    for (int i = 0; i < capacity; ++i) {
        const QByteArray v = data.setting(list_id, quint16(i));
        // A place holding nothing but zero bytes is free.
        if (v.count('\0') == v.size()) {
            if (first_free < 0)
                first_free = i;
        } else {
            ++present;
        }
    }
    while (present < wanted && first_free >= 0) {
        const TSettingSpan span = data.find_setting(list_id, quint16(first_free));
        QByteArray id(span.size, '\0');
        // 1-Wire style: family code first (least significant), then a serial.
        id[0] = char(family);
        // `present` makes the entries of one session differ, and the start time sets sessions
        // apart. The first key of a session begun at 10 seconds gets 0x00A1B20A, stored as 01 0A
        // B2 A1 00.
        const quint32 serial = 0x00A1B200u + quint32(present) * 0x111u + quint32(since) % 251u;
        for (int b = 0; b < 4 && b + 1 < id.size(); ++b)
            id[b + 1] = char((serial >> (8 * b)) & 0xFF);
        if (id.size() > 7)
            id[7] = char(0x5C ^ present);
        data.write_setting(span, id);
        ++present;
        // The list is searched again from the start. The entry just written begins with a non-zero
        // family byte, so it no longer counts as free. With no place left first_free stays -1 and
        // the loop ends.
        first_free = -1;
        for (int i = 0; i < capacity; ++i) {
            const QByteArray v = data.setting(list_id, quint16(i));
            if (v.count('\0') == v.size()) {
                first_free = i;
                break;
            }
        }
    }
}

SimReply SimTracker::Private::reply_request(const QByteArray &packet, const SimFaults &f)
{
    count([](SimTrackerStats &s) { ++s.requests; });
    const QByteArray payload = packet.mid(3, sim_get16(packet, 0));
    if (payload.size() < 6)
        return SimReply{response(sim_get32(payload, 0), 0, 0, 0, {}, f, false), false};
    const quint32 txid = sim_get32(payload, 0);
    const quint8 cmd = quint8(payload.at(4));
    // The number of argument bytes the request announces. Fewer than that, or no login, gets
    // result 0 before any command runs.
    const int n = quint8(payload.at(5));
    const QByteArray args = payload.mid(6, n);
    if (!authorised || args.size() < n)
        return SimReply{response(txid, 0, cmd, 0, {}, f, false), false};

    switch (cmd) {
    case kCmdRead: {
        if (args.size() < 4)
            break;
        // Arguments of a read: parameter id and sub, two bytes each. An unknown pair is answered
        // with result 0 and an empty value.
        const quint16 id = sim_get16(args, 0), sub = sim_get16(args, 2);
        bool found = false;
        const QByteArray value = read_value(id, sub, &found);
        return SimReply{response(txid, found ? 1 : 0, cmd, id, value, f, true), false};
    }
    case kCmdWrite: {
        if (args.size() < 5)
            break;
        const quint16 id = sim_get16(args, 0), sub = sim_get16(args, 2);
        const int size = quint8(args.at(4));
        const QByteArray value = args.mid(5, size);
        // After id, sub and a size byte comes the value. One that is cut short is refused before
        // write_value sees it.
        const bool ok = value.size() == size && write_value(id, sub, value);
        return SimReply{response(txid, ok ? 1 : 0, cmd, id, QByteArray(), f, false), false};
    }
    case kCmdRestart:
    case kCmdFactoryReset:
    case kCmdClearBlackBox:
    case kCmdTakePhoto:
    case kCmdBlinkerFlash:
    case kCmdCloseDoors:
    case kCmdOpenDoors:
    case kCmdOpenDriverDoor: {
        // These commands are counted and remembered for the statistics; the ones with a further
        // effect follow below.
        count([&](SimTrackerStats &s) {
            ++s.commands;
            s.last_command = cmd;
        });
        const QByteArray reply = response(txid, 1, cmd, 0, {}, f, false);
        // Parameters 13 to 16 count from this moment.
        if (cmd == kCmdClearBlackBox)
            black_box_since = now();
        if (cmd == kCmdFactoryReset) {
            fill_factory_settings(data);
            key_learning = sensor_learning = false;
        }
        if (cmd == kCmdRestart || cmd == kCmdFactoryReset)
            authorised = false;  // the tracker starts over and wants the PIN again
        return SimReply{reply, false};
    }
    default:
        break;
    }
    return SimReply{response(txid, 0, cmd, 0, {}, f, false), false};
}

// Name field, chunk number and result. ErrorResult spoils just the acknowledgement: the chunk has
// been dealt with by then and may have completed the file.
QByteArray SimTracker::Private::chunk_ack(const QByteArray &name, quint16 number, quint8 result,
                                          const SimFaults &f)
{
    if (f.has(SimFault::ErrorResult))
        result = kAckWrongResult;
    QByteArray payload = name_field(name);
    sim_put16(payload, number);
    payload.append(char(result));
    return sim_packet(kChunkAck, payload);
}

SimReply SimTracker::Private::reply_chunk(const QByteArray &packet, const SimFaults &f)
{
    const QByteArray name = file_name(packet, 3);
    const quint16 size = sim_get16(packet, 13);
    const quint16 number = sim_get16(packet, 15);
    const quint16 total = sim_get16(packet, 17);
    const QByteArray bytes = packet.mid(19, size);
    auto ack = [&](quint8 result) { return SimReply{chunk_ack(name, number, result, f), false}; };

    // The payload is 16 bytes of header (name 10, size, number and total 2 each) and the content,
    // 501 for a full chunk. The smallest packet is 3 + 16 + 4 = 23 bytes, CRC included.
    if (!authorised || packet.size() < 23 || sim_get16(packet, 0) != size + 16 || bytes.size() != size
        || size > kChunkSize)
        return ack(kAckWrongResult);
    if (name != "SETTINGS" && name != "FIRMWARE" && name != "CANPRO")
        return ack(kAckFileName);
    // Chunk 1 starts over whatever was under way, so a sender can begin again at any time.
    if (number == 1) {
        upload = Upload();
        upload.active = true;
        upload.name = name;
        upload.count = total;
    } else if (!upload.active || name != upload.name || number != upload.next || total != upload.count) {
        // A gap, a repeated chunk, another name or another total drops what was collected; the
        // sender has to go back to chunk 1.
        upload = Upload();
        return ack(kAckSequence);
    }
    if (number > total || total == 0) {
        upload = Upload();
        return ack(kAckSequence);
    }
    // From the second chunk on, so that the line goes with a part of the file already taken.
    if (f.has(SimFault::DisconnectMidFile) && number >= 2)
        return SimReply{QByteArray(), true};
    upload.data.append(bytes);
    upload.next = quint16(number + 1);

    // The last chunk of a file whose size is a multiple of 485 is empty and
    // never sent: a full chunk just before it ends the file if the content checks.
    const bool last = number == total;
    // A file of 970 bytes is two full chunks but announces 3. Chunk 2 is full and 2 + 1 = 3, so
    // the content is checked there already.
    const bool maybe_last = number + 1 == total && size == kChunkSize;
    if (!last && !maybe_last)
        return ack(kAckOk);
    const quint8 result = finish_upload();
    // The real last chunk closes the upload whatever the result, so a refused file has to be sent
    // again from chunk 1.
    if (result == kAckOk || last) {
        upload = Upload();
        return ack(result);
    }
    return ack(kAckOk);  // not complete yet: wait for the last chunk
}

// Checks and applies a complete upload; the upload stays open on failure so that
// a "maybe last" chunk can still be followed by the real last one.
quint8 SimTracker::Private::finish_upload()
{
    const QByteArray &blob = upload.data;
    // The answer unless one of the checks below succeeds.
    quint8 result = kAckSignature;
    if (upload.name == "SETTINGS") {
        QString why;
        if (verify_settings_blob(blob, &why)) {
            data.apply_setting_records(blob.mid(kSettingsHeaderSize));
            if (current_faults().has(SimFault::UploadAltersByte)) {
                // A byte kept wrong: the seconds of the track recording, a named field.
                QByteArray track = data.setting(kAlteredSetting, 0);
                if (!track.isEmpty()) {
                    // The upload is still reported as accepted, so just reading the setting back
                    // shows the difference. 255 wraps to 0.
                    track[0] = char(quint8(track.at(0)) + 1);
                    data.set_setting(kAlteredSetting, 0, track);
                }
            }
            count([](SimTrackerStats &s) { ++s.settings_applied; });
            result = kAckOk;
        }
    } else if (upload.name == "FIRMWARE") {
        // Our firmware images carry the same signature as settings in front.
        if (blob.size() > 8 && settings_signature(blob.mid(8)) == blob.left(8)) {
            // The new firmware reports a version of its own, so that a reader
            // of the versions can tell that it was taken.
            const QByteArray version
                = "sim-" + QCryptographicHash::hash(blob, QCryptographicHash::Sha1).toHex().left(8);
            // The version changes under the same lock as the counter, which count() holds, and is
            // reported from the next read on, without a restart.
            count([&](SimTrackerStats &s) {
                ++s.firmware_accepted;
                s.last_firmware = blob;
                firmware = version;
            });
            result = kAckOk;
        }
    } else if (upload.name == "CANPRO") {
        // A 16-byte field follows the 8-byte signature, hence the minimum of 24. The signature
        // covers this field and all that comes after it.
        const QByteArray header = QByteArray("CANPRO", 6) + QByteArray(10, '\0');
        if (blob.size() >= 24 && blob.mid(8, 16) == header
            && settings_signature(blob.mid(8)) == blob.left(8)) {
            count([&](SimTrackerStats &s) {
                ++s.canpro_accepted;
                s.last_canpro = blob;
            });
            // Starts the progress that live_context and read_value report, and drops the
            // percentage of the update before.
            can_update_since = now();
            can_update_last = 0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // A copy, so that steps set while this update runs wait for the next one.
                can_steps_active = can_steps;
            }
            // 0 plays the script from its first step; -1 lets the progress follow the clock.
            can_step_next = can_steps_active.isEmpty() ? -1 : 0;
            result = kAckOk;
        }
    }
    // Counted once all announced chunks are in. An early check that fails has upload.next equal to
    // the count and is no refusal yet.
    if (result != kAckOk && upload.next > upload.count)
        count([](SimTrackerStats &s) { ++s.uploads_refused; });
    return result;
}

SimReply SimTracker::Private::reply_get_file(const QByteArray &packet, const SimFaults &f)
{
    const QByteArray name = file_name(packet, 3);
    const quint32 position = sim_get32(packet, 13);
    const quint16 wanted = sim_get16(packet, 17);

    quint8 result = kFileOk;
    QByteArray content;
    // No login and too large a piece share one error code with an unknown file name.
    if (!authorised || wanted > kMaxPiece) {
        result = kFileMemoryError;
    } else if (name == "BASE" || name == "LOG") {
        // A download is served from one copy of the file, taken when it starts,
        // so that its pieces (fetched from the end) fit together.
        const bool continues = download_name == name && download_remaining > 0
                               && position + wanted == download_remaining;
        // A new download sets download_remaining to the full size, so the pieces have to follow on
        // from the end. For 1000 bytes they are 512 + 488, then 24 + 488, then 0 + 24. After that
        // it is 0, and the next request takes a fresh copy.
        if (continues) {
            download_remaining = position;
            ++download_pieces;
            if (f.has(SimFault::DisconnectMidFile) && download_pieces >= 2)
                return SimReply{QByteArray(), true};
        } else {
            download_name = name;
            download_content = name == "BASE" ? data.build_settings_blob().mid(kSettingsHeaderSize) : log;
            download_remaining = quint32(download_content.size());
            download_pieces = 0;
            if (name == "BASE")
                count([](SimTrackerStats &s) { ++s.base_downloads; });
        }
        content = download_content;
        // A position right at the end is still allowed and gives an empty piece.
        if (position > quint32(content.size()))
            result = kFileOutOfData;
    } else {
        result = kFileMemoryError;
    }
    // Set last, so that these faults cover unknown names and missing logins as well. Busy wins
    // over ErrorResult.
    if (f.has(SimFault::Busy))
        result = kFileBusy;
    else if (f.has(SimFault::ErrorResult))
        result = kFileMemoryError;

    QByteArray piece;
    if (result == kFileOk)
        piece = content.mid(int(position), wanted);
    quint16 size_field = wanted;
    // Sure to differ from the size asked for: 488 is reported as 400, and 24 as 25.
    if (f.has(SimFault::WrongSize) || f.has(SimFault::WrongPieceSize))
        size_field = wanted > 88 ? quint16(wanted - 88) : quint16(wanted + 1);
    QByteArray payload = name_field(name);
    // The size of the whole file goes with each reply, so a request for zero bytes is enough to
    // learn it.
    sim_put32(payload, quint32(content.size()));
    sim_put16(payload, size_field);
    payload.append(char(result));
    payload.append(piece);
    return SimReply{sim_packet(kGetFileReply, payload), false};
}
