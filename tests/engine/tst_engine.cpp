// The device engine in its real worker thread against the simulated tracker,
// on a pseudo-terminal and through the relay server.
#include "device_data.h"
#include "device_requests.h"
#include "dispatcher_barrier.h"
#include "engine_thread.h"
#include "param_dictionary.h"
#include "request_table.h"
#include "settings_blob.h"
#include "settings_compare.h"
#include "settings_signature.h"
#include "text_codec.h"
#include "usb_handler.h"

#include "../link/scripted_relay.h"
#include "../link/sim_host.h"
#include "recording_peer.h"

#include "pexo_config.h"

#include <QTcpServer>
#include <QtTest>

#include <chrono>
#include <future>
#include <mutex>

namespace {

using H = usb_handler;

// Everything the engine reports, recorded in the test's thread.
class Recorder : public QObject
{
public:
    // The recorder lives in the test's thread and is the context of these connections, so a signal
    // emitted by the engine's worker is queued and its lambda runs here, when this thread
    // processes events. That is why the lists and counters below need no lock, and why a test sees
    // them change only while it waits in qWaitFor() or after settle().
    explicit Recorder(usb_handler *e)
    {
        connect(e, &H::status_message, this, [this](const QString &s) { statuses << s; });
        // An operation's number and its result are kept as one pair in order of arrival; result()
        // and count() both work on this list, and EngineRig::run() is built on the two.
        connect(e, &H::operation_done, this, [this](int op, int r) { ops << qMakePair(op, r); });
        connect(e, &H::device_connected, this, [this] { ++connected; });
        connect(e, &H::device_disconnected, this, [this](bool lost) { disconnects << lost; });
        connect(e, &H::pin_request, this, [this] { ++pin_requests; });
        connect(e, &H::device_type_received, this, [this] { ++types; });
        connect(e, &H::state_updated, this, [this] { ++state_updates; });
        connect(e, &H::settings_updated, this, [this] { ++settings_updates; });
        connect(e, &H::settings_copy, this, [this](const QByteArray &records) { copies << records; });
        connect(e, &H::log_data, this, [this](const QByteArray &b) { log_pieces << b; });
        connect(e, &H::device_list, this, [this](const QList<TDeviceToConfigInfo> &l) { lists << l; });
        connect(e, &H::can_info, this, [this](const TCan_boot_inf &i) { can_infos << i; });
        connect(e, &H::can_upd_fail, this, [this] { ++can_fails; });
        connect(e, &H::group_read_done, this,
                [this](int group, const QList<quint16> &ids) { groups << qMakePair(group, ids); });
    }

    // Result of the latest `op`, or -100 while none has ended.
    int result(int op) const
    {
        // Searched from the end so that an operation run twice gives its newest result: with
        // (A,1), (B,0), (A,2) recorded, result(A) returns 2.
        for (int i = ops.size() - 1; i >= 0; --i)
            if (ops[i].first == op)
                return ops[i].second;
        return -100;
    }
    int count(int op) const
    {
        // Counts the ends of an operation, whatever their result. A test notes this number before
        // it asks and waits for it to grow, so an earlier end of the same operation is not taken
        // for the new one.
        return int(std::count_if(ops.begin(), ops.end(), [op](const QPair<int, int> &p) { return p.first == op; }));
    }

    QStringList statuses;
    QList<QPair<int, int>> ops;
    // One entry for each end of a connection: true when the device was lost, false when the
    // program closed the connection itself, by request or after a command that restarts the
    // device.
    QList<bool> disconnects;
    // The pieces in order of arrival, which is from the end of the file towards its start, so the
    // file is put together by prepending each piece to what is already there.
    QList<QByteArray> log_pieces;
    QList<QByteArray> copies;
    QList<QList<TDeviceToConfigInfo>> lists;
    QList<TCan_boot_inf> can_infos;
    // For each group read, the group's number and the ids of the values that did arrive. An id
    // whose reply was not usable is absent from the list.
    QList<QPair<int, QList<quint16>>> groups;
    int connected = 0, pin_requests = 0, types = 0, state_updates = 0, settings_updates = 0, can_fails = 0;
};

// In milliseconds, and an upper bound, not a delay: each wait ends as soon as its condition holds,
// so a large value costs time only when a test is failing anyway.
constexpr int kWait = 20000;

// The engine logs from its worker thread; Qt Test's own handler is not made for
// that, so the lines go to a list of ours.
std::mutex g_log_mutex;
// Guarded by g_log_mutex, because the worker and the test's thread may both add lines.
QStringList g_log;

// Qt calls a message handler in the thread that logs, so the lock must be taken here and cannot be
// left to a reader. The handler is installed once, by initTestCase(), before a test creates an
// engine.
void collect_log(QtMsgType, const QMessageLogContext &, const QString &message)
{
    std::lock_guard<std::mutex> lock(g_log_mutex);
    g_log << message;
}

// The engine in its worker thread and what it reported; the peer is the caller's.
struct EngineRig {
    // The engine is created but not yet running: a rig sets the link's port source, relay address
    // or waiting time first and calls start() afterwards. The recorder is connected before the
    // thread starts, so no report can come ahead of it.
    EngineRig() : engine(new usb_handler(&data)) { rec.reset(new Recorder(engine)); }
    // The thread goes before the recorder, so that what the engine reports while it stops still
    // has a receiver. A derived rig that owns the other end of the line has to do the same in its
    // own destructor, since its members are gone by the time this one runs.
    virtual ~EngineRig()
    {
        thread.reset();
        rec.reset();
    }
    // Call it after the link has been set up. From here on the engine belongs to the worker, and
    // nothing in the rig deletes it.
    void start() { thread.reset(new EngineThread(engine)); }
    // Returns once the dispatcher has made a whole pass after the call, with
    // its reports delivered here: what it has not sent by then it will not send.
    void settle()
    {
        wait_dispatcher_idle(engine);
        // The dispatcher's reports are posted to this thread's event queue. Without this line the
        // pass would be over while the recorder still showed the counts from before it, and a
        // check that nothing happened would pass for the wrong reason.
        QCoreApplication::sendPostedEvents();
    }

    // The relay server's device `index` as a connect target.
    TDeviceToConnect relay_target(quint16 port, int index = 0)
    {
        // On a timeout, or when the list is too short, this target goes back as constructed, with
        // no device and via_relay not set here. With one device listed, index 1 gives size 1 <= 1
        // and ends that way.
        TDeviceToConnect t;
        TServerAddress addr;
        addr.address = QStringLiteral("127.0.0.1");
        addr.port = port;
        // Taken before the request, so that a list received earlier does not end the wait. A test
        // that calls this twice on one rig, for two devices, needs a fresh list the second time.
        const int lists = rec->lists.size();
        QMetaObject::invokeMethod(engine, "update_server_param", Qt::QueuedConnection, Q_ARG(TServerAddress, addr));
        // The order of the two conditions matters: when no list came in time, the first one
        // returns before last() is called on what may be an empty list.
        if (!QTest::qWaitFor([&] { return rec->lists.size() > lists; }, kWait) || rec->lists.last().size() <= index)
            return t;
        t.device = rec->lists.last().at(index);
        t.via_relay = 1;
        return t;
    }

    // The result of the connect sequence; the interface's own reaction to the
    // device type (page assembly) is left to the caller.
    int connect_to(const TDeviceToConnect &t)
    {
        // Waits for the end of the connect operation and returns its result code, or -100 on a
        // timeout. DeviceData::apply_device_type() is not called here, so a test that needs the
        // type's capabilities calls it afterwards.
        return run(H::OP_CONNECT, [&] { engine->start_connection(t); });
    }

    // Starts an operation through `start` and waits for its end.
    int run(int op, const std::function<void()> &start)
    {
        // Counted before start(), because the operation may end at once. Its report cannot slip in
        // between start() and the wait unseen: it is queued to this thread and delivered while
        // qWaitFor() processes events.
        const int before = rec->count(op);
        start();
        // A timeout gives the same -100 that Recorder::result() uses for an operation that has not
        // ended, so a comparison with an expected result fails instead of hanging the test.
        if (!QTest::qWaitFor([&] { return rec->count(op) > before; }, kWait))
            return -100;
        return rec->result(op);
    }

    // Shared with the engine, which was given its address and fills it from the worker. Tests read
    // it after the operation concerned has reported its end. It is declared first and so destroyed
    // last, after the thread and the recorder.
    DeviceData data;
    usb_handler *engine = nullptr;
    std::unique_ptr<Recorder> rec;
    std::unique_ptr<EngineThread> thread;
};

// A simulated tracker, the engine in its thread, and what it reported.
struct Rig : EngineRig {
    explicit Rig(int type = 36, bool relay = false) : relay(relay)
    {
        // The number given here is what the tests later expect in the first 15 bytes of parameter
        // 5, read back through the engine.
        tracker = host.add_tracker(type, "356938035643809");
        if (relay) {
            port = host.start_relay();
        } else {
            // The port source is set while the engine is not yet in its worker thread; start()
            // comes after it. For a relay the engine needs nothing in advance, because
            // relay_target() gives it the server's address later.
            engine->link()->setSerialPortSource(tracker_port_source(host.start_pty()));
        }
        start();
    }
    ~Rig() override
    {
        // Done here and not left to the base class: host is a member of this struct and is
        // destroyed before the base destructor runs, which would leave the engine running against
        // a simulator that no longer exists.
        thread.reset();
        rec.reset();
    }

    // Over the relay each call fetches the device list anew, so connecting again also repeats the
    // address and list exchange. On the pty a target as constructed is enough, since the port
    // source already says where to go.
    TDeviceToConnect target() { return relay ? relay_target(port) : TDeviceToConnect(); }

    bool connect_device()
    {
        // Anything other than RESULT_DONE counts as a failure here, the -100 of a timeout
        // included. A test that cares which failure it was calls connect_to() itself.
        if (connect_to(target()) != H::RESULT_DONE)
            return false;
        // Stands in for what the interface does on learning the type. Without it the data would
        // not follow the connected tracker's capabilities as the pages expect.
        data.apply_device_type(data.device_type());
        return true;
    }

    // The figures are copied inside host.run(), where the simulator's state is handled, and the
    // copy is complete when run() returns. Tests take one copy before an action and one after it
    // and compare the difference.
    SimTrackerStats stats()
    {
        SimTrackerStats s;
        host.run([&] { s = tracker->stats(); });
        return s;
    }
    void faults(const std::function<void(SimFaults &)> &change)
    {
        // The present faults are read, changed and put back in one call, so setting one fault
        // keeps those set before. To clear them all, assign SimFaults() inside `change`.
        host.run([&] {
            SimFaults f = tracker->faults();
            change(f);
            tracker->set_faults(f);
        });
    }

    bool relay;
    SimHost host;
    SimTracker *tracker = nullptr;
    quint16 port = 0;
};

// The recording peer on a pty or as a relay server, and the engine.
struct PeerRig : EngineRig {
    explicit PeerRig(bool relay = false) : peer(relay)
    {
        // The peer is built before this body runs, so its pty path exists by now. As a relay
        // server it needs no port source: connect_device() then asks it for the device list.
        if (!relay)
            engine->link()->setSerialPortSource(tracker_port_source(peer.path()));
        start();
    }
    ~PeerRig() override
    {
        // The peer is a member of this struct and would be gone before the base destructor stops
        // the engine, so the thread is ended here first.
        thread.reset();
        rec.reset();
    }
    // Returns the result code, unlike Rig::connect_device(), and does not apply the device type. A
    // port other than 0 means that the peer acts as a relay server.
    int connect_device() { return connect_to(peer.port() ? relay_target(peer.port()) : TDeviceToConnect()); }

    RecordingPeer peer;
};

// `size` is the whole image with its signature, so it must be 0 or at least 8. For 970 the body
// has 962 bytes and the signature goes in front of it.
QByteArray signed_image(int size)
{
    // The simulated tracker takes firmware whose first 8 bytes sign the rest.
    if (size == 0)
        return QByteArray();
    QByteArray body(size - 8, '\0');
    // The pattern repeats after 256 bytes, which is not a divisor of the 485-byte chunk, so chunks
    // put together in the wrong order would give an image that differs from the one sent.
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 13 + 1);
    return settings_signature(body) + body;
}

QString write_file(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // A write that stops short counts as a failure too. An empty path is the sign of failure; on
    // success the file is closed when f goes out of scope, before the caller hands the path to the
    // engine.
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return QString();
    return path;
}

// A request as the peer saw it, in a few words.
QString summary(const QByteArray &r)
{
    // A file name fills a ten-byte field padded with zeros. Building the string from constData()
    // stops at the first zero, so the padding after "LOG" does not get into the text; a name of
    // ten letters ends at the zero that QByteArray keeps behind its data.
    const auto name = [&](int at) { return QString::fromLatin1(r.mid(at, 10).constData()); };
    // A packet starts with a two-byte length of its payload and the type byte; the payload begins
    // at offset 3. The offsets in the cases below count from the start of the packet.
    switch (quint8(r.at(2))) {
    case 5:
        return QStringLiteral("pin %1").arg(QString::fromUtf8(r.mid(3, peer::u16(r, 0))));
    case 1: {
        // In a parameter packet the transaction takes offsets 3 to 6, the command 7 and the
        // argument count 8. Reads and writes go on with the id at 9 and the sub-id at 11, and a
        // write has its value's size at 13.
        const quint32 tx = peer::u32(r, 3);
        const quint8 cmd = quint8(r.at(7));
        if (cmd == 3)
            return QStringLiteral("read tx=%1 id=%2 sub=%3").arg(tx).arg(peer::u16(r, 9)).arg(peer::u16(r, 11));
        if (cmd == 2)
            return QStringLiteral("write tx=%1 id=%2 sub=%3 size=%4")
                .arg(tx).arg(peer::u16(r, 9)).arg(peer::u16(r, 11)).arg(quint8(r.at(13)));
        return QStringLiteral("command tx=%1 cmd=%2 args=%3").arg(tx).arg(cmd).arg(quint8(r.at(8)));
    }
    case 3:
        // A chunk carries the name at 3 to 12, its data size at 13, its own number at 15 and the
        // number of chunks at 17.
        return QStringLiteral("chunk %1 %2/%3 size=%4")
            .arg(name(3)).arg(peer::u16(r, 15)).arg(peer::u16(r, 17)).arg(peer::u16(r, 13));
    case 8:
        // A file request has the name in the same place, but then a four-byte offset at 13 and the
        // size asked for at 17.
        return QStringLiteral("get %1 at=%2 size=%3").arg(name(3)).arg(peer::u32(r, 13)).arg(peer::u16(r, 17));
    default:
        return QStringLiteral("type %1").arg(quint8(r.at(2)));
    }
}

// What a request asks, in a few words; the reads of one state group or list
// and the pieces of one file are one ask. Empty: not a request.
QString ask(const QByteArray &r)
{
    // Coarser than summary(): transactions, sub-ids, offsets and sizes are left out, so that all
    // the packets of one request give the same text and asks() can fold them into one.
    switch (quint8(r.at(2))) {
    case 1: {
        const quint8 cmd = quint8(r.at(7));
        // Meaningful for reads and writes only. A command sent without arguments has no id field,
        // so the value is not used until the command byte has been checked.
        const quint16 id = peer::u16(r, 9);
        if (cmd == 2)
            return QStringLiteral("write %1").arg(id);
        if (cmd != 3)
            return QStringLiteral("command %1").arg(cmd);
        // The ranges name the groups whose reads are expected one after another. A read outside
        // them, such as id 1 for the device type, keeps its own number.
        if (id >= 2001 && id <= 2015)
            return QStringLiteral("network group");
        if (id >= 2 && id <= 20)
            return QStringLiteral("identity group");
        if (id == 2998 || id == 2999)
            return QStringLiteral("CAN info group");
        if (id == 3254)
            return QStringLiteral("key list");
        if (id == 3356)
            return QStringLiteral("sensor list");
        return QStringLiteral("read %1").arg(id);
    }
    case 3:
        return QStringLiteral("upload ") + QString::fromLatin1(r.mid(3, 10).constData());
    case 8:
        return QStringLiteral("download ") + QString::fromLatin1(r.mid(3, 10).constData());
    default:
        return QString();
    }
}

// The asks of `requests` in order, each run of one ask other than a write once.
QStringList asks(const QList<QByteArray> &requests)
{
    // Only neighbours are folded: reads of 2001 to 2015 give one "network group", while the same
    // ask after a different one is listed again. Writes are kept one by one, so that a value sent
    // twice would show up as two entries.
    QStringList seen;
    for (const QByteArray &r : requests) {
        const QString a = ask(r);
        if (!a.isEmpty() && (seen.isEmpty() || seen.last() != a || a.startsWith(QLatin1String("write "))))
            seen << a;
    }
    return seen;
}

// Runs `asking` while the worker waits between two passes, so that one pass
// serves all it asks. Held by our own promises rather than a blocking queued
// call, whose hand-back inside Qt ThreadSanitizer cannot see.
bool ask_in_one_pass(usb_handler *engine, const std::function<void()> &asking)
{
    // Shared with the queued lambda, because that lambda may still be waiting in the worker's
    // queue when this function gives up and returns. A promise on this stack would be gone by
    // then; the shared future is copied into the lambda for the same reason.
    auto entered = std::make_shared<std::promise<void>>();
    std::future<void> in = entered->get_future();
    std::promise<void> asked;
    std::shared_future<void> go = asked.get_future().share();
    // Once this runs in the worker it tells us so and then blocks there, which keeps the
    // dispatcher from starting a pass until `asked` is set.
    QMetaObject::invokeMethod(engine, [entered, go] { entered->set_value(); go.wait(); }, Qt::QueuedConnection);
    const bool held = in.wait_for(std::chrono::milliseconds(20000)) == std::future_status::ready;
    // `asking` runs in the caller's thread while the worker stands still, so it may only place
    // requests. Waiting in it for an operation to end would be waiting for a worker that cannot
    // move.
    if (held)
        asking();
    // Set whether or not the worker was reached in time: if the lambda starts late, it finds the
    // future ready and goes straight on.
    asked.set_value();
    return held;
}

// What each request asks of the tracker, by its flag, as the protocol has it:
// the network group polled, servers 1 and 3's traffic reset, digital output 2
// on and 1 off, extension unit output 15 on and 3 off.
const QMap<QString, QStringList> &asks_by_flag()
{
    // The texts are those ask() produces and must match them letter for letter. The ids follow
    // from the numbers make_request() passes: server n's traffic is 2007+n and 2011+n, so server 1
    // gives 2008 and 2012; output n is 1060+n, so 2 gives 1062; extension output n is 1340+n, so
    // 15 gives 1355.
    static const QMap<QString, QStringList> asks = {
        {"regular_tick", {"network group"}},
        {"download_settings_req", {"download BASE"}},
        {"upload_settings_req", {"upload SETTINGS"}},
        {"read_settings_copy_req", {"download BASE"}},
        {"start_add_keys_req", {"write 3369"}},
        {"stop_add_keys_req", {"write 3369", "key list"}},
        {"start_add_temp_req", {"write 3368"}},
        {"stop_add_temp_req", {"write 3368", "sensor list"}},
        {"firmware_req", {"upload FIRMWARE"}},
        {"download_log_req", {"download LOG"}},
        {"reset_odo_req", {"write 113"}},
        {"reset_tripcounter_req", {"write 115"}},
        {"reset_motohours_req", {"write 1258"}},
        {"reset_traffic_req", {"write 2008", "write 2012", "write 2010", "write 2014"}},
        {"reset_device_req", {"command 1"}},
        {"clean_bb_req", {"command 6"}},
        {"tofactory_req", {"command 5"}},
        {"take_photo_req", {"command 8"}},
        {"blinker_flash_req", {"command 9"}},
        {"open_doors_req", {"command 11"}},
        {"close_doors_req", {"command 10"}},
        {"open_driverdoor_req", {"command 12"}},
        {"upload_can_fw_req", {"upload CANPRO"}},
        {"can_info_req", {"CAN info group"}},
        {"set_output", {"write 1062"}},
        {"reset_output", {"write 1061"}},
        {"set_ext_output", {"write 1355"}},
        {"reset_ext_output", {"write 1343"}},
        {"get_imei_req", {"identity group"}},
    };
    return asks;
}

// Asks request `r` of the engine as asks_by_flag() has it.
void make_request(usb_handler *e, const TRequest &r, const QString &firmware)
{
    switch (r.id) {
    case ERequest::StatePoll:
        // Group 3 is the one whose ids run from 2001 to 2015, listed as "network group". A poll
        // takes both the switch and a tick, so both are given.
        e->current_state_group = 3;
        e->on_start_update_state();
        e->on_regular_timer();
        break;
    case ERequest::Firmware: e->update_firmware(firmware); break;
    // With the 24 bytes put in front, 600 bytes make 624 and go out in two chunks, which asks()
    // still counts as one upload.
    case ERequest::UploadCanFw: e->upload_can_fw_to_device(QByteArray(600, 'c')); break;
    case ERequest::ResetTraffic:
        // Asked in the order 3, 1 on purpose: asks_by_flag() expects server 1's writes first, so
        // the test shows that the numbers are served in ascending order and not in the order
        // asked.
        e->request(r.id, 3);
        e->request(r.id, 1);
        break;
    case ERequest::SetOutput: e->request(r.id, 2); break;
    case ERequest::ResetOutput: e->request(r.id, 1); break;
    case ERequest::SetExtOutput: e->request(r.id, 15); break;
    case ERequest::ResetExtOutput: e->request(r.id, 3); break;
    default: e->request(r.id); break;
    }
}

// The recording peer as a tracker of type 36 that holds whole settings,
// connected, with what it saw of the connection forgotten.
bool connect_whole_tracker(PeerRig &rig)
{
    rig.peer.device_type = 36;
    // Taken from a simulated tracker made just for this line, so that a settings download finds
    // the records it checks for. Without them the download would fail and lose the device in the
    // middle of the pass.
    rig.peer.set_file(SimTracker(SimTrackerOptions{}).base_file());
    // Keeps a reference to the rig and is called for as long as the peer answers, so the rig must
    // outlive the connection.
    rig.peer.set_answer([&rig](const QByteArray &r) {
        // The length is checked before the id at offsets 9 and 10 is read, and only parameter
        // packets are looked up. An id that is not in the dictionary, such as a list entry, is
        // answered with eight bytes.
        const TParamInfo *p = r.size() > 10 && quint8(r.at(2)) == 1 ? find_param(peer::u16(r, 9)) : nullptr;
        return rig.peer.minimal_answer(r, p ? p->size : 8);
    });
    if (rig.connect_device() != H::RESULT_DONE)
        return false;
    rig.data.apply_device_type(36);
    // Drops the PIN and the type read, so that a test can compare the peer's whole list with what
    // it asked for itself.
    rig.peer.clear_requests();
    return true;
}

const QString kTooLarge = QStringLiteral("Файл слишком велик для передачи");
const QString kNoType = QStringLiteral("Ошибка чтения типа устройства");

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot with the suffix
// _data first to fill the table of the test it is named after. Each test builds its own rig and so
// its own engine and tracker; what they share is the collected log.
class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the tests.
    void initTestCase() { qInstallMessageHandler(collect_log); }
    void connect_and_identify_data();
    void connect_and_identify();
    void pin_rejected_then_new_pin();
    void garbled_pin_reply_is_no_rejection_data();
    void garbled_pin_reply_is_no_rejection();
    void silent_device();
    void polling_data();
    void polling();
    void polling_needs_switch_and_tick();
    void cancel_group_read();
    void settings_round_trip_data();
    void settings_round_trip();
    void upload_chunking_data();
    void upload_chunking();
    void upload_refused_data();
    void upload_refused();
    void download_sizes_data();
    void download_sizes();
    void download_wrong_piece_size();
    void log_download_interrupted_data();
    void log_download_interrupted();
    void lost_mid_transfer();
    void can_firmware_data();
    void can_firmware();
    void can_info_after_settings();
    void counters_and_outputs();
    void commands_data();
    void commands();
    void restart_ends_connection();
    void requests_wait_for_connection();
    void relay_close_loses_device_data();
    void relay_close_loses_device();
    void relay_outage_told_apart_data();
    void relay_outage_told_apart();
    void spoilt_reply_keeps_connection_data();
    void spoilt_reply_keeps_connection();
    void learning_modes();
    void request_bytes_data();
    void request_bytes();
    void short_replies_data();
    void short_replies();
    void line_gone_mid_exchange_loses_device_data();
    void line_gone_mid_exchange_loses_device();
    void unreadable_type_data();
    void unreadable_type();
    void caps_follow_device_type();
    void upload_limit();
    void oversized_upload_data();
    void oversized_upload();
    void group_read_reports_arrivals_data();
    void group_read_reports_arrivals();
    void transfer_results_data();
    void transfer_results();
    void settings_download_needs_every_record_data();
    void settings_download_needs_every_record();
    void settings_read_aside_data();
    void settings_read_aside();
    void settings_read_aside_from_tracker_data();
    void settings_read_aside_from_tracker();
    void requests_served_in_the_tables_order();
    void closing_request_ends_the_pass_data();
    void closing_request_ends_the_pass();
    void commands_reach_the_tracker_data();
    void commands_reach_the_tracker();
    void request_numbers_out_of_range_are_not_taken();
};

void TestEngine::connect_and_identify_data()
{
    // QFETCH in the test finds a column by this name and needs the very type given here, so the
    // two have to be changed together. The same holds for the other tables.
    QTest::addColumn<bool>("relay");
    QTest::addColumn<int>("type");
    QTest::newRow("pty") << false << 36;
    // A type other than the default 36, so that a type taken from anywhere but the tracker's reply
    // would be noticed.
    QTest::newRow("relay") << true << 37;
}

void TestEngine::connect_and_identify()
{
    QFETCH(bool, relay);
    QFETCH(int, type);
    Rig rig(type, relay);
    QVERIFY(rig.connect_device());
    QCOMPARE(rig.rec->connected, 1);
    QCOMPARE(rig.rec->types, 1);
    QCOMPARE(int(rig.data.device_type()), type);
    const QStringList expected = {"Поиск устройства", "Устройство найдено, авторизация", "Устройство подключено"};
    QStringList seen;
    // Other status texts may come in between and are passed over. Comparing the filtered list
    // still checks the order of the three and that none is repeated.
    for (const QString &s : rig.rec->statuses)
        if (expected.contains(s))
            seen << s;
    QCOMPARE(seen, expected);

    QCOMPARE(rig.run(H::OP_IDENTITY, [&] { rig.engine->on_get_imei_command(); }), int(H::RESULT_DONE));
    // The parameter is longer than the number it holds, so just its first 15 bytes are compared.
    QCOMPARE(rig.data.param_value(5).left(15), QByteArray("356938035643809"));
}

void TestEngine::pin_rejected_then_new_pin()
{
    Rig rig;
    // Picks a PIN that is sure to be wrong whatever the configured default is: "0000", or "1111"
    // if the default is "0000" itself.
    rig.engine->on_device_pin(QStringLiteral("0000") == QLatin1String(pexo_config::default_pin)
                                  ? QStringLiteral("1111") : QStringLiteral("0000"));
    QVERIFY(!rig.connect_device());
    QCOMPARE(rig.rec->pin_requests, 1);
    QVERIFY(rig.rec->statuses.contains(QStringLiteral("Введен неверный пин-код")));
    QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Ошибка авторизации"));
    QCOMPARE(rig.stats().pins_rejected, 1);
    // The new PIN and the connect request follow each other at once, as the
    // PIN dialog makes them: the new PIN must be the one sent.
    rig.engine->on_device_pin(QString::fromLatin1(pexo_config::default_pin));
    QVERIFY(rig.connect_device());
    // The simulator's count shows that the new PIN went out and was accepted; a repeat of the old
    // one would have raised pins_rejected instead.
    QCOMPARE(rig.stats().pins_accepted, 1);
}

void TestEngine::silent_device()
{
    Rig rig;
    // Set before the connect request, so that the PIN itself gets no reply.
    rig.faults([](SimFaults &f) { f.set(SimFault::Silence); });
    // The same end as after ten seconds, sooner.
    rig.engine->set_deadlines({1000, 1000, 1000});
    const int before = rig.rec->count(H::OP_CONNECT);
    rig.engine->start_connection(rig.target());
    // Waited for by hand because the test looks at the texts left behind and not at the result
    // code. The shortened deadlines let it end well within this bound.
    QVERIFY(QTest::qWaitFor([&] { return rig.rec->count(H::OP_CONNECT) > before; }, 15000));
    QVERIFY(rig.rec->statuses.contains(QStringLiteral("Устройство не отвечает")));
    QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Ошибка авторизации"));
    QVERIFY(!rig.engine->is_connected());
}

void TestEngine::polling_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("requests");
    // Group 0 has the ids 2 to 20, which is 19, and id 12 is left out of them: 18 requests.
    QTest::newRow("system: proto_ver never asked") << 0 << 18;
    QTest::newRow("navigation") << 1 << 66;
    QTest::newRow("device type") << 9 << 1;
    // A group without records still costs one request, so a tick in it is not free of traffic.
    QTest::newRow("no records") << 11 << 1;
    QTest::newRow("extension unit") << 10 << 75;
}

void TestEngine::polling()
{
    QFETCH(int, group);
    Rig rig;
    QVERIFY(rig.connect_device());
    const int before = rig.stats().requests;
    const int updates = rig.rec->state_updates;
    // The group is chosen before the switch and the tick, so the pass that serves the tick finds
    // the right one. The end of the read is reported as OP_STATE.
    QCOMPARE(rig.run(H::OP_STATE, [&] {
                 rig.engine->current_state_group = group;
                 rig.engine->on_start_update_state();
                 rig.engine->on_regular_timer();
             }),
             int(H::RESULT_DONE));
    // Polling is turned off before the counts are compared, so that a later tick cannot add
    // requests to them.
    rig.engine->on_stop_update_state();
    // Compares with the "requests" column of the current row. The first count was taken after
    // connecting, so the PIN and the type read are not in the difference.
    QTEST(rig.stats().requests - before, "requests");
    QCOMPARE(rig.rec->state_updates, updates + 1);
    QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Устройство подключено"));
}

void TestEngine::polling_needs_switch_and_tick()
{
    Rig rig;
    QVERIFY(rig.connect_device());
    const int before = rig.stats().requests;
    rig.engine->current_state_group = 9;
    rig.engine->on_regular_timer();   // a tick while polling is off is kept...
    // Proving that nothing is sent takes a whole pass of the dispatcher; without it the counter
    // would be read before the engine had a chance to do anything.
    rig.settle();
    QCOMPARE(rig.stats().requests, before);
    // No second tick is given here: the one made while polling was off is what gets served.
    QCOMPARE(rig.run(H::OP_STATE, [&] { rig.engine->on_start_update_state(); }), int(H::RESULT_DONE));
    QCOMPARE(rig.stats().requests, before + 1);  // ...and served once polling is on
}

void TestEngine::cancel_group_read()
{
    Rig rig;
    QVERIFY(rig.connect_device());
    // Slows the replies so that there is time to interrupt: 66 of them at 20 ms each take more
    // than 1.3 seconds.
    rig.faults([](SimFaults &f) {
        f.set(SimFault::Delay);
        f.delay_ms = 20;
    });
    const int before = rig.stats().requests;
    const int statuses = rig.rec->statuses.size();
    rig.engine->current_state_group = 1;
    rig.engine->on_start_update_state();
    rig.engine->on_regular_timer();
    // Waits until at least three new texts have appeared, so the read is known to be under way and
    // the cancel falls in its middle.
    QVERIFY(QTest::qWaitFor([&] { return rig.rec->statuses.size() > statuses + 2; }, kWait));
    rig.engine->on_irq();
    // Turns polling off as well, so that the cancelled read is not followed by another one that
    // would change the counts below.
    rig.engine->on_stop_update_state();
    QVERIFY(QTest::qWaitFor([&] { return rig.rec->count(H::OP_STATE) > 0; }, kWait));
    const int asked = rig.stats().requests - before;
    // More than 0 and fewer than 66 requests: the read had begun and did not run to its end.
    QVERIFY2(asked > 0 && asked < 66, qPrintable(QString::number(asked)));
    QVERIFY(rig.engine->is_connected());
    QVERIFY(!rig.engine->irq);  // consumed by the read it cancelled
    // Whatever had arrived, the read was cut short: cancelled, not done.
    QCOMPARE(rig.rec->result(H::OP_STATE), int(H::RESULT_CANCELLED));
    // Cut before its first value.
    rig.engine->irq = true;
    // The flag was set by hand, so this read is cancelled; the next one is done, which shows that
    // a cancel is spent on a single read.
    QCOMPARE(rig.run(H::OP_IDENTITY, [&] { rig.engine->on_get_imei_command(); }), int(H::RESULT_CANCELLED));
    QCOMPARE(rig.run(H::OP_IDENTITY, [&] { rig.engine->on_get_imei_command(); }), int(H::RESULT_DONE));
}

void TestEngine::settings_round_trip_data()
{
    QTest::addColumn<bool>("relay");
    QTest::addColumn<int>("type");
    QTest::newRow("pty 36") << false << 36;
    QTest::newRow("pty 40") << false << 40;
    QTest::newRow("relay 38") << true << 38;
}

void TestEngine::settings_round_trip()
{
    QFETCH(bool, relay);
    QFETCH(int, type);
    Rig rig(type, relay);
    // 32 bytes of text padded with zeros and three more, 35 in all. The length 3 is given
    // explicitly because the literal has a zero inside, where a plain C string would end.
    const QByteArray server = QByteArray("track.example:7000").leftJustified(32, '\0') + QByteArray("\x3c\0\x03", 3);
    rig.host.run([&] {
        rig.tracker->data().set_setting(3001, 1, server);
        rig.tracker->data().set_setting(3301, 49, QByteArray("\x00\x00\x5c\x42\x00\x00\x16\x42\x2c\x01\x00\x00", 12));
    });
    // Connected after the tracker's settings were changed, so the download has something to bring
    // that differs from a fresh image.
    QVERIFY(rig.connect_device());
    QCOMPARE(rig.run(H::OP_SETTINGS_DOWNLOAD, [&] { rig.engine->on_download_settings(); }), int(H::RESULT_DONE));
    QCOMPARE(rig.data.setting(3001, 1), server);
    QCOMPARE(rig.rec->statuses.contains(QStringLiteral("Настройки загружены")), true);
    QByteArray tracker_blob;
    rig.host.run([&] { tracker_blob = rig.tracker->data().build_settings_blob(); });
    // Comparing the whole image covers each setting, not just the two changed above.
    QCOMPARE(rig.data.build_settings_blob(), tracker_blob);

    // These changes are made in our data alone; the tracker can learn of them only through the
    // upload that follows.
    rig.data.set_setting(3104, 0, QByteArray(1, '\x07'));
    rig.data.set_setting(3301, 0, QByteArray(12, '\x11'));
    QCOMPARE(rig.run(H::OP_SETTINGS_UPLOAD, [&] { rig.engine->on_upload_settings(); }), int(H::RESULT_DONE));
    QVERIFY(rig.rec->statuses.contains(QStringLiteral("Настройки переданы")));
    rig.host.run([&] { tracker_blob = rig.tracker->data().build_settings_blob(); });
    QCOMPARE(tracker_blob, rig.data.build_settings_blob());
    // Counted by the simulator, so it also shows that the upload was applied once and not
    // repeated.
    QCOMPARE(rig.stats().settings_applied, 1);
}

void TestEngine::upload_chunking_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("chunks");  // the status texts of the chunks sent
    // A chunk holds 485 bytes, and the count announced is size / 485 + 1. 970 gives 2 + 1 = 3
    // although two chunks carry all the data; 486 gives 1 + 1 = 2, the second chunk being one byte
    // long.
    QTest::newRow("970: two full chunks, count 3") << 970 << QStringList{"Передача фрагмента 1 из 3",
                                                                           "Передача фрагмента 2 из 3"};
    QTest::newRow("486: a full chunk and one byte") << 486 << QStringList{"Передача фрагмента 1 из 2",
                                                                           "Передача фрагмента 2 из 2"};
    QTest::newRow("empty: nothing sent") << 0 << QStringList{};
}

void TestEngine::upload_chunking()
{
    QFETCH(int, size);
    QFETCH(QStringList, chunks);
    Rig rig;
    QVERIFY(rig.connect_device());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.pbf"));
    const QByteArray image = signed_image(size);
    {
        // The inner block closes the file, and so flushes it, before the engine opens it by its
        // path in the worker thread.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(image);
    }
    const int packets = rig.stats().packets;
    // Cleared so that the filter below sees the chunk texts of this transfer alone.
    rig.rec->statuses.clear();
    QCOMPARE(rig.run(H::OP_FIRMWARE, [&] { rig.engine->update_firmware(path); }), int(H::RESULT_DONE));
    QStringList sent;
    for (const QString &s : rig.rec->statuses)
        if (s.startsWith(QStringLiteral("Передача фрагмента")))
            sent << s;
    QCOMPARE(sent, chunks);
    QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Прошивка успешно загружена - устройство отключено"));
    QCOMPARE(rig.rec->disconnects.last(), false);  // the program closed the connection
    QVERIFY(!rig.engine->is_connected());
    const SimTrackerStats s = rig.stats();
    // Each chunk is one packet and nothing else was sent meanwhile, so for 970 bytes the
    // difference is 2 and not the announced 3.
    QCOMPARE(s.packets - packets, chunks.size());
    // For an empty file nothing reaches the tracker, so there is no image to compare, although the
    // engine reports the operation as done.
    if (size > 0) {
        QCOMPARE(s.firmware_accepted, 1);
        QCOMPARE(s.last_firmware, image);
    }
}

void TestEngine::upload_refused_data()
{
    QTest::addColumn<bool>("error_result");  // else: a bad signature
    QTest::newRow("signature error") << false;
    QTest::newRow("wrong result") << true;
}

void TestEngine::upload_refused()
{
    QFETCH(bool, error_result);
    Rig rig;
    QVERIFY(rig.connect_device());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.pbf"));
    // 1200 bytes go out in three chunks of 485, 485 and 230. Byte 100 lies behind the eight
    // signature bytes, so changing it leaves a signature that no longer fits the body.
    QByteArray image = signed_image(1200);
    if (!error_result)
        image[100] = char(image[100] ^ 0x55);
    else
        rig.faults([](SimFaults &f) { f.set(SimFault::ErrorResult); });
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(image);
    }
    // Both rows end as refused: the tracker answered, and its answer was no. A file that cannot be
    // read ends as failed instead, further down.
    QCOMPARE(rig.run(H::OP_FIRMWARE, [&] { rig.engine->update_firmware(path); }), int(H::RESULT_REFUSED));
    QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Ошибка загрузки прошивки"));
    QVERIFY(rig.engine->is_connected());  // a refused firmware leaves the device connected
    QCOMPARE(rig.stats().firmware_accepted, 0);

    // A file that is not there is never sent.
    rig.faults([](SimFaults &f) { f = SimFaults(); });
    const int packets = rig.stats().packets;
    QCOMPARE(rig.run(H::OP_FIRMWARE, [&] { rig.engine->update_firmware(dir.filePath(QStringLiteral("none"))); }),
             int(H::RESULT_FAILED));
    const int n = rig.rec->statuses.size();
    // Two texts close the operation: first the cause, then the general failure. Taking the last
    // two checks their order as well.
    QCOMPARE(rig.rec->statuses.mid(n - 2), (QStringList{"Файл не найден", "Ошибка загрузки прошивки"}));
    QCOMPARE(rig.stats().packets, packets);
}

void TestEngine::download_sizes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("pieces");  // in arrival order: from the end of the file
    // Pieces are 488 bytes and are fetched from the end: of 600 bytes the first piece covers 112
    // to 599 and the second the 112 bytes before it. For 976 the two pieces fit exactly and no
    // empty one follows.
    QTest::newRow("600") << 600 << QList<int>{488, 112};
    QTest::newRow("100") << 100 << QList<int>{100};
    QTest::newRow("empty") << 0 << QList<int>{};
    QTest::newRow("976: two whole pieces") << 976 << QList<int>{488, 488};
}

void TestEngine::download_sizes()
{
    QFETCH(int, size);
    QFETCH(QList<int>, pieces);
    Rig rig;
    QByteArray log(size, '\0');
    // Bytes above 0x7F and line ends: a conversion to text anywhere on the way would change them,
    // and the comparison with the original would show it.
    for (int i = 0; i < size; ++i)
        log[i] = char(i % 50 == 49 ? '\n' : 0xC0 + i % 32);  // Windows-1251 Cyrillic
    rig.host.run([&] { rig.tracker->set_log_file(log); });
    QVERIFY(rig.connect_device());
    QCOMPARE(rig.run(H::OP_LOG, [&] { rig.engine->on_download_log(); }), int(H::RESULT_DONE));
    QList<int> got;
    QByteArray assembled;
    for (const QByteArray &p : rig.rec->log_pieces) {
        got << p.size();
        // Later pieces lie earlier in the file, so each goes in front of those already received.
        assembled.prepend(p);
    }
    QCOMPARE(got, pieces);
    QCOMPARE(assembled, log);
    QCOMPARE(rig.rec->statuses.last(), QStringLiteral("LOG файл успешно загружен"));
}

void TestEngine::download_wrong_piece_size()
{
    Rig rig;
    QVERIFY(rig.connect_device());
    // Set after connecting, because the same fault would already spoil the device type read and
    // the download would not be reached.
    rig.faults([](SimFaults &f) { f.set(SimFault::WrongSize); });
    QCOMPARE(rig.run(H::OP_SETTINGS_DOWNLOAD, [&] { rig.engine->on_download_settings(); }), int(H::RESULT_FAILED));
    QVERIFY(rig.rec->statuses.contains(QStringLiteral("Ошибка загрузк настроек")));
    QCOMPARE(rig.rec->disconnects, QList<bool>{true});  // a failed download loses the device
    // No update is announced, so the pages are not told to show settings that did not arrive.
    QCOMPARE(rig.rec->settings_updates, 0);
}

void TestEngine::log_download_interrupted_data()
{
    QTest::addColumn<bool>("by_disconnect");  // else: cancelled with irq
    QTest::newRow("cancelled") << false;
    QTest::newRow("disconnect request") << true;
}

void TestEngine::log_download_interrupted()
{
    QFETCH(bool, by_disconnect);
    Rig rig;
    // Exactly 20 whole pieces. With the delay of 20 ms set below they take about 400 ms, long
    // enough to interrupt the transfer after its first piece.
    rig.host.run([&] { rig.tracker->set_log_file(QByteArray(20 * 488, 'x')); });
    QVERIFY(rig.connect_device());
    rig.faults([](SimFaults &f) {
        f.set(SimFault::Delay);
        f.delay_ms = 20;
    });
    rig.engine->on_download_log();
    // The first piece shows that the transfer is running; an interruption sent earlier could come
    // before the download had begun.
    QVERIFY(QTest::qWaitFor([&] { return !rig.rec->log_pieces.isEmpty(); }, kWait));
    if (by_disconnect)
        rig.engine->stop_connection();
    else
        rig.engine->on_irq();
    QVERIFY(QTest::qWaitFor([&] { return rig.rec->count(H::OP_LOG) > 0; }, kWait));
    QCOMPARE(rig.rec->result(H::OP_LOG), int(H::RESULT_CANCELLED));
    // Fewer than 20 pieces: the transfer was stopped, and did not merely end before the
    // interruption was noticed.
    QVERIFY(rig.rec->log_pieces.size() < 20);
    if (by_disconnect) {
        // The disconnect request ends the transfer, then the connection.
        QVERIFY(QTest::qWaitFor([&] { return !rig.rec->disconnects.isEmpty(); }, kWait));
        QCOMPARE(rig.rec->disconnects, QList<bool>{false});
        QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Устройство отключено"));
    } else {
        QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Загрузка LOG-файла отменена"));
        QVERIFY(rig.engine->is_connected());
    }
}

void TestEngine::lost_mid_transfer()
{
    Rig rig;
    QVERIFY(rig.connect_device());
    rig.faults([](SimFaults &f) { f.set(SimFault::DisconnectMidFile); });
    // A line that breaks is reported as no answer, unlike a bad piece, which is a failed check. In
    // both cases the device is lost.
    QCOMPARE(rig.run(H::OP_SETTINGS_DOWNLOAD, [&] { rig.engine->on_download_settings(); }), int(H::RESULT_NO_ANSWER));
    QCOMPARE(rig.rec->disconnects, QList<bool>{true});
    QVERIFY(!rig.engine->is_connected());
}

void TestEngine::can_firmware_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("accepted") << false;
    QTest::newRow("refused") << true;
}

void TestEngine::can_firmware()
{
    QFETCH(bool, refused);
    Rig rig;
    QVERIFY(rig.connect_device());
    // Set once the device is connected, since an error result to the type read would end the
    // connection before the upload.
    if (refused)
        rig.faults([](SimFaults &f) { f.set(SimFault::ErrorResult); });
    QByteArray fw(70000, '\0');  // above 64 KiB: the signature must cover all of it
    for (int i = 0; i < fw.size(); ++i)
        fw[i] = char(i * 7);
    // Called by name as a queued call, so the upload is requested inside the worker's event loop;
    // the image travels with the call as its argument.
    const int r = rig.run(H::OP_CAN_FIRMWARE, [&] {
        QMetaObject::invokeMethod(rig.engine, "upload_can_fw_to_device", Qt::QueuedConnection, Q_ARG(QByteArray, fw));
    });
    if (refused) {
        QCOMPARE(r, int(H::RESULT_REFUSED));
        QCOMPARE(rig.rec->can_fails, 1);
        QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Ошибка передачи ПО на устройство"));
    } else {
        QCOMPARE(r, int(H::RESULT_DONE));
        QCOMPARE(rig.stats().canpro_accepted, 1);
        QCOMPARE(rig.rec->statuses.last(), QStringLiteral("ПО CAN-процессора передано на устройство"));
    }
}

void TestEngine::can_info_after_settings()
{
    Rig rig;
    QVERIFY(rig.connect_device());
    // Asks for the settings but waits for the CAN information: the engine requests it by itself
    // after a settings download, and nobody asks for it here.
    QCOMPARE(rig.run(H::OP_CAN_INFO, [&] { rig.engine->on_download_settings(); }), int(H::RESULT_DONE));
    QCOMPARE(rig.rec->count(H::OP_SETTINGS_DOWNLOAD), 1);
    QCOMPARE(rig.rec->can_infos.size(), 1);
    QVERIFY(rig.rec->can_infos.first().valid);
    // The information in the signal and the copy kept in the data must be the same, since a
    // listener may use either.
    QCOMPARE(rig.data.can_boot_info().device_id_value(), rig.rec->can_infos.first().device_id_value());
}

void TestEngine::counters_and_outputs()
{
    Rig rig(45);  // four digital outputs
    QVERIFY(rig.connect_device());
    rig.rec->statuses.clear();
    QCOMPARE(rig.run(H::OP_COUNTER_RESET, [&] { rig.engine->on_reset_traffic2(); }), int(H::RESULT_DONE));
    // An exact comparison, which is why the texts of connecting were cleared above. Server 2's
    // values are 2007+2 and 2011+2.
    QCOMPARE(rig.rec->statuses, (QStringList{"Передача параметра 2009", "Передача параметра 2013"}));
    QByteArray v2009, v2013;
    rig.host.run([&] {
        v2009 = rig.tracker->data().param_value(2009);
        v2013 = rig.tracker->data().param_value(2013);
    });
    QCOMPARE(v2009, QByteArray(4, '\0'));
    QCOMPARE(v2013, QByteArray(4, '\0'));

    QCOMPARE(rig.run(H::OP_OUTPUT, [&] { rig.engine->on_set_digital_output(4); }), int(H::RESULT_DONE));
    QByteArray out4;
    rig.host.run([&] { out4 = rig.tracker->data().setting(1064, 0); });
    // Read from the tracker's own data, so it shows what arrived there: output 4 is setting 1060+4
    // and is switched on with a single byte 1.
    QCOMPARE(out4, QByteArray(1, '\1'));
    QCOMPARE(rig.run(H::OP_OUTPUT, [&] { rig.engine->on_reset_ext_digital_output_15(); }), int(H::RESULT_DONE));
    // Output 15 of the extension unit is 1340+15. Here it is our own copy that is checked: it must
    // hold the value written.
    QCOMPARE(rig.data.param_value(1355), QByteArray(1, '\0'));
}

void TestEngine::commands_data()
{
    // An index into slots_ in commands(), from 0 for the photo to 4 for the driver's door. The two
    // lists have to keep the same order.
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("photo") << 0 << false << "Отправлена команда \"Сделать фото\"";
    QTest::newRow("photo error") << 0 << true << "Ошибка выполнения команды \"Сделать фото\"";
    QTest::newRow("blinker") << 1 << false << "Отправлена команда \"Моргнуть габаритами\"";
    QTest::newRow("open doors") << 2 << false << "Отправлена команда \"Открыть двери\"";
    QTest::newRow("close doors error") << 3 << true << "Ошибка выполнения команды \"Закрыть двери\"";
    QTest::newRow("driver door") << 4 << false << "Отправлена команда \"Открыть дверь водителя\"";
}

void TestEngine::commands()
{
    QFETCH(int, which);
    QFETCH(bool, error);
    QFETCH(QString, text);
    Rig rig;
    QVERIFY(rig.connect_device());
    if (error)
        rig.faults([](SimFaults &f) { f.set(SimFault::ErrorResult); });
    const std::function<void()> slots_[] = {
        [&] { rig.engine->on_take_photo(); }, [&] { rig.engine->on_blinker_flash(); },
        [&] { rig.engine->on_open_doors(); }, [&] { rig.engine->on_close_doors(); },
        [&] { rig.engine->on_open_driverdoor(); },
    };
    // A command answered with an error ends as failed, not as refused as a file transfer does, and
    // the device stays connected.
    QCOMPARE(rig.run(H::OP_COMMAND, slots_[which]), error ? int(H::RESULT_FAILED) : int(H::RESULT_DONE));
    QCOMPARE(rig.rec->statuses.last(), text);
    QVERIFY(rig.engine->is_connected());
}

void TestEngine::restart_ends_connection()
{
    Rig rig;
    QVERIFY(rig.connect_device());
    // Both in one pass: the restart (step 17) ends the connection before the
    // photo (step 20), which was asked of that device and goes with it.
    // The worker is held while both are asked, so that no pass starts between
    // them. Held by our own promises rather than a blocking queued call, whose
    // hand-back inside Qt ThreadSanitizer cannot see.
    auto entered = std::make_shared<std::promise<void>>();
    // The worker is reached when this future is ready; `go` then keeps it in place until both
    // requests have been made.
    std::future<void> in = entered->get_future();
    std::promise<void> asked;
    std::shared_future<void> go = asked.get_future().share();
    QMetaObject::invokeMethod(
        rig.engine, [entered, go] { entered->set_value(); go.wait(); }, Qt::QueuedConnection);
    const bool held = in.wait_for(std::chrono::milliseconds(kWait)) == std::future_status::ready;
    if (held) {
        rig.engine->on_take_photo();
        rig.engine->on_reset_device();
    }
    asked.set_value();
    QVERIFY(held);
    QVERIFY(QTest::qWaitFor([&] { return !rig.rec->disconnects.isEmpty(); }, kWait));
    QCOMPARE(rig.rec->disconnects, QList<bool>{false});
    QVERIFY(rig.rec->statuses.contains(
        QStringLiteral("Отправлена команда на перезагрузку устройства - устройство отключено")));
    // Taken once the connection has ended; a whole pass later the number is the same, so the photo
    // was not sent after the restart.
    const int commands = rig.stats().commands;
    rig.settle();
    QCOMPARE(rig.stats().commands, commands);
    QVERIFY(rig.connect_device());
    // A pass of the new connection has run: an identity read asked after it is served.
    QCOMPARE(rig.run(H::OP_IDENTITY, [&] { rig.engine->on_get_imei_command(); }), int(H::RESULT_DONE));
    // The restart is the one command that reported an end. The photo was dropped without a result,
    // and the new connection did not bring it back.
    QCOMPARE(rig.rec->count(H::OP_COMMAND), 1);
    QCOMPARE(rig.stats().commands, commands);
}

// What is asked while no device is connected was asked of none: the next
// device connected is not given it.
void TestEngine::requests_wait_for_connection()
{
    Rig rig;
    rig.engine->on_download_settings();
    rig.engine->on_take_photo();
    rig.engine->on_set_digital_output(1);
    rig.settle();
    QCOMPARE(rig.rec->count(H::OP_SETTINGS_DOWNLOAD), 0);
    // Disconnecting while idle still reports it.
    rig.engine->stop_connection();
    QVERIFY(QTest::qWaitFor([&] { return !rig.rec->disconnects.isEmpty(); }, kWait));
    QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Устройство отключено"));
    QVERIFY(rig.connect_device());
    // The identity read is the last row of the request table. When it is done, a settings
    // download, a photo or an output still pending would have been served before it, so the zero
    // counts below are conclusive.
    QCOMPARE(rig.run(H::OP_IDENTITY, [&] { rig.engine->on_get_imei_command(); }), int(H::RESULT_DONE));
    QCOMPARE(rig.rec->count(H::OP_SETTINGS_DOWNLOAD), 0);
    QCOMPARE(rig.rec->count(H::OP_COMMAND), 0);
    QCOMPARE(rig.rec->count(H::OP_OUTPUT), 0);
    // Asked once connected, it is served.
    QCOMPARE(rig.run(H::OP_SETTINGS_DOWNLOAD, [&] { rig.engine->on_download_settings(); }), int(H::RESULT_DONE));
}

void TestEngine::relay_close_loses_device_data()
{
    QTest::addColumn<bool>("notified");
    QTest::newRow("server sends MSG_CLOSE") << true;
    QTest::newRow("connection dropped without MSG_CLOSE") << false;
}

void TestEngine::relay_close_loses_device()
{
    QFETCH(bool, notified);
    Rig rig(36, true);
    QVERIFY(rig.connect_device());
    rig.engine->on_start_update_state();
    if (notified)
        rig.host.close_all();
    else
        rig.host.drop_all();
    QVERIFY(QTest::qWaitFor([&] { return !rig.rec->disconnects.isEmpty(); }, kWait));
    // Both ways of losing the relay end alike: the device counts as lost, not as closed by the
    // program.
    QCOMPARE(rig.rec->disconnects, QList<bool>{true});
    // The relay is reachable again from the same engine.
    QVERIFY(rig.connect_device());
    QCOMPARE(rig.run(H::OP_IDENTITY, [&] { rig.engine->on_get_imei_command(); }), int(H::RESULT_DONE));
}

void TestEngine::relay_outage_told_apart_data()
{
    QTest::addColumn<QString>("relay");
    QTest::addColumn<bool>("connect");  // the connect, else the address and list
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("status");  // the window's text, the same as before
    QTest::addColumn<bool>("unreachable");
    const QString error = QStringLiteral("Ошибка подключения");
    const QString no_server = QStringLiteral("Невозможно соединиться с сервером");
    // The three outages are tried with both operations, because they end differently: a failed
    // connect is RESULT_FAILED with a text of its own, a failed list RESULT_NO_ANSWER. An empty
    // text in a row means that the text is not checked.
    for (bool connect : {false, true}) {
        const char *what = connect ? "connect" : "list";
        const int failed = connect ? int(H::RESULT_FAILED) : int(H::RESULT_NO_ANSWER);
        QTest::addRow("%s, nothing listening", what)
            << "none" << connect << failed << (connect ? error : no_server) << true;
        QTest::addRow("%s, closed before the answer", what)
            << "closes" << connect << failed << (connect ? error : QString()) << true;
        QTest::addRow("%s, relay silent", what) << "silent" << connect << failed << (connect ? error : QString())
                                                << false;
    }
    // A busy device is news from a relay that did answer, so the relay counts as reachable
    // although the connect failed.
    QTest::newRow("connect, device busy") << "busy" << true << int(H::RESULT_FAILED)
                                          << QStringLiteral("Устройство занято другим конфигуратором") << false;
    QTest::newRow("list, answered") << "sim" << false << int(H::RESULT_DONE) << QString() << false;
}

// A relay server that is not there is told apart from one that answers
// "no": the window's texts stay, the engine says which it was.
void TestEngine::relay_outage_told_apart()
{
    QFETCH(QString, relay);
    QFETCH(bool, connect);
    QFETCH(int, result);
    QFETCH(QString, status);
    QFETCH(bool, unreachable);
    // The servers are declared before the rig, so the rig is destroyed first and the engine stops
    // while its other end still exists.
    SimHost host;
    ScriptedRelay scripted;
    quint16 port = 0;
    if (relay == QLatin1String("none")) {
        // Port 0 lets the system choose a free port. The probe stops listening at the end of this
        // block, and a connection to that port is then turned down.
        QTcpServer probe;  // a port that nobody listens on once the probe is gone
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    } else if (relay == QLatin1String("closes")) {
        // The script closes the line on the first message of the operation under test: the connect
        // message for a connect, the list request for a list.
        scripted.set_script(connect ? MSG_CONNECT_TO_DEV : MSG_DEV_LIST_REQUEST,
                            {{0, QByteArray(), ScriptedRelay::Step::Close}});
        port = scripted.port();
    } else {
        host.add_tracker(36, "869311000000001");
        // Both faults are set or cleared by the name of the case, so "sim" gets a relay that
        // answers as usual.
        port = host.start_relay([&](SimRelayServer &r) {
            SimRelayFaults f;
            f.set(SimRelayFault::Silence, relay == QLatin1String("silent"));
            f.set(SimRelayFault::Busy, relay == QLatin1String("busy"));
            r.set_faults(f);
        });
    }
    QVERIFY(port != 0);
    TServerAddress server;
    server.address = QStringLiteral("127.0.0.1");
    server.port = port;
    EngineRig rig;
    // Set before the thread starts. The silent relay never answers, and this shorter wait keeps
    // its rows quick.
    rig.engine->link()->setRelayWaitMs(300);
    // Given to the link directly, because the connect rows must not depend on a device list that
    // the relay may be unable to give.
    rig.engine->link()->setServerAddress(server);
    rig.start();
    int r = -100;
    if (connect) {
        TDeviceToConnect t;
        // Made by hand for the same reason. The number is that of the tracker added above, so the
        // busy relay has this device to refuse.
        t.device = make_device_info("869311000000001", "simulated");
        t.via_relay = 1;
        r = rig.connect_to(t);
    } else {
        r = rig.run(H::OP_DEVICE_LIST, [&] {
            QMetaObject::invokeMethod(rig.engine, "update_server_param", Qt::QueuedConnection,
                                      Q_ARG(TServerAddress, server));
        });
    }
    QCOMPARE(r, result);
    if (!status.isEmpty())
        QCOMPARE(rig.rec->statuses.last(), status);
    QCOMPARE(rig.engine->relay_unreachable(), unreachable);
}

void TestEngine::garbled_pin_reply_is_no_rejection_data()
{
    // The same two lines, pty and relay, are enough here, so the other test's table is filled in.
    spoilt_reply_keeps_connection_data();
}

// A PIN reply spoilt on the line says nothing about the PIN: the user must not
// be told it was wrong and asked for another.
void TestEngine::garbled_pin_reply_is_no_rejection()
{
    QFETCH(bool, relay);
    Rig rig(36, relay);
    // In force before the connect request, so the PIN reply is the first one to arrive spoilt.
    SimFaults f;
    f.set(SimFault::WrongCrc);
    rig.tracker->set_faults(f);
    QVERIFY(!rig.connect_device());
    QCOMPARE(rig.rec->pin_requests, 0);
    QVERIFY(!rig.rec->statuses.contains(QStringLiteral("Введен неверный пин-код")));
    // A reply that fails its checksum is treated as if it had not come, so the text is the one of
    // a silent device.
    QVERIFY(rig.rec->statuses.contains(QStringLiteral("Устройство не отвечает")));
    QVERIFY(!rig.engine->is_connected());
}

void TestEngine::spoilt_reply_keeps_connection_data()
{
    QTest::addColumn<bool>("relay");
    QTest::newRow("pty") << false;
    QTest::newRow("relay") << true;
}

// One reply with a wrong CRC: that value stays as it was, the rest of the group
// is read, and the device stays connected.
void TestEngine::spoilt_reply_keeps_connection()
{
    QFETCH(bool, relay);
    Rig rig(36, relay);
    QVERIFY(rig.connect_device());
    // Values that the tracker does not send. After the read, marker2 still in place shows that the
    // spoilt reply was not stored, and marker3 replaced shows that the reading went on past it.
    const QByteArray marker2(50, 'x'), marker3(36, 'y');
    // The identity read reports the value that did not arrive; the others arrive.
    QVERIFY(rig.data.store_param_value(2, marker2));
    QVERIFY(rig.data.store_param_value(3, marker3));
    SimFaults f;
    f.set(SimFault::WrongCrcParam);
    f.crc_param_id = 2;
    rig.tracker->set_faults(f);
    // One value missing is enough for the read to count as failed, although the others have been
    // stored.
    QCOMPARE(rig.run(H::OP_IDENTITY, [&] { rig.engine->on_get_imei_command(); }), int(H::RESULT_FAILED));
    QCOMPARE(rig.data.param_value(2), marker2);
    QVERIFY(rig.data.param_value(3) != marker3);
    QCOMPARE(rig.data.param_value(5).left(15), QByteArray("356938035643809"));
    QVERIFY(rig.rec->disconnects.isEmpty());
    QVERIFY(rig.engine->is_connected());
}

void TestEngine::learning_modes()
{
    Rig rig;
    QVERIFY(rig.connect_device());
    QCOMPARE(rig.run(H::OP_LEARNING, [&] {
                 QMetaObject::invokeMethod(rig.engine, "on_start_add_keys", Qt::QueuedConnection);
             }),
             int(H::RESULT_DONE));
    QByteArray mode;
    // Read from the tracker: a single byte 1 in setting 3369 is what turned the learning on.
    rig.host.run([&] { mode = rig.tracker->data().setting(3369, 0); });
    QCOMPARE(mode, QByteArray(1, '\1'));
    QTest::qWait(300);  // keys appear while learning is on
    // Taken after learning was turned on, so the one update expected later belongs to turning it
    // off, when the key list is read back.
    const int updates = rig.rec->settings_updates;
    QCOMPARE(rig.run(H::OP_LEARNING, [&] {
                 QMetaObject::invokeMethod(rig.engine, "on_stop_add_keys", Qt::QueuedConnection);
             }),
             int(H::RESULT_DONE));
    QCOMPARE(rig.rec->settings_updates, updates + 1);
    QByteArray tracker_keys, our_keys;
    rig.host.run([&] {
        // Both sides are joined in the order of the sub-ids, so a key stored under the wrong
        // number would show up as a difference.
        for (int i = 0; i < 10; ++i)
            tracker_keys += rig.tracker->data().setting(3254, quint16(i));
    });
    for (int i = 0; i < 10; ++i)
        our_keys += rig.data.setting(3254, quint16(i));
    QCOMPARE(our_keys, tracker_keys);
}

void TestEngine::request_bytes_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("requests");
    QStringList identity;
    // The transaction is the record's index in its group, and the record left out keeps its place:
    // id 11 has transaction 10 and id 13 has 12.
    for (int id = 2; id <= 20; ++id)
        if (id != 12)
            identity << QStringLiteral("read tx=%1 id=%2 sub=0").arg(id - 1).arg(id);  // tx: the record index
    QTest::newRow("identity: group 0 without id 12") << "identity" << identity;
    // The first request learns the file's length; the offsets follow from it. 1000 - 488 = 512,
    // 512 - 488 = 24, and the 24 bytes left are asked for at offset 0.
    QTest::newRow("log of 1000 bytes: from the end")
        << "log" << QStringList{"get LOG at=0 size=488", "get LOG at=512 size=488", "get LOG at=24 size=488",
                                "get LOG at=0 size=24"};
    QTest::newRow("firmware of 970 bytes: the empty third chunk is counted, not sent")
        << "firmware" << QStringList{"chunk FIRMWARE 1/3 size=485", "chunk FIRMWARE 2/3 size=485"};
    QTest::newRow("firmware of 486 bytes")
        << "firmware486" << QStringList{"chunk FIRMWARE 1/2 size=485", "chunk FIRMWARE 2/2 size=1"};
    QTest::newRow("traffic reset 2") << "traffic2" << QStringList{"write tx=0 id=2009 sub=0 size=4",
                                                                  "write tx=0 id=2013 sub=0 size=4"};
    QTest::newRow("photo") << "photo" << QStringList{"command tx=1 cmd=8 args=0"};
    // Three keys are written out here. request_bytes() adds the rest up to the number of keys the
    // device type has.
    QTest::newRow("key learning off: the list read with the sub-id as transaction")
        << "keys-off" << QStringList{"write tx=0 id=3369 sub=0 size=1", "read tx=0 id=3254 sub=0",
                                     "read tx=1 id=3254 sub=1", "read tx=2 id=3254 sub=2"};
}

void TestEngine::request_bytes()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, requests);
    PeerRig rig;
    rig.peer.device_type = 36;
    QCOMPARE(rig.connect_device(), int(H::RESULT_DONE));
    // Connecting takes exactly two requests, the PIN and the read of parameter 1; one more would
    // be a change of the protocol as the tracker sees it.
    QCOMPARE(rig.peer.requests().size(), 2);
    QCOMPARE(summary(rig.peer.requests().at(0)), QStringLiteral("pin %1").arg(QLatin1String(pexo_config::default_pin)));
    QCOMPARE(summary(rig.peer.requests().at(1)), QStringLiteral("read tx=0 id=1 sub=0"));
    rig.peer.clear_requests();
    rig.data.apply_device_type(36);
    // Reads are answered with values of the size asked for (keys: eight bytes).
    rig.peer.set_answer([&](const QByteArray &r) {
        const TParamInfo *p = find_param(peer::u16(r, 9));
        return rig.peer.minimal_answer(r, p ? p->size : 8);
    });

    QTemporaryDir dir;
    int op = -1;
    std::function<void()> start;
    if (operation == QLatin1String("identity")) {
        op = H::OP_IDENTITY;
        start = [&] { rig.engine->on_get_imei_command(); };
    } else if (operation == QLatin1String("log")) {
        rig.peer.set_file(QByteArray(1000, 'L'));
        op = H::OP_LOG;
        start = [&] { rig.engine->on_download_log(); };
    } else if (operation.startsWith(QLatin1String("firmware"))) {
        const QString path = write_file(dir, "fw.pbf", QByteArray(operation.endsWith("486") ? 486 : 970, 'F'));
        op = H::OP_FIRMWARE;
        // The path is captured by value: it is local to this branch and would be gone when `start`
        // is run below. The rest lives as long as the test and is captured by reference.
        start = [&, path] { rig.engine->update_firmware(path); };
    } else if (operation == QLatin1String("traffic2")) {
        op = H::OP_COUNTER_RESET;
        start = [&] { rig.engine->on_reset_traffic2(); };
    } else if (operation == QLatin1String("photo")) {
        op = H::OP_COMMAND;
        start = [&] { rig.engine->on_take_photo(); };
    } else {
        // The table lists the keys 0 to 2, so a type with fewer would make the expected list wrong
        // from the start.
        QVERIFY(rig.data.caps().key_count >= 3);
        op = H::OP_LEARNING;
        start = [&] { QMetaObject::invokeMethod(rig.engine, "on_stop_add_keys", Qt::QueuedConnection); };
        const int keys = rig.data.caps().key_count;
        // The transaction equals the sub-id here, so %1 stands twice in the text and one argument
        // fills both places.
        for (int i = 3; i < keys; ++i)
            requests << QStringLiteral("read tx=%1 id=3254 sub=%1").arg(i);
    }
    QCOMPARE(rig.run(op, start), int(H::RESULT_DONE));
    QStringList seen;
    for (const QByteArray &r : rig.peer.requests())
        seen << summary(r);
    QCOMPARE(seen, requests);
}

void TestEngine::short_replies_data()
{
    QTest::addColumn<QString>("case_");
    QTest::newRow("device type reply without its value byte") << "type";
    QTest::newRow("IMEI one byte short of its announced size") << "value";
    QTest::newRow("file pieces whose bytes run into the CRC") << "piece";
}

void TestEngine::short_replies()
{
    QFETCH(QString, case_);
    PeerRig rig;
    // A well-framed reply announcing a value longer than it carries: the CRC
    // and whatever follows must never be taken for value bytes.
    const auto short_response = [](const QByteArray &r, int size) {
        // Echoes the request's transaction and id, announces `size` bytes and appends one fewer.
        // For size 1 no value byte follows at all. The packet around it is complete, so the fault
        // can be found only by comparing the announced size with what is there.
        QByteArray payload;
        peer::put32(payload, peer::u32(r, 3));
        payload.append('\1');
        payload.append('\3');
        payload.append(r.mid(9, 2));
        payload.append(char(size));
        payload.append(QByteArray(size - 1, '\x11'));
        return peer::packet(2, payload);
    };
    if (case_ == QLatin1String("type")) {
        rig.peer.set_answer([&](const QByteArray &r) {
            // Only parameter reads are cut short; the PIN gets its normal reply, so the connection
            // gets as far as the type.
            return quint8(r.at(2)) == 1 ? short_response(r, 1) : rig.peer.minimal_answer(r);
        });
        QVERIFY(rig.connect_device() != H::RESULT_DONE);
        QVERIFY(!rig.engine->is_connected());
        // Still 0: no byte from behind the missing value was taken for a type.
        QCOMPARE(int(rig.data.device_type()), 0);
        return;
    }
    QCOMPARE(rig.connect_device(), int(H::RESULT_DONE));
    if (case_ == QLatin1String("value")) {
        rig.peer.set_answer([&](const QByteArray &r) {
            // Parameter 5 alone is cut short. The other values arrive whole, which leaves the
            // device connected after the read.
            if (quint8(r.at(2)) == 1 && peer::u16(r, 9) == 5)
                return short_response(r, find_param(5)->size);
            const TParamInfo *p = find_param(peer::u16(r, 9));
            return rig.peer.minimal_answer(r, p ? p->size : 1);
        });
        QVERIFY(rig.run(H::OP_IDENTITY, [&] { rig.engine->on_get_imei_command(); }) != H::RESULT_DONE);
        QCOMPARE(rig.data.param_value(5), QByteArray(find_param(5)->size, '\0'));  // never written
        QVERIFY(rig.engine->is_connected());
        return;
    }
    // The length field announces four data bytes fewer than follow it.
    rig.peer.set_answer([&](const QByteArray &r) {
        const quint16 size = peer::u16(r, 17);
        // The packet carries size - 4 data bytes, and four more follow behind its end. For a
        // request of 488 the packet accounts for 484, and the total on the line looks right
        // although the packet is not.
        QByteArray reply = peer::file_reply(600, size, 0, QByteArray(size - 4, 'B'));
        return reply + QByteArray(4, 'B');
    });
    QCOMPARE(rig.run(H::OP_SETTINGS_DOWNLOAD, [&] { rig.engine->on_download_settings(); }), int(H::RESULT_FAILED));
    QCOMPARE(rig.rec->settings_updates, 0);
}

void TestEngine::line_gone_mid_exchange_loses_device_data()
{
    QTest::addColumn<int>("op");
    QTest::newRow("command") << int(H::OP_COMMAND);
    QTest::newRow("counter reset") << int(H::OP_COUNTER_RESET);
    QTest::newRow("key learning on") << int(H::OP_LEARNING);
    QTest::newRow("group read") << int(H::OP_IDENTITY);
}

void TestEngine::line_gone_mid_exchange_loses_device()
{
    QFETCH(int, op);
    // A relay peer, because the line is ended by the server hanging up in the middle of an
    // exchange.
    PeerRig rig(true);
    QCOMPARE(rig.connect_device(), int(H::RESULT_DONE));
    rig.data.apply_device_type(36);
    // The relay's line goes away without a word as the request arrives: the
    // operation ends at once with the device lost, whatever it would have sent next.
    rig.peer.set_answer([&](const QByteArray &) {
        rig.peer.hang_up();
        return QByteArray();
    });
    const std::function<void()> starts[] = {
        [&] { rig.engine->on_take_photo(); },
        [&] { rig.engine->on_reset_odo(); },
        [&] { QMetaObject::invokeMethod(rig.engine, "on_start_add_keys", Qt::QueuedConnection); },
        [&] { rig.engine->on_get_imei_command(); },
    };
    // Turns the operation into the position of its starter above; an operation not named here
    // falls to the last one, the group read.
    const int index = op == H::OP_COMMAND ? 0 : op == H::OP_COUNTER_RESET ? 1 : op == H::OP_LEARNING ? 2 : 3;
    QCOMPARE(rig.run(op, starts[index]), int(H::RESULT_NO_ANSWER));
    QCOMPARE(rig.rec->disconnects, QList<bool>{true});
    QVERIFY(!rig.engine->is_connected());
}

void TestEngine::unreadable_type_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("wrong transaction") << int(SimFault::WrongTransaction);
    QTest::newRow("wrong size") << int(SimFault::WrongSize);
    QTest::newRow("error result") << int(SimFault::ErrorResult);
}

void TestEngine::unreadable_type()
{
    QFETCH(int, fault);
    Rig rig;
    // Set before connecting. The PIN still passes, so it is the type read that meets the fault.
    rig.faults([&](SimFaults &f) { f.set(SimFault(fault)); });
    rig.engine->on_download_settings();  // waits for a usable connection
    QCOMPARE(rig.connect_to(rig.target()), int(H::RESULT_FAILED));
    QVERIFY(rig.rec->statuses.contains(kNoType));
    QVERIFY(!rig.rec->statuses.contains(QStringLiteral("Устройство подключено")));
    QCOMPARE(rig.rec->types, 0);
    QVERIFY(!rig.engine->is_connected());
    QCOMPARE(rig.rec->disconnects, QList<bool>{true});
    // The connection has ended by now. A whole pass later no packet has been added, so the
    // settings download asked for at the start was dropped with the connection.
    const int packets = rig.stats().packets;
    rig.settle();
    QCOMPARE(rig.rec->count(H::OP_SETTINGS_DOWNLOAD), 0);
    QCOMPARE(rig.stats().packets, packets);
}

void TestEngine::caps_follow_device_type()
{
    // Two trackers of types with different capabilities behind one relay.
    SimHost host;
    SimTracker *first = host.add_tracker(36, "356938035643809");
    SimTracker *second = host.add_tracker(40, "356938035643817");
    const quint16 port = host.start_relay();
    QByteArray first_blob, second_blob;
    host.run([&] {
        first_blob = first->data().build_settings_blob();
        second_blob = second->data().build_settings_blob();
    });
    // Makes sure the two types can be told apart; with images of equal size the last check would
    // prove little.
    QVERIFY(first_blob.size() != second_blob.size());

    EngineRig rig;
    rig.start();
    QCOMPARE(rig.connect_to(rig.relay_target(port, 0)), int(H::RESULT_DONE));
    // Leaves the first tracker's capabilities in the data, which is the state the second
    // connection must not be misled by.
    rig.data.apply_device_type(rig.data.device_type());  // the window's page assembly
    rig.engine->stop_connection();
    QVERIFY(QTest::qWaitFor([&] { return !rig.rec->disconnects.isEmpty(); }, kWait));

    // A download asked as soon as the PIN is accepted is served right after
    // the type read, before the interface thread has seen the new type.
    QObject::connect(rig.engine, &usb_handler::device_connected, rig.engine,
                     [&] { rig.engine->on_download_settings(); }, Qt::DirectConnection);
    // The handler above was added after the first connection ended, so it fires for this one only.
    // Being a direct connection, it runs inside the worker as the signal is emitted and places the
    // request before the type is read.
    const TDeviceToConnect target = rig.relay_target(port, 1);
    // Waits for the download and not for the connect. The test does not apply the second type
    // itself: the engine has to have done so for the download to be complete.
    QCOMPARE(rig.run(H::OP_SETTINGS_DOWNLOAD, [&] { rig.engine->start_connection(target); }), int(H::RESULT_DONE));
    QCOMPARE(int(rig.data.device_type()), 40);
    QCOMPARE(rig.data.build_settings_blob(), second_blob);
}

void TestEngine::oversized_upload_data()
{
    QTest::addColumn<bool>("can");  // else: a firmware file
    QTest::addColumn<qint64>("size");
    // 65535 * 485 bytes would need 65535 + 1 = 65536 chunks, which is 0 in 16 bits. The CAN row
    // reaches the same size only with its 24 extra bytes, so it shows that the limit is applied to
    // what is sent and not to the file given.
    QTest::newRow("65,535 chunks: the count would wrap to 0") << false << qint64(65535) * 485;
    QTest::newRow("65,538 chunks: the count would wrap to 3") << false << qint64(65538) * 485 - 100;
    // The image gains 24 bytes of signature and header in front.
    QTest::newRow("CAN image of 65,535 chunks with its header") << true << qint64(65535) * 485 - 24;
}

// The largest upload whose chunk count still fits 16 bits is taken; one byte more is not.
void TestEngine::upload_limit()
{
    // One byte below 65535 * 485 divides to 65534, plus one is 65535, the largest number 16 bits
    // hold.
    QVERIFY(upload_fits(qint64(65535) * 485 - 1));
    QCOMPARE(upload_chunk_count(qint64(65535) * 485 - 1), quint16(65535));
    QVERIFY(!upload_fits(qint64(65535) * 485));
    QCOMPARE(upload_chunk_count(485), quint16(2));  // a whole chunk and the empty last one
}

void TestEngine::oversized_upload()
{
    QFETCH(bool, can);
    QFETCH(qint64, size);
    Rig rig;
    QVERIFY(rig.connect_device());
    QTemporaryDir dir;
    const QByteArray content(int(size), 'F');
    const QString path = write_file(dir, "big.pbf", content);
    // Without this check a file that could not be written would also end in RESULT_FAILED and hide
    // what is being tested.
    QVERIFY(!path.isEmpty());
    const int packets = rig.stats().packets;
    const int r = can ? rig.run(H::OP_CAN_FIRMWARE, [&] {
        QMetaObject::invokeMethod(rig.engine, "upload_can_fw_to_device", Qt::QueuedConnection,
                                  Q_ARG(QByteArray, content));
    })
                      : rig.run(H::OP_FIRMWARE, [&] { rig.engine->update_firmware(path); });
    QCOMPARE(r, int(H::RESULT_FAILED));
    QCOMPARE(rig.stats().packets, packets);  // nothing sent
    const int n = rig.rec->statuses.size();
    QCOMPARE(rig.rec->statuses.mid(n - 2),
             (QStringList{kTooLarge, can ? "Ошибка передачи ПО на устройство" : "Ошибка загрузки прошивки"}));
    // The separate signal for a failed CAN upload comes for that operation alone; a firmware file
    // must not raise it.
    QCOMPARE(rig.rec->can_fails, can ? 1 : 0);
    QVERIFY(rig.engine->is_connected());
}

void TestEngine::group_read_reports_arrivals_data()
{
    QTest::addColumn<QList<int>>("failing");  // ids whose replies echo another transaction
    QTest::addColumn<int>("result");
    QTest::newRow("all arrive") << QList<int>{} << int(H::RESULT_DONE);
    QTest::newRow("two fail") << QList<int>{2003, 2010} << int(H::RESULT_FAILED);
    QList<int> all;
    // The whole of group 3, so that no value arrives. The group's report must come all the same,
    // with an empty list.
    for (int id = 2001; id <= 2015; ++id)
        all << id;
    QTest::newRow("every read fails") << all << int(H::RESULT_FAILED);
}

void TestEngine::group_read_reports_arrivals()
{
    QFETCH(QList<int>, failing);
    QFETCH(int, result);
    PeerRig rig;
    QCOMPARE(rig.connect_device(), int(H::RESULT_DONE));
    rig.peer.set_answer([&](const QByteArray &r) {
        const quint16 id = peer::u16(r, 9);
        const TParamInfo *p = find_param(id);
        QByteArray reply = rig.peer.minimal_answer(r, p ? p->size : 1);
        // The reply is correct in id and size and has only its transaction one too high, so it can
        // be rejected for nothing but that.
        if (quint8(r.at(2)) == 1 && failing.contains(id))
            reply = peer::response(peer::u32(r, 3) + 1, 1, 3, id, QByteArray(p ? p->size : 1, '\0'));
        return reply;
    });
    QCOMPARE(rig.run(H::OP_STATE, [&] {
                 rig.engine->current_state_group = 3;
                 rig.engine->on_start_update_state();
                 rig.engine->on_regular_timer();
             }),
             result);
    rig.engine->on_stop_update_state();
    QList<quint16> expected;
    // Built in ascending order, which is the order of the reads; the comparison checks the order
    // of the reported ids too.
    for (quint16 id = 2001; id <= 2015; ++id)
        if (!failing.contains(id))
            expected << id;
    QVERIFY(!rig.rec->groups.isEmpty());
    QCOMPARE(rig.rec->groups.last().first, 3);
    QCOMPARE(rig.rec->groups.last().second, expected);
    // Replies that cannot be used are still replies: the device stays connected even when none of
    // the values was accepted.
    QVERIFY(rig.engine->is_connected());
}

void TestEngine::transfer_results_data()
{
    // The result says what went wrong: no answer when the line broke, refused when the tracker
    // said no, failed when the data did not pass the check. The window's text is the same for all
    // three, so the result is what tells them apart.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("upload cut by a lost line: no answer")
        << "upload" << int(SimFault::DisconnectMidFile) << int(H::RESULT_NO_ANSWER) << "Ошибка передачи настроек";
    QTest::newRow("upload refused in an acknowledgement")
        << "upload" << int(SimFault::ErrorResult) << int(H::RESULT_REFUSED) << "Ошибка передачи настроек";
    QTest::newRow("download with pieces of the wrong size: a failed check")
        << "download" << int(SimFault::WrongPieceSize) << int(H::RESULT_FAILED) << "Ошибка загрузк настроек";
    QTest::newRow("download refused: busy")
        << "download" << int(SimFault::Busy) << int(H::RESULT_REFUSED) << "Ошибка загрузк настроек";
    QTest::newRow("download cut by a lost line: no answer")
        << "download" << int(SimFault::DisconnectMidFile) << int(H::RESULT_NO_ANSWER) << "Ошибка загрузк настроек";
}

void TestEngine::transfer_results()
{
    QFETCH(QString, operation);
    QFETCH(int, fault);
    QFETCH(int, result);
    QFETCH(QString, text);
    Rig rig(36, true);
    QVERIFY(rig.connect_device());
    // Set after connecting, so that the transfer is the first thing to meet it.
    rig.faults([&](SimFaults &f) { f.set(SimFault(fault)); });
    const bool upload = operation == QLatin1String("upload");
    QCOMPARE(rig.run(upload ? H::OP_SETTINGS_UPLOAD : H::OP_SETTINGS_DOWNLOAD,
                     [&] { upload ? rig.engine->on_upload_settings() : rig.engine->on_download_settings(); }),
             result);
    QVERIFY(rig.rec->statuses.contains(text));
    QCOMPARE(rig.rec->disconnects, QList<bool>{true});  // a failed settings transfer loses the device
}

void TestEngine::settings_download_needs_every_record_data()
{
    // The tracker's "BASE" file: the records of its settings, as the device
    // type's image holds them.
    DeviceData tracker;
    tracker.apply_device_type(36);
    tracker.set_setting(3001, 1, QByteArray("track.example:7000").leftJustified(32, '\0') + QByteArray("\x3c\0\x03", 3));
    // The file holds the records alone; the header that the image has in front is cut off.
    const QByteArray whole = tracker.build_settings_blob().mid(kSettingsHeaderSize);
    // A record's size stands in bytes 4 and 5 of its header, low byte first. Together with the
    // header's length it gives the end of the first record.
    const int first_size = quint8(whole.at(4)) | quint8(whole.at(5)) << 8;
    const int first_end = kSettingRecordHeaderSize + first_size;
    QByteArray unknown;
    append_setting_record(unknown, 65535, 0, "\1\2", 2);
    QByteArray first_too_long = whole;
    // The size is raised by one and a zero byte is put in behind the value, so the records after
    // it still start where a reader expects them. The file can be read to its end and is wrong
    // only in the length of that one record.
    first_too_long[4] = char(first_size + 1);
    first_too_long[5] = char((first_size + 1) >> 8);
    first_too_long.insert(first_end, '\0');

    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("records");  // the image's records after a download; none: unchanged
    QTest::newRow("every record") << whole << whole;
    QTest::newRow("every record and one the image does not know") << whole + unknown << whole;
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    QTest::newRow("the last record cut short") << whole.left(whole.size() - 1) << QByteArray();
    QTest::newRow("the first record missing") << whole.mid(first_end) << QByteArray();
    QTest::newRow("the first record a byte too long") << first_too_long << QByteArray();
}

void TestEngine::settings_download_needs_every_record()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, records);
    PeerRig rig;
    rig.peer.device_type = 36;
    QCOMPARE(rig.connect_device(), int(H::RESULT_DONE));
    rig.peer.set_file(file);
    const QByteArray before = rig.data.build_settings_blob();
    const int result = rig.run(H::OP_SETTINGS_DOWNLOAD, [&] { rig.engine->on_download_settings(); });
    // No expected records means that the download has to fail. The row with the unknown record
    // belongs to the successes: the extra one is ignored and the image holds the known ones.
    if (!records.isEmpty()) {
        QCOMPARE(result, int(H::RESULT_DONE));
        QVERIFY(rig.rec->statuses.contains(QStringLiteral("Настройки загружены")));
        QCOMPARE(rig.data.build_settings_blob().mid(kSettingsHeaderSize), records);
        return;
    }
    // A file that lacks what the pages show is no download: nothing of it is
    // taken, and the user is not told the settings arrived.
    QCOMPARE(result, int(H::RESULT_FAILED));
    QVERIFY(!rig.rec->statuses.contains(QStringLiteral("Настройки загружены")));
    QVERIFY(rig.rec->statuses.contains(QStringLiteral("Ошибка загрузк настроек")));
    QCOMPARE(rig.rec->settings_updates, 0);
    // The image is compared as a whole, so records read before the fault was found must not have
    // been stored either.
    QCOMPARE(rig.data.build_settings_blob(), before);
}

void TestEngine::settings_read_aside_data()
{
    DeviceData tracker;
    tracker.apply_device_type(36);
    tracker.set_setting(3001, 1, QByteArray("track.example:7000").leftJustified(32, '\0') + QByteArray("\x3c\0\x03", 3));
    const QByteArray whole = tracker.build_settings_blob().mid(kSettingsHeaderSize);
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("result");
    QTest::newRow("every record") << whole << int(H::RESULT_DONE);
    QTest::newRow("the last record cut short") << whole.left(whole.size() - 1) << int(H::RESULT_FAILED);
    QTest::newRow("empty file") << QByteArray() << int(H::RESULT_FAILED);
}

// The settings read aside (for a backup or a read-back) come exactly as a
// download fetches them, are as complete, and never touch the image the pages show.
void TestEngine::settings_read_aside()
{
    QFETCH(QByteArray, file);
    QFETCH(int, result);
    PeerRig rig;
    rig.peer.device_type = 36;
    QCOMPARE(rig.connect_device(), int(H::RESULT_DONE));
    rig.peer.set_file(file);
    // Makes our image differ from the tracker's file. If the read aside wrote into the image, this
    // value would be lost and the comparison below would fail.
    rig.data.set_setting(3104, 0, QByteArray(1, '\x05'));
    const QByteArray before = rig.data.build_settings_blob();
    rig.peer.clear_requests();
    QCOMPARE(rig.run(H::OP_SETTINGS_READ_COPY, [&] { rig.engine->on_read_settings_copy(); }), result);
    // Type 8 packets are the file requests. They are kept here to be compared with those of a
    // normal download.
    const QList<QByteArray> read_aside = rig.peer.requests_of_type(8);
    QCOMPARE(rig.data.build_settings_blob(), before);
    QCOMPARE(rig.rec->settings_updates, 0);
    QVERIFY(!rig.rec->statuses.contains(QStringLiteral("Настройки загружены")));
    if (result != H::RESULT_DONE) {
        QVERIFY(rig.rec->copies.isEmpty());
        QVERIFY(rig.rec->statuses.contains(QStringLiteral("Ошибка чтения настроек устройства")));
        return;
    }
    // One copy, byte for byte the file as the tracker holds it, without the image's header.
    QCOMPARE(rig.rec->copies, QList<QByteArray>{file});
    QVERIFY(rig.rec->statuses.contains(QStringLiteral("Настройки устройства прочитаны")));
    // The same requests on the wire as the settings download.
    rig.peer.clear_requests();
    QCOMPARE(rig.run(H::OP_SETTINGS_DOWNLOAD, [&] { rig.engine->on_download_settings(); }), int(H::RESULT_DONE));
    QCOMPARE(rig.peer.requests_of_type(8), read_aside);  // after it, the download asks for the CAN information
}

void TestEngine::settings_read_aside_from_tracker_data()
{
    QTest::addColumn<bool>("alter");          // the tracker keeps one byte of the upload wrong
    QTest::addColumn<QStringList>("differences");
    QTest::newRow("kept as sent") << false << QStringList();
    QTest::newRow("a byte kept wrong") << true << QStringList{"3101 0 track.every_s: sent 60, read 61"};
}

// Asked together with an upload, the read-back sees the settings just sent, or
// what the tracker made of them.
void TestEngine::settings_read_aside_from_tracker()
{
    // With `alter` the tracker accepts the upload and reports success, but keeps one byte wrong:
    // something only a read-back can find.
    QFETCH(bool, alter);
    QFETCH(QStringList, differences);
    Rig rig(36, true);
    QVERIFY(rig.connect_device());
    rig.faults([&](SimFaults &f) { f.set(SimFault::UploadAltersByte, alter); });
    QCOMPARE(rig.run(H::OP_SETTINGS_DOWNLOAD, [&] { rig.engine->on_download_settings(); }), int(H::RESULT_DONE));
    // The setting's first byte is 0x3c, which is the 60 named in the expected difference; the
    // tracker's altered copy reads back as 61.
    rig.data.set_setting(3101, 0, QByteArray("\x3c\0\x64\0\x0f", 5));
    const QByteArray sent = rig.data.build_settings_blob();
    const int copies = rig.rec->count(H::OP_SETTINGS_READ_COPY);
    rig.engine->on_upload_settings();
    // Asked right after the upload, without waiting for it. The upload stands before the read in
    // the request table, so the read finds what the upload left behind.
    rig.engine->on_read_settings_copy();
    QVERIFY(QTest::qWaitFor([&] { return rig.rec->count(H::OP_SETTINGS_READ_COPY) > copies; }, kWait));
    QCOMPARE(rig.rec->result(H::OP_SETTINGS_UPLOAD), int(H::RESULT_DONE));
    QCOMPARE(rig.rec->result(H::OP_SETTINGS_READ_COPY), int(H::RESULT_DONE));
    QCOMPARE(rig.rec->copies.size(), 1);
    QStringList found;
    for (const TSettingDifference &d : compare_setting_records(sent.mid(kSettingsHeaderSize), rig.rec->copies.first()))
        found << format_setting_difference(d);
    QCOMPARE(found, differences);
    QCOMPARE(rig.rec->copies.first() == sent.mid(kSettingsHeaderSize), !alter);
    // The difference is reported and nothing more: our image still holds what was sent, not what
    // the tracker kept.
    QCOMPARE(rig.data.build_settings_blob(), sent);
}

// No window is needed, but an application object is: the engine's reports reach the recorder
// through this thread's event queue.
QTEST_GUILESS_MAIN(TestEngine)
// Every request asked at once is served in one pass, in the table's order,
// which is the dispatcher's order the protocol gives; each reaches the
// tracker as the bytes it is made of.
void TestEngine::requests_served_in_the_tables_order()
{
    const QStringList order = {
        "regular_tick", "download_settings_req", "upload_settings_req", "read_settings_copy_req",
        "start_add_keys_req", "stop_add_keys_req", "start_add_temp_req", "stop_add_temp_req", "firmware_req",
        "download_log_req", "reset_odo_req", "reset_tripcounter_req", "reset_motohours_req", "reset_traffic_req",
        "reset_device_req", "clean_bb_req", "tofactory_req", "take_photo_req", "blinker_flash_req",
        "open_doors_req", "close_doors_req", "open_driverdoor_req", "upload_can_fw_req", "can_info_req",
        "set_output", "reset_output", "set_ext_output", "reset_ext_output", "get_imei_req"};
    QStringList flags;
    // The table's flags are compared with a list written out by hand, in number and in order. A
    // new row needs its place here and its entry in asks_by_flag().
    for (int i = 0; i < kRequestCount; ++i)
        flags << QLatin1String(request_rows()[i].flag);
    QCOMPARE(flags, order);

    PeerRig rig;
    QVERIFY(connect_whole_tracker(rig));
    // Those after which the device starts over end the pass: each has a case of its own.
    QStringList expected;
    QVERIFY(ask_in_one_pass(rig.engine, [&] {
        for (int i = 0; i < kRequestCount; ++i) {
            const TRequest &r = request_rows()[i];
            if (r.closes)
                continue;
            make_request(rig.engine, r, QString());
            // The expected asks are collected in the same loop that places the requests, so they
            // stand in the table's order.
            expected << asks_by_flag().value(QLatin1String(r.flag));
        }
    }));
    // Read after the worker has been let go, yet no report can have been counted: the recorder
    // gets them only while this thread processes events, and that starts with the wait below.
    const int identities = rig.rec->count(H::OP_IDENTITY);
    QVERIFY(QTest::qWaitFor([&] { return rig.rec->count(H::OP_IDENTITY) > identities; }, kWait));
    // The settings download wants the CAN information as well, and it is asked for again by its
    // own row; it is expected once, in that row's place.
    QCOMPARE(asks(rig.peer.requests()), expected);
    QVERIFY(rig.engine->is_connected());
    QCOMPARE(rig.engine->pending_requests(), QStringList());
}

void TestEngine::closing_request_ends_the_pass_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<QString>("status");
    QTest::newRow("firmware") << int(ERequest::Firmware)
                              << "Прошивка успешно загружена - устройство отключено";
    QTest::newRow("restart") << int(ERequest::ResetDevice)
                             << "Отправлена команда на перезагрузку устройства - устройство отключено";
    QTest::newRow("black box") << int(ERequest::CleanBb)
                               << "Отправлена команда на очистку черного ящика - устройство отключено";
    QTest::newRow("factory reset") << int(ERequest::Tofactory)
                                   << "Отправлена команда на сброс к заводским настройкам - устройство отключено";
}

// A request after which the device starts over ends the connection: what was
// asked after it in the same pass was asked of that device and goes with it.
void TestEngine::closing_request_ends_the_pass()
{
    QFETCH(int, request);
    QFETCH(QString, status);
    QTemporaryDir dir;
    // 700 bytes make two chunks, which asks() lists as one upload.
    const QString firmware = write_file(dir, "fw.pbf", QByteArray(700, 'F'));
    PeerRig rig;
    QVERIFY(connect_whole_tracker(rig));
    const TRequest &closing = request_info(ERequest(request));
    QVERIFY(closing.closes);
    QVERIFY(ask_in_one_pass(rig.engine, [&] {
        // The request's number is used as its row, so the loop starts with the closing request and
        // goes on with those the table serves after it.
        for (int i = request; i < kRequestCount; ++i)
            make_request(rig.engine, request_rows()[i], firmware);
    }));
    QVERIFY(QTest::qWaitFor([&] { return !rig.rec->disconnects.isEmpty(); }, kWait));
    // Gives the engine a whole pass after the disconnect, in which a request left over would still
    // be sent and be seen by the peer.
    wait_dispatcher_idle(rig.engine);
    QCOMPARE(rig.rec->disconnects, QList<bool>{false});
    QVERIFY(rig.rec->statuses.contains(status));
    // Nothing but the closing request's own packets: those placed after it were dropped, not sent
    // late.
    QCOMPARE(asks(rig.peer.requests()), asks_by_flag().value(QLatin1String(closing.flag)));
    QCOMPARE(rig.engine->pending_requests(), QStringList());
}

void TestEngine::commands_reach_the_tracker_data()
{
    QTest::addColumn<QString>("name");  // pexo-tool's
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("closes");
    QTest::newRow("restart") << "restart" << 1
                             << "Отправлена команда на перезагрузку устройства - устройство отключено" << true;
    QTest::newRow("black box") << "clean-black-box" << 6
                               << "Отправлена команда на очистку черного ящика - устройство отключено" << true;
    QTest::newRow("factory reset") << "factory-reset" << 5
                                   << "Отправлена команда на сброс к заводским настройкам - устройство отключено"
                                   << true;
    QTest::newRow("photo") << "photo" << 8 << "Отправлена команда \"Сделать фото\"" << false;
    QTest::newRow("blinker") << "blinker" << 9 << "Отправлена команда \"Моргнуть габаритами\"" << false;
    QTest::newRow("open doors") << "open-doors" << 11 << "Отправлена команда \"Открыть двери\"" << false;
    QTest::newRow("close doors") << "close-doors" << 10 << "Отправлена команда \"Закрыть двери\"" << false;
    QTest::newRow("driver's door") << "open-driver-door" << 12 << "Отправлена команда \"Открыть дверь водителя\""
                                   << false;
}

// Each one-shot command of the table reaches the simulated tracker once, as
// its code, and says so; those after which it starts over end the connection.
void TestEngine::commands_reach_the_tracker()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(QString, status);
    QFETCH(bool, closes);
    // Looked up by the name used on the command line and then started by its id, so the row's
    // name, id and code are checked together.
    const TRequest *r = find_tool_request(QStringLiteral("command"), name, nullptr);
    QVERIFY(r);
    QCOMPARE(r->kind, ERequestKind::Command);
    Rig rig;
    QVERIFY(rig.connect_device());
    QCOMPARE(rig.run(H::OP_COMMAND, [&] { rig.engine->request(r->id); }), int(H::RESULT_DONE));
    QCOMPARE(rig.stats().commands, 1);
    QCOMPARE(rig.stats().last_command, code);
    QCOMPARE(rig.rec->statuses.last(), status);
    // A command that restarts the device gives one disconnect, and a false one, since the program
    // closes the connection; the others give none.
    QCOMPARE(rig.rec->disconnects, closes ? QList<bool>{false} : QList<bool>{});
}

// A number outside a request's range is not taken: nothing is pending and
// nothing reaches the tracker.
void TestEngine::request_numbers_out_of_range_are_not_taken()
{
    Rig rig(45);  // four digital outputs, fifteen on the extension unit
    QVERIFY(rig.connect_device());
    // Counted after connecting, so that the difference at the end stands for the refused numbers
    // alone.
    const int requests = rig.stats().requests;
    rig.engine->on_set_digital_output(5);
    rig.engine->on_reset_digital_output(0);
    rig.engine->on_set_ext_digital_output(16);
    // Servers are numbered from 1. By the numbering of the ids a server 5 would come to 2007+5 =
    // 2012, which is server 1's second value, so a number that slipped through would reset the
    // wrong one.
    rig.engine->request(ERequest::ResetTraffic, 5);
    rig.engine->request(ERequest::ResetTraffic, 0);
    // Checked before the pass is waited for: the numbers are turned down when they are asked and
    // do not stay pending until the dispatcher looks at them.
    QCOMPARE(rig.engine->pending_requests(), QStringList());
    wait_dispatcher_idle(rig.engine);
    QCOMPARE(rig.stats().requests, requests);
    QCOMPARE(rig.rec->count(H::OP_OUTPUT), 0);
    QCOMPARE(rig.rec->count(H::OP_COUNTER_RESET), 0);
    // Within range, the fourth output is switched.
    QCOMPARE(rig.run(H::OP_OUTPUT, [&] { rig.engine->on_set_digital_output(4); }), int(H::RESULT_DONE));
}

#include "tst_engine.moc"
