// Writes the seeds of the engine's fuzz targets: the simulated tracker's real
// replies to a fault-free run of each operation, recorded through a link that
// hands every request to the tracker. Run by hand when the inputs' layout
// changes:  record_fuzz_seeds <fuzz/corpus>
#include "device_data.h"
#include "device_link.h"
#include "packet.h"
#include "sim_tracker.h"
#include "usb_handler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cstdio>
#include <functional>

namespace {

// The script form the fuzz targets read: mode, size, bytes (see
// fuzz/scripted_link.h). Mode 1 holds type and payload; the link frames them.
constexpr char kFramed = 1;
// Marks a wait that ended without a reply; its record carries no bytes, just a size of 0.
constexpr char kSilence = 3;

// The size is stored low byte first in two bytes, so 300 bytes are written as 2C 01. Anything
// above 65535 would not fit.
QByteArray scripted(char mode, const QByteArray &bytes)
{
    QByteArray out;
    out.append(mode);
    out.append(char(bytes.size() & 0xFF));
    out.append(char(bytes.size() >> 8));
    out.append(bytes);
    return out;
}

// Works without a real line: write() asks the tracker and keeps its reply, waitForReadyRead()
// records that reply and readAll() hands it over. The script therefore follows the order of the
// engine's waits, not of its writes.
class RecordingLink : public DeviceLink
{
public:
    explicit RecordingLink(SimTracker *tracker) : tracker_(tracker) {}

    EPexo_connect_to_dev_res findDevice(TDeviceToConnect) override
    {
        tracker_->reset_line();
        open_ = true;
        return CONNECT_OK;
    }
    bool isOpen() override { return open_; }
    uint64_t write(QByteArray &data, uint64_t size) override
    {
        if (!open_)
            return 0;
        // The reply replaces whatever was still unread, so only the latest request can be
        // answered.
        pending_ = tracker_->handle_packet(data.left(int(size))).bytes;
        return size;
    }
    bool waitForReadyRead(uint32_t) override
    {
        if (pending_.isEmpty()) {
            if (recording)
                script += scripted(kSilence, QByteArray());
            return false;
        }
        // Takes pending_ as one packet and drops the length in front and the CRC behind; the + 1
        // keeps the type byte, which the overhead also counts. With 7 bytes of overhead a 12-byte
        // reply leaves 6: the type and 5 of payload. The reply stays pending until readAll(), so a
        // second wait before that would record it twice.
        if (recording)
            script += scripted(kFramed, pending_.mid(2, pending_.size() - kPacketOverhead + 1));
        return true;
    }
    QByteArray readAll() override
    {
        // The swap also empties pending_, so the next wait without a new request is recorded as
        // silence.
        QByteArray out;
        out.swap(pending_);
        return out;
    }
    void close(bool) override { open_ = false; }
    bool updateServerParameters(TServerAddress) override { return false; }
    QList<TDeviceToConfigInfo> getServerDeviceList() override { return {}; }
    bool deviceListReceived() const override { return false; }

    bool recording = true;
    QByteArray script;

private:
    SimTracker *tracker_;
    bool open_ = false;
    QByteArray pending_;
};

// A run against a fresh tracker: `header` in front of the recorded replies.
struct Run {
    // Members are built in the order they are declared, so tracker, data and link exist before the
    // engine that takes them. Moving engine up would hand it an uninitialised link. The link
    // pointer is kept to read the script afterwards.
    Run() : tracker(options()), link(new RecordingLink(&tracker)), engine(&data, link)
    {
        // The engine is driven step by step through pass(), so its own timer is stopped to keep it
        // from adding requests in between.
        engine.stop_timer();
        QByteArray log;
        // Lines are added until the log reaches 1200 bytes. The minutes run from 10 to 59 and
        // start again, so they always have two digits.
        for (int i = 0; log.size() < 1200; ++i)
            log += "12.03.2026 10:" + QByteArray::number(10 + i % 50) + " Зажигание включено\r\n";
        tracker.set_log_file(log);
    }
    // Static because the constructor calls it before any member exists.
    static SimTrackerOptions options()
    {
        SimTrackerOptions o;
        o.device_type = 36;
        return o;
    }
    // Each operation gets one main_loop() call after its request. Requests made inside the same
    // lambda share that call.
    void pass(const std::function<void()> &request)
    {
        request();
        engine.main_loop();
    }
    void connect()
    {
        pass([this] { engine.start_connection(TDeviceToConnect()); });
    }

    SimTracker tracker;
    DeviceData data;
    RecordingLink *link;
    usb_handler engine;
};

// Overwrites a seed of the same name. A folder that cannot be created is not reported by itself
// but shows up as a failed open, and a short write counts as a failure too.
bool save(const QString &dir, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        return false;
    }
    std::printf("%s: %d bytes\n", qPrintable(f.fileName()), int(bytes.size()));
    return true;
}

// The fuzz target's own CAN co-processor images, byte for byte, so that the
// tracker's acknowledgements fit them.
QByteArray engine_reply_firmware(int arg)
{
    static const int sizes[] = {0, 1, 461, 462, 463, 946, 947, 1200};
    QByteArray fw(sizes[arg % 8], '\0');
    // The cast keeps the low byte. For argument 2 the image has 461 bytes and starts 2, 9, 16.
    for (int i = 0; i < fw.size(); ++i)
        fw[i] = char(i * 7 + arg);
    return fw;
}

// The size is part of the pattern as well as the length, so images of 427 and 610 bytes differ
// from their first byte on.
QByteArray file_transfer_firmware(int size)
{
    QByteArray fw(size, '\0');
    for (int i = 0; i < fw.size(); ++i)
        fw[i] = char(i * 13 + size);
    return fw;
}

// engine_reply: flags 0 (found, silence at the end), no interrupt, the
// operations, then every reply of the connection and the operations.
bool engine_reply_seed(const QString &dir, const QString &name, const QByteArray &ops)
{
    Run r;
    r.connect();
    usb_handler &e = r.engine;
    for (char op : ops) {
        // Without the cast an operation byte of 0x80 or more would be negative where char is
        // signed, and so would its argument.
        const int arg = quint8(op) >> 4;
        switch (op & 0x0F) {
        case 0:
            // The argument is folded into groups 0 to 12; the byte 0x60 selects group 6.
            e.current_state_group = arg % 13;
            r.pass([&] { e.on_start_update_state(); e.on_regular_timer(); });
            break;
        case 1: r.pass([&] { e.on_get_imei_command(); }); break;
        case 2: r.pass([&] { e.on_download_settings(); }); break;
        case 3: r.pass([&] { e.on_upload_settings(); }); break;
        // 0x04 has argument 0 and starts adding keys; 0x14 has argument 1 and stops it, so the two
        // must come in that order.
        case 4: r.pass([&] { arg % 4 == 0 ? e.on_start_add_keys() : e.on_stop_add_keys(); }); break;
        case 5: r.pass([&] { e.on_download_log(); }); break;
        case 6: r.pass([&] { e.on_reset_traffic2(); }); break;  // arg 4
        case 7: r.pass([&] { e.on_take_photo(); }); break;      // arg 3
        case 8: r.pass([&] { e.download_can_info(); }); break;
        case 9: r.pass([&] { e.on_set_digital_output(arg + 1); }); break;
        case 10: r.pass([&] { e.upload_can_fw_to_device(engine_reply_firmware(arg)); }); break;
        default: break;
        }
    }
    // The count takes one byte, so a seed can hold at most 255 operations. "settings_down_up"
    // begins 00 00 02 02 03, followed by the replies.
    QByteArray header;
    header.append('\0');
    header.append('\0');
    header.append(char(ops.size()));
    return save(dir, name, header + ops + r.link->script);
}

// file_transfer: type 36, flags 0, no interrupt, the transfers, then the
// replies after the connection (the target answers that itself).
bool file_transfer_seed(const QString &dir, const QString &name, const QByteArray &transfers)
{
    Run r;
    // Recording is off just for the connection and must be on again before the first transfer, or
    // the script would begin with replies the target does not expect.
    r.link->recording = false;
    r.connect();
    r.link->recording = true;
    usb_handler &e = r.engine;
    for (char t : transfers) {
        switch (t & 3) {
        case 0: r.pass([&] { e.on_download_settings(); }); break;
        case 1: r.pass([&] { e.on_download_log(); }); break;
        case 2: r.pass([&] { e.on_upload_settings(); }); break;
        // The upper six bits give the image size in steps of 61: 0x2b has 10 there, which makes
        // 610 bytes, and 0x1f has 7, which makes 427.
        default: r.pass([&] { e.upload_can_fw_to_device(file_transfer_firmware((quint8(t) >> 2) * 61)); }); break;
        }
    }
    QByteArray header;
    // Must equal the device_type set in Run::options(), since the replies were recorded from a
    // tracker of that type.
    header.append(char(36));
    header.append('\0');
    header.append('\0');
    header.append(char(transfers.size()));
    return save(dir, name, header + transfers + r.link->script);
}

} // namespace

// Returns 2 for a wrong command line, 1 when a seed could not be written and 0 otherwise. The
// first failure ends the chain, leaving the seeds already written in place.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    const QString er = corpus + QStringLiteral("/engine_reply");
    const QString ft = corpus + QStringLiteral("/file_transfer");
    // Operation bytes: low nibble the operation, high nibble its argument.
    const bool ok = engine_reply_seed(er, QStringLiteral("connect"), QByteArray())
        && engine_reply_seed(er, QStringLiteral("identity_and_state"), QByteArray("\x01\x60", 2))
        && engine_reply_seed(er, QStringLiteral("settings_down_up"), QByteArray("\x02\x03", 2))
        && engine_reply_seed(er, QStringLiteral("learning_reset_command_output"),
                             QByteArray("\x04\x14\x46\x37\x19", 5))
        && engine_reply_seed(er, QStringLiteral("log_can_info_can_firmware"), QByteArray("\x05\x08\x2a", 3))
        && file_transfer_seed(ft, QStringLiteral("base"), QByteArray("\x00", 1))
        && file_transfer_seed(ft, QStringLiteral("log"), QByteArray("\x01", 1))
        && file_transfer_seed(ft, QStringLiteral("settings"), QByteArray("\x02", 1))
        && file_transfer_seed(ft, QStringLiteral("canpro"), QByteArray("\x2b", 1))
        && file_transfer_seed(ft, QStringLiteral("all_four"), QByteArray("\x00\x01\x02\x1f", 4));
    return ok ? 0 : 1;
}
