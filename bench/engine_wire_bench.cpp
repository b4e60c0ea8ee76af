// How close the engine comes to the wire: state group 10 (75 parameters) and a
// settings download from a simulated tracker on a pty that paces its replies at
// 921600 baud, each timed against the wire time of every byte both ways.
//   build/bench/engine_wire_bench [runs]
#include "device_data.h"
#include "device_requests.h"
#include "engine_thread.h"
#include "param_dictionary.h"
#include "usb_handler.h"

#include "../tests/link/sim_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTest>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr double kBitsPerByte = 10;  // start bit, 8 data bits, stop bit
constexpr double kBaud = 921600;

struct Sample {
    double seconds;
    quint64 request_bytes;
    quint64 reply_bytes;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("pexo.*.debug=false"));
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;

    SimHost host;
    SimTracker *tracker = host.add_tracker(36, "356938035643809");
    const QString path = host.start_pty();
    host.run([&] {
        SimFaults f;
        f.set(SimFault::Pacing);
        tracker->set_faults(f);
    });

    DeviceData data;
    auto *engine = new usb_handler(&data);
    engine->link()->setSerialPortSource(tracker_port_source(path));
    QMap<int, int> ended;
    QObject context;
    QObject::connect(engine, &usb_handler::operation_done, &context, [&](int op, int) { ++ended[op]; });
    EngineThread thread(engine);

    auto run = [&](int op, const std::function<void()> &start) {
        const int before = ended[op];
        start();
        return QTest::qWaitFor([&] { return ended[op] > before; }, 120000);
    };
    if (!run(usb_handler::OP_CONNECT, [&] { engine->start_connection(TDeviceToConnect()); }) || !engine->is_connected()) {
        QTextStream(stderr) << "cannot connect to the simulated tracker\n";
        return 1;
    }
    data.apply_device_type(data.device_type());

    int first = 0, last = 0;
    state_group_range(10, &first, &last);
    const quint64 group_requests = quint64(last - first + 1) * quint64(read_request(0, 0, 0).size());
    const QByteArray base = data.build_settings_blob().mid(24);
    const int pieces = 1 + (base.size() + kDownloadPieceSize - 1) / kDownloadPieceSize;
    const quint64 download_requests = quint64(pieces) * quint64(get_file_packet("BASE", 0, 0).size());

    auto measure = [&](int op, quint64 requests, const std::function<void()> &start) {
        QVector<Sample> samples;
        for (int i = 0; i < runs; ++i) {
            const quint64 before = host.pty()->bytes_written();
            QElapsedTimer t;
            t.start();
            run(op, start);
            samples.append({t.nsecsElapsed() / 1e9, requests, host.pty()->bytes_written() - before});
        }
        std::sort(samples.begin(), samples.end(), [](const Sample &a, const Sample &b) { return a.seconds < b.seconds; });
        return samples[samples.size() / 2];
    };
    engine->current_state_group = 10;
    const Sample group = measure(usb_handler::OP_STATE, group_requests, [&] {
        engine->on_start_update_state();
        engine->on_regular_timer();
    });
    engine->on_stop_update_state();
    const Sample download = measure(usb_handler::OP_SETTINGS_DOWNLOAD, download_requests,
                                    [&] { engine->on_download_settings(); });
    // The same without pacing: what the software costs when the line is instant.
    host.run([&] { tracker->set_faults(SimFaults()); });
    const Sample group_fast = measure(usb_handler::OP_STATE, group_requests, [&] {
        engine->on_start_update_state();
        engine->on_regular_timer();
    });
    engine->on_stop_update_state();
    const Sample download_fast = measure(usb_handler::OP_SETTINGS_DOWNLOAD, download_requests,
                                         [&] { engine->on_download_settings(); });

    QTextStream out(stdout);
    out << "median of " << runs << " runs; wire time = every byte both ways at 921600 baud, 10 bits a byte\n";
    out << QStringLiteral("%1 %2 %3 %4 %5\n").arg("operation", -24).arg("bytes", 8).arg("wire ms", 9).arg("ours ms", 9).arg("ratio", 7);
    for (const auto &row : {qMakePair(QStringLiteral("state group 10 (75)"), group),
                            qMakePair(QStringLiteral("settings download"), download),
                            qMakePair(QStringLiteral("group 10, no pacing"), group_fast),
                            qMakePair(QStringLiteral("download, no pacing"), download_fast)}) {
        const quint64 bytes = row.second.request_bytes + row.second.reply_bytes;
        const double wire = bytes * kBitsPerByte / kBaud;
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(row.first, -24)
                   .arg(bytes, 8)
                   .arg(wire * 1000, 9, 'f', 1)
                   .arg(row.second.seconds * 1000, 9, 'f', 1)
                   .arg(row.second.seconds / wire, 7, 'f', 2);
    }
    engine->stop_connection();
    return 0;
}
