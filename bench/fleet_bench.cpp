// fleet_bench [trackers] [latency_ms]: pexo-tool fleet backup against pexo-sim's
// fleet (200 trackers, 100 ms each way, unless given), at --parallel 1, 8, 32
// and 128. For each it prints the trackers a minute and their ratio to
// --parallel 1, the tool's peak private memory (Private_Clean + Private_Dirty
// of /proc/PID/smaps_rollup, sampled every 100 ms) and what it adds a
// connection over the serial run, and the processor time it took as a share
// of one core over the run's length.
//
// The serial run backs up the first 10 trackers only (at 100 ms it takes some
// 8 s a tracker); the rate is a rate, so that it compares all the same.
//
// Run from the build folder, with pexo-tool and pexo-sim built:
//   build/bench/fleet_bench
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

QString program(const char *env, const QString &fallback)
{
    const QByteArray v = qgetenv(env);
    return v.isEmpty() ? fallback : QString::fromLocal8Bit(v);
}

// Private memory of a process in KiB, 0 once it is gone.
long private_kib(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    long kib = 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
            kib += line.mid(14).trimmed().split(' ').first().toLong();
    return kib;
}

// User and system time of a process in seconds.
double cpu_seconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

struct Result {
    int trackers = 0;
    int done = 0;
    double seconds = 0;
    long peak_kib = 0;
    double cpu_s = 0;
};

Result run_fleet(const QString &tool, quint16 port, int parallel, int count, const QString &dir)
{
    const QString list = QDir(dir).filePath(QStringLiteral("trackers-%1.txt").arg(parallel));
    {
        QFile f(list);
        f.open(QIODevice::WriteOnly);
        for (int i = 1; i <= count; ++i)
            f.write("869312" + QByteArray::number(i).rightJustified(9, '0') + "\n");
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    p.start(tool, {"fleet", "--lang", "en", "--relay", QStringLiteral("127.0.0.1:%1").arg(port), "--devices", list,
                   "--parallel", QString::number(parallel), "--journal",
                   QDir(dir).filePath(QStringLiteral("journal-%1.sqlite").arg(parallel)), "backup",
                   QDir(dir).filePath(QStringLiteral("backups-%1").arg(parallel))});
    p.waitForStarted();
    Result r;
    r.trackers = count;
    const qint64 pid = p.processId();
    while (!p.waitForFinished(100)) {
        r.peak_kib = qMax(r.peak_kib, private_kib(pid));
        const double cpu = cpu_seconds(pid);
        if (cpu >= 0)
            r.cpu_s = cpu;
    }
    r.seconds = clock.elapsed() / 1000.0;
    r.done = QString::fromUtf8(p.readAllStandardOutput()).count(QStringLiteral("\tdone\t"));
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int trackers = argc > 1 ? atoi(argv[1]) : 200;
    const int latency = argc > 2 ? atoi(argv[2]) : 100;
    const QString here = QCoreApplication::applicationDirPath();
    const QString tool = program("PEXO_TOOL", here + QStringLiteral("/../tool/pexo-tool"));
    const QString sim_program = program("PEXO_SIM", here + QStringLiteral("/../sim/relay/pexo-sim"));
    QTemporaryDir dir;

    QProcess sim;
    sim.start(sim_program, {"--relay", "127.0.0.1:0", "--trackers", QString::number(trackers), "--latency",
                            QString::number(latency)});
    QString banner;
    while (!banner.contains(QStringLiteral("running")) && sim.waitForReadyRead(10000))
        banner += QString::fromUtf8(sim.readAllStandardOutput());
    const quint16 port = quint16(QRegularExpression(QStringLiteral("relay server on [0-9.]+:(\\d+)"))
                                     .match(banner).captured(1).toUInt());
    if (!port) {
        std::fprintf(stderr, "fleet_bench: pexo-sim did not start (%s)\n", qPrintable(sim_program));
        return 1;
    }
    std::printf("fleet backup, %d simulated trackers, %d ms each way\n", trackers, latency);
    std::printf("%9s %9s %8s %8s %12s %8s %12s %10s\n", "parallel", "trackers", "done", "seconds", "per minute",
                "ratio", "private MiB", "CPU cores");
    double serial_rate = 0;
    long serial_kib = 0;
    for (int parallel : {1, 8, 32, 128}) {
        const int count = parallel == 1 ? qMin(10, trackers) : trackers;
        const Result r = run_fleet(tool, port, parallel, count, dir.path());
        const double rate = r.done * 60.0 / r.seconds;
        if (parallel == 1) {
            serial_rate = rate;
            serial_kib = r.peak_kib;
        }
        std::printf("%9d %9d %8d %8.1f %12.1f %8.1f %12.1f %10.3f", parallel, r.trackers, r.done, r.seconds, rate,
                    serial_rate > 0 ? rate / serial_rate : 0.0, r.peak_kib / 1024.0, r.cpu_s / r.seconds);
        if (parallel > 1)
            std::printf("   %.0f KiB a connection", double(r.peak_kib - serial_kib) / (parallel - 1));
        std::printf("\n");
        std::fflush(stdout);
    }
    sim.terminate();
    sim.waitForFinished(5000);
    return 0;
}
