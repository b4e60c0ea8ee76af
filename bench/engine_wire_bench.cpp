// How close the engine comes to the wire: state group 10 (75 parameters) and a
// settings download, each against a simulated tracker on a pty that answers at
// once and one that paces its bytes at 921600 baud, timed against the wire time
// of every byte both ways; the same group through the relay over loopback TCP,
// per exchange; and the CPU time spent waiting for a silent tracker, in the
// engine's threads and in pexo-tool.
//   build/bench/engine_wire_bench [runs]
#include "device_data.h"
#include "device_requests.h"
#include "engine_thread.h"
#include "param_dictionary.h"
#include "usb_handler.h"

#include "packet.h"

#include "../tests/link/sim_host.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Start and stop bits count as wire time, so 9216 bytes take 9216 * 10 / 921600 = 0.1 s.
constexpr double kBitsPerByte = 10;  // start bit, 8 data bits, stop bit
constexpr double kBaud = 921600;
constexpr int kSilentMs = 10000;

// One timed run. Time and byte counts stay together through the sort, so the median's ratio is
// taken from the bytes of that same run.
struct Sample {
    double seconds;
    quint64 request_bytes;
    quint64 reply_bytes;
};

// Serves events until done() or the time is up, asleep in between.
bool wait_for(const std::function<bool()> &done, int timeout_ms)
{
    // The deadline alone would not end the wait: processEvents sleeps until some event comes, and
    // with a quiet engine none might. The timer supplies that event when the time is up.
    const QDeadlineTimer deadline(timeout_ms);
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timeout_ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Asked once more, so that a condition met by the very last events served still counts as
    // success.
    return done();
}

// CPU seconds (user + system) of the calling thread, or of the children
// waited for; -1 where the system cannot tell.
double cpu_seconds(bool children)
{
#ifdef Q_OS_UNIX
    struct rusage u {};
#ifdef RUSAGE_THREAD
    // RUSAGE_CHILDREN covers only children that have ended and been waited for, which sets the
    // order of steps in tool_against_silent_tracker().
    const int who = children ? RUSAGE_CHILDREN : RUSAGE_THREAD;
#else
    // Without a per-thread figure the whole process is counted, so the engine and interface
    // figures then both include every thread.
    const int who = children ? RUSAGE_CHILDREN : RUSAGE_SELF;
#endif
    if (getrusage(who, &u) != 0)
        return -1;
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
#else
    Q_UNUSED(children);
    return -1;
#endif
}

// Runs cpu_seconds() inside the engine's thread, since the system reports only on the calling
// thread. The call blocks until the answer is in, so the engine must already live in another,
// running thread: called from the engine's own thread it would deadlock.
double engine_thread_cpu(usb_handler *engine)
{
    double s = 0;
    QMetaObject::invokeMethod(engine, [&] { s = cpu_seconds(false); }, Qt::BlockingQueuedConnection);
    return s;
}

// An engine with its data and thread, driven from the thread that built the rig. Members go in
// reverse order: the thread object first, then the context, which cuts the connections before the
// counters and the list they write to are gone, and the data last.
struct Rig {
    DeviceData data;
    usb_handler *engine;
    QMap<int, int> ended;
    QList<TDeviceToConfigInfo> list;
    bool got_list = false;
    QObject context;
    std::unique_ptr<EngineThread> thread;

    Rig() : engine(new usb_handler(&data))
    {
        // With context as the receiver, the lambda runs in the rig's thread while that thread
        // serves events, so the counters need no lock. Each end of an operation adds one, whatever
        // its result.
        QObject::connect(engine, &usb_handler::operation_done, &context, [this](int op, int) { ++ended[op]; });
        QObject::connect(engine, &usb_handler::device_list, &context, [this](const QList<TDeviceToConfigInfo> &l) {
            list = l;
            got_list = true;
        });
    }
    // Kept apart from the constructor so that the engine can be set up first, as main() does with
    // the serial port source.
    void start() { thread.reset(new EngineThread(engine)); }
    bool run(int op, const std::function<void()> &start, int timeout_ms = 120000)
    {
        // A count rather than a flag: if the operation has ended 3 times before, the wait is for a
        // 4th. An end signalled from the engine's thread is delivered only once wait_for() serves
        // events, so a very quick one is not missed.
        const int before = ended[op];
        start();
        return wait_for([&] { return ended[op] > before; }, timeout_ms);
    }
    bool connect_to(const TDeviceToConnect &t)
    {
        // The end of the operation also comes for a failed attempt, so the connection itself is
        // checked as well.
        if (!run(usb_handler::OP_CONNECT, [&] { engine->start_connection(t); }) || !engine->is_connected())
            return false;
        data.apply_device_type(data.device_type());
        return true;
    }
    // Repeats one operation and returns the median run. Request bytes are worked out by the caller
    // and taken as they are; reply bytes are the growth of bytes_out() over the run. runs must be
    // at least 1, or there is no sample to return.
    Sample measure(int runs, int op, quint64 requests, const std::function<quint64()> &bytes_out,
                   const std::function<void()> &start)
    {
        QVector<Sample> samples;
        for (int i = 0; i < runs; ++i) {
            const quint64 before = bytes_out();
            QElapsedTimer t;
            t.start();
            run(op, start);
            samples.append({t.nsecsElapsed() / 1e9, requests, bytes_out() - before});
        }
        std::sort(samples.begin(), samples.end(), [](const Sample &a, const Sample &b) { return a.seconds < b.seconds; });
        // For an even count this is the upper of the two middle runs: with 4 samples, index 2, the
        // third fastest.
        return samples[samples.size() / 2];
    }
    Sample group10(int runs, quint64 requests, const std::function<quint64()> &bytes_out)
    {
        engine->current_state_group = 10;
        const Sample s = measure(runs, usb_handler::OP_STATE, requests, bytes_out, [&] {
            engine->on_start_update_state();
            engine->on_regular_timer();
        });
        // Stopped once, after the last run; the runs themselves start the update again without a
        // stop in between.
        engine->on_stop_update_state();
        return s;
    }
};

// pexo-tool device info against a silent tracker behind pexo-sim's relay: its
// CPU time and how long it took, or a reason it could not run.
QString tool_against_silent_tracker()
{
    // The programs are looked for beside the bench's own directory: from build/bench this gives
    // build/sim/relay/pexo-sim and build/tool/pexo-tool.
    const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    const QString sim_path = QDir(bin).filePath(QStringLiteral("sim/relay/pexo-sim"));
    const QString tool_path = QDir(bin).filePath(QStringLiteral("tool/pexo-tool"));
    QProcess sim;
    // Port 0 lets the system pick a free port, so the real number has to be read from what the
    // simulator prints.
    sim.start(sim_path, {QStringLiteral("--relay"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--type"),
                         QStringLiteral("36"), QStringLiteral("--fault"), QStringLiteral("silence"),
                         QStringLiteral("--ping-interval"), QStringLiteral("0")});
    QString banner;
    const QRegularExpression server(QStringLiteral("relay server on [^:]+:(\\d+)"));
    const QRegularExpression tracker(QStringLiteral("tracker (\\d+) type"));
    QRegularExpressionMatch s, t;
    const QDeadlineTimer up(10000);
    for (;;) {
        s = server.match(banner);
        t = tracker.match(banner);
        // Both lines may come in pieces, so the whole text gathered so far is matched again after
        // each read. The wait is kept at 1 ms or more, since a negative one would mean no limit. A
        // simulator that fails to start or exits also ends the loop here.
        if ((s.hasMatch() && t.hasMatch()) || up.hasExpired()
            || !sim.waitForReadyRead(int(qMax<qint64>(1, up.remainingTime()))))
            break;
        banner += QString::fromLocal8Bit(sim.readAllStandardOutput());
    }
    if (!s.hasMatch() || !t.hasMatch()) {
        sim.kill();
        sim.waitForFinished();
        return QStringLiteral("not run: pexo-sim did not start (%1)").arg(sim_path);
    }
    // The simulator is a child too, but it is still running at both readings, so its CPU time is
    // in neither and the difference is the tool's alone.
    const double before = cpu_seconds(true);
    QElapsedTimer wall;
    wall.start();
    QProcess tool;
    tool.start(tool_path, {QStringLiteral("device"), QStringLiteral("--relay"),
                           QStringLiteral("127.0.0.1:") + s.captured(1), QStringLiteral("--device"), t.captured(1),
                           QStringLiteral("info")});
    const bool ended = tool.waitForFinished(120000);
    // Taken before a tool that overran is killed, so the clean-up is not counted.
    const double seconds = wall.nsecsElapsed() / 1e9;
    if (!ended)
        tool.kill();
    // A killed tool must be waited for before the next reading, or its CPU time would be missing
    // from the children's total. For one that has already ended this returns at once.
    tool.waitForFinished();
    const double cpu = cpu_seconds(true) - before;
    // Only after the second reading: a simulator that had ended earlier would have its CPU time
    // counted as the tool's.
    sim.terminate();
    if (!sim.waitForFinished(5000)) {
        sim.kill();
        sim.waitForFinished();
    }
    if (before < 0)
        return QStringLiteral("not measured on this system");
    return QStringLiteral("%1 ms CPU in %2 s (exit %3)")
        .arg(cpu * 1000, 0, 'f', 1)
        .arg(seconds, 0, 'f', 1)
        .arg(tool.exitCode());
}

// The floor under any configurator: the same requests written by a bare
// request/reply loop (one poll and one read per wake-up, no Qt) straight to the
// simulated tracker's pty. What the engine adds is its figure minus this one.
Sample bare_loop(int runs, const QString &path, const QByteArray &pin, const QList<QByteArray> &requests)
{
    QVector<Sample> samples;
#ifdef Q_OS_UNIX
    // Non-blocking, so that poll() does all the waiting and its time-out holds; O_NOCTTY keeps the
    // pty from becoming the controlling terminal.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {0, 0, 0};
    // Raw mode, because the terminal's line handling would otherwise echo bytes, translate some of
    // them and hold input back until a line end.
    struct termios raw;
    if (::tcgetattr(fd, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(fd, TCSANOW, &raw);
    }
    // The PIN first, as a session starts: the tracker answers reads only then.
    auto exchange = [fd](const QByteArray &request) {
        QByteArray reply;
        if (::write(fd, request.constData(), size_t(request.size())) != request.size())
            return reply;
        // The size is not known until enough of the packet is in, so a result of zero or less
        // means read on. After that the loop runs until the announced number of bytes has arrived.
        while (announced_packet_size(reply) <= 0 || reply.size() < announced_packet_size(reply)) {
            struct pollfd p{fd, POLLIN, 0};
            // The second is allowed for each silence, not for the whole reply. When it runs out,
            // whatever has arrived is returned, possibly nothing.
            if (::poll(&p, 1, 1000) <= 0)
                break;
            char buf[512];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            reply.append(buf, int(n));
        }
        return reply;
    };
    exchange(pin);
    for (int r = 0; r < runs; ++r) {
        Sample s{0, 0, 0};
        QElapsedTimer t;
        t.start();
        for (const QByteArray &request : requests) {
            s.request_bytes += quint64(request.size());
            // Counts the bytes really received, so an incomplete reply adds only its part.
            s.reply_bytes += quint64(exchange(request).size());
        }
        s.seconds = t.nsecsElapsed() / 1e9;
        samples.append(s);
    }
    ::close(fd);
#else
    Q_UNUSED(runs);
    Q_UNUSED(path);
    Q_UNUSED(pin);
    Q_UNUSED(requests);
    // One zero sample, so that the median below has an element to return.
    samples.append({0, 0, 0});
#endif
    std::sort(samples.begin(), samples.end(), [](const Sample &a, const Sample &b) { return a.seconds < b.seconds; });
    return samples[samples.size() / 2];
}

} // namespace

// The order matters: the bare loop has the pty before the engine opens it, and the silent run
// comes last on this tracker because its silence is not lifted again.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Debug output is off so that the cost of logging does not enter the timings.
    QLoggingCategory::setFilterRules(QStringLiteral("pexo.*.debug=false"));
    // Five runs by default; zero, a negative number or text that is no number gives one.
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    QTextStream out(stdout);

    SimHost host;
    SimTracker *tracker = host.add_tracker(36, "356938035643809");
    const QString path = host.start_pty();
    auto pace = [&](bool on) {
        // Each call replaces the tracker's whole set of faults, so pace(false) clears everything,
        // not just the pacing.
        host.run([&] {
            SimFaults f;
            if (on)
                f.set(SimFault::Pacing);
            tracker->set_faults(f);
        });
    };
    // What the simulator has written to the pty is the reply direction only; requests are counted
    // separately.
    const auto pty_bytes = [&] { return host.pty()->bytes_written(); };

    int first = 0, last = 0;
    state_group_range(10, &first, &last);
    QList<QByteArray> bare_requests;
    // Both ends of the range belong to the group, hence <= here and the + 1 in group_reads.
    for (int i = first; i <= last; ++i) {
        if (param_table()[i].id != kParamProtoVer)
            bare_requests << read_request(quint32(i), param_table()[i].id, 0);
    }
    // Before the engine has the line: two readers of one pty would share its bytes.
    pace(true);
    const Sample group_bare = bare_loop(runs, path, pin_packet(QString::fromLatin1(tracker->pin())), bare_requests);
    pace(false);

    Rig usb;
    usb.engine->link()->setSerialPortSource(tracker_port_source(path));
    usb.start();
    if (!usb.connect_to(TDeviceToConnect())) {
        QTextStream(stderr) << "cannot connect to the simulated tracker\n";
        return 1;
    }

    const int group_reads = last - first + 1;
    const quint64 group_requests = quint64(group_reads) * quint64(read_request(0, 0, 0).size());
    const QByteArray base = usb.data.build_settings_blob().mid(24);
    // The division rounds up, and one request is added to the pieces: with a piece size of 100,
    // 250 bytes would give 1 + (250 + 99) / 100 = 4.
    const int pieces = 1 + (base.size() + kDownloadPieceSize - 1) / kDownloadPieceSize;
    const quint64 download_requests = quint64(pieces) * quint64(get_file_packet("BASE", 0, 0).size());
    auto download = [&] { return usb.measure(runs, usb_handler::OP_SETTINGS_DOWNLOAD, download_requests, pty_bytes,
                                             [&] { usb.engine->on_download_settings(); }); };

    pace(false);
    const Sample group_fast = usb.group10(runs, group_requests, pty_bytes);
    const Sample download_fast = download();
    pace(true);
    const Sample group_paced = usb.group10(runs, group_requests, pty_bytes);
    const Sample download_paced = download();
    pace(false);

    out << "median of " << runs << " runs; wire time = every byte both ways at 921600 baud, 10 bits a byte\n";
    out << QStringLiteral("%1 %2 %3 %4 %5\n").arg("operation", -28).arg("bytes", 8).arg("wire ms", 9).arg("ours ms", 9).arg("ratio", 7);
    for (const auto &row : {qMakePair(QStringLiteral("group 10 (75), instant peer"), group_fast),
                            qMakePair(QStringLiteral("group 10 (75), paced peer"), group_paced),
                            qMakePair(QStringLiteral("group 10, paced, bare loop"), group_bare),
                            qMakePair(QStringLiteral("download, instant peer"), download_fast),
                            qMakePair(QStringLiteral("download, paced peer"), download_paced)}) {
        const quint64 bytes = row.second.request_bytes + row.second.reply_bytes;
        // The least time a real line would need. A ratio of 1.00 means nothing was lost beside the
        // wire; the instant peer may come out below it, as a pty does not hold bytes to a baud
        // rate.
        const double wire = bytes * kBitsPerByte / kBaud;
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(row.first, -28)
                   .arg(bytes, 8)
                   .arg(wire * 1000, 9, 'f', 1)
                   .arg(row.second.seconds * 1000, 9, 'f', 1)
                   .arg(row.second.seconds / wire, 7, 'f', 2);
    }
    out.flush();

    // The relay path: the same group from a tracker behind the relay on loopback TCP.
    {
        SimHost relay_host;
        relay_host.add_tracker(36, "356938035643810");
        const quint16 port = relay_host.start_relay();
        Rig relay;
        relay.start();
        TServerAddress addr;
        addr.address = QStringLiteral("127.0.0.1");
        addr.port = port;
        // Queued, so the address is taken over in the engine's own thread; the device list awaited
        // below is the sign that the relay has answered.
        QMetaObject::invokeMethod(relay.engine, "update_server_param", Qt::QueuedConnection, Q_ARG(TServerAddress, addr));
        TDeviceToConnect target;
        target.via_relay = 1;
        if (wait_for([&] { return relay.got_list; }, 20000) && !relay.list.isEmpty()) {
            target.device = relay.list.first();
            if (relay.connect_to(target)) {
                // No bytes are counted on this path, as only the time is printed. Divided by the
                // reads, 150 ms for 75 would show as 2 ms an exchange.
                const Sample g = relay.group10(runs, group_requests, [] { return quint64(0); });
                out << QStringLiteral("relay, group 10 over loopback TCP: %1 ms, %2 ms an exchange\n")
                           .arg(g.seconds * 1000, 0, 'f', 1)
                           .arg(g.seconds * 1000 / group_reads, 0, 'f', 3);
            } else {
                out << "relay: cannot connect\n";
            }
            relay.engine->stop_connection();
            // Starts nothing: it only serves events for up to 200 ms so that the end of the
            // connection can arrive before the rig is taken down. Running out of time here is no
            // error.
            relay.run(usb_handler::OP_CONNECT, [] {}, 200);
        } else {
            out << "relay: no device list\n";
        }
    }
    out.flush();

    // A silent tracker: one group read waits out its reply time-out.
    {
        host.run([&] {
            SimFaults f;
            f.set(SimFault::Silence);
            tracker->set_faults(f);
        });
        const double engine_before = engine_thread_cpu(usb.engine);
        const double ui_before = cpu_seconds(false);
        QElapsedTimer wall;
        wall.start();
        usb.engine->current_state_group = 10;
        // The limit is 10000 + 20000 = 30000 ms, to leave room for the engine to end the operation
        // by itself.
        usb.run(usb_handler::OP_STATE, [&] {
            usb.engine->on_start_update_state();
            usb.engine->on_regular_timer();
        }, kSilentMs + 20000);
        usb.engine->on_stop_update_state();
        const double seconds = wall.nsecsElapsed() / 1e9;
        const double ui = cpu_seconds(false) - ui_before;
        const double engine = engine_thread_cpu(usb.engine) - engine_before;
        // One check is enough for both threads, since the two figures come from the same
        // cpu_seconds().
        if (engine_before < 0)
            out << "silent tracker: CPU time not measured on this system\n";
        else
            out << QStringLiteral("silent tracker, engine: %1 ms CPU in its thread, %2 ms in the interface thread, in %3 s\n")
                       .arg(engine * 1000, 0, 'f', 1)
                       .arg(ui * 1000, 0, 'f', 1)
                       .arg(seconds, 0, 'f', 1);
    }
    // Starts a simulator process of its own, so the faults set on the tracker above have no effect
    // on it.
    out << "silent tracker, pexo-tool device info: " << tool_against_silent_tracker() << "\n";
    return 0;
}
