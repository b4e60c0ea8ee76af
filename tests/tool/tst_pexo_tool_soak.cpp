// Every misbehaviour of the simulated trackers and relay server against every
// operation of pexo-tool, each pair with its own pexo-sim, both as separate
// processes. A run either delivers exactly what a well-behaved tracker
// delivers and exits 0, or exits non-zero saying why, and never leaves a file
// that is not the whole of what it should hold. The outcomes are written as a
// table (test output and soak_table.txt beside the test).
#include "run_tool.h"
#include "settings_files.h"
#include "stop_process.h"
#include "test_programs.h"

#include "settings_signature.h"
#include "sim_faults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>

namespace {

// Long enough for the engine's own waits to end a run (ten seconds for a
// missing reply); a run still going then has hung.
constexpr int kRunDeadlineMs = 45000;
constexpr int kSimStartMs = 15000;
constexpr int kParallel = 12;  // most of a run is waiting

// Faults that leave the tool waiting out a time-out start first, so that the
// short runs fill the gaps around them.
bool slow(const QString &fault)
{
    return fault.endsWith(QLatin1String("silence")) || fault.endsWith(QLatin1String("delay"))
           || fault == QLatin1String("relay:wrong-crc");
}

struct Operation {
    const char *name;
    QStringList action;  // after "device --relay H:P --device ID"; empty for devices
    enum Delivers { Stdout, StateLines, File, SimSettings, SimFirmware } delivers;
};

const QList<Operation> &operations()
{
    static const QList<Operation> ops = {
        {"devices", {}, Operation::Stdout},
        {"info", {"info"}, Operation::Stdout},
        {"state 3", {"state", "3"}, Operation::StateLines},
        {"settings-download", {"settings-download", "@out"}, Operation::File},
        {"settings-upload", {"settings-upload", "@psf"}, Operation::SimSettings},
        {"log", {"log", "@out"}, Operation::File},
        {"firmware", {"firmware", "@pbf"}, Operation::SimFirmware},
    };
    return ops;
}

// "" for none, else "tracker:NAME" or "relay:NAME".
QStringList faults()
{
    QStringList all{QString()};
    for (const QString &n : sim_fault_names())
        all << QStringLiteral("tracker:") + n;
    for (const QString &n : sim_relay_fault_names())
        all << QStringLiteral("relay:") + n;
    return all;
}

// Over USB the tracker is pexo-sim's pty, and Windows has no pseudo-terminals:
// there the relay's half of the matrix only.
#ifdef Q_OS_WIN
const std::initializer_list<bool> kOverUsb = {false};
#else
const std::initializer_list<bool> kOverUsb = {false, true};
#endif

struct Result {
    bool finished = false;
    bool hung = false;
    int status = -1;     // exit code; -2 crashed
    qint64 ms = 0;
    QString out, err, sim_out;
    QByteArray file;     // the output file, if there is one
    bool file_exists = false;
    QStringList stray;   // files left beside it
    QString sim_problem;
};

struct Case {
    bool usb;       // the tracker on a pty named with --port; else through the relay
    QString fault;
    int op;
    QString dir;
    Result r;
};

// Runs cases a few at a time: each starts its own pexo-sim, waits for its
// banner, runs pexo-tool against it with a deadline and stops the simulator.
class Runner : public QObject
{
public:
    Runner(QList<Case> *cases, const QString &psf, const QString &pbf) : cases_(cases), psf_(psf), pbf_(pbf)
    {
        for (int i = 0; i < cases->size(); ++i)
            order_.append(i);
        std::stable_sort(order_.begin(), order_.end(),
                         [cases](int a, int b) { return slow(cases->at(a).fault) && !slow(cases->at(b).fault); });
    }

    void run_all()
    {
        QEventLoop loop;
        done_ = [&] { loop.quit(); };
        for (int i = 0; i < kParallel; ++i)
            start_next();
        if (running_ > 0)
            loop.exec();
    }

private:
    // One case under way: done once both processes have ended.
    struct Live {
        Case *c = nullptr;
        QProcess *sim = nullptr;
        QProcess *tool = nullptr;
        QString banner;
        bool tool_started = false;
        int pending = 1;
    };

    void finish_one(Live *live)
    {
        if (--live->pending > 0)
            return;
        live->sim->deleteLater();
        if (live->tool)
            live->tool->deleteLater();
        delete live;
        --running_;
        start_next();
    }

    void start_next()
    {
        if (next_ >= cases_->size()) {
            if (running_ == 0 && done_)
                done_();
            return;
        }
        auto *live = new Live;
        live->c = &(*cases_)[order_.at(next_++)];
        ++running_;
        QDir().mkpath(live->c->dir);
        live->sim = new QProcess(this);
        QStringList args{"--relay", "127.0.0.1:0", "--type", "36", "--ping-interval", "300"};
        if (live->c->usb)
            args << "--pty";
        const QString &fault = live->c->fault;
        if (fault.startsWith(QLatin1String("tracker:")))
            args << "--fault" << fault.mid(8);
        else if (fault.startsWith(QLatin1String("relay:")))
            args << "--relay-fault" << fault.mid(6);
        auto *sim_deadline = new QTimer(live->sim);
        sim_deadline->setSingleShot(true);
        connect(sim_deadline, &QTimer::timeout, this, [live] {
            live->c->r.sim_problem = QStringLiteral("pexo-sim did not start");
            live->sim->kill();
        });
        connect(live->sim, &QProcess::readyReadStandardOutput, this, [this, live, sim_deadline] {
            live->banner += QString::fromUtf8(live->sim->readAllStandardOutput());
            if (live->tool_started || !live->c->r.sim_problem.isEmpty()
                || !live->banner.contains(QLatin1String("running")))
                return;
            sim_deadline->stop();
            const QRegularExpressionMatch p = QRegularExpression(QStringLiteral(":(\\d+)\\n")).match(live->banner);
            const QRegularExpressionMatch i =
                QRegularExpression(QStringLiteral("tracker (\\d+) type 36")).match(live->banner);
            const QRegularExpressionMatch t =
                QRegularExpression(QStringLiteral("pty tracker type 36 on (\\S+)")).match(live->banner);
            if (!p.hasMatch() || !i.hasMatch() || (live->c->usb && !t.hasMatch())) {
                live->c->r.sim_problem = QStringLiteral("pexo-sim banner without port or tracker");
                live->sim->kill();
                return;
            }
            start_tool(live, p.captured(1), live->c->usb ? t.captured(1) : i.captured(1));
        });
        connect(live->sim, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, [this, live] {
            live->banner += QString::fromUtf8(live->sim->readAllStandardOutput());
            live->c->r.sim_out = live->banner;
            finish_one(live);
        });
        start_stoppable(*live->sim, pexo_sim_program(), args);
        sim_deadline->start(kSimStartMs);
    }

    // The relay's port and the tracker's identifier, or for USB the pty's path.
    void start_tool(Live *live, const QString &port, const QString &id)
    {
        Case *c = live->c;
        const Operation &op = operations().at(c->op);
        const QString server = QStringLiteral("127.0.0.1:") + port;
        const QString out_file = QDir(c->dir).filePath(QStringLiteral("delivered"));
        QStringList args;
        if (op.action.isEmpty()) {
            args << "devices" << "--relay" << server;
        } else {
            if (c->usb)
                args << "device" << "--port" << id;
            else
                args << "device" << "--relay" << server << "--device" << id;
            for (const QString &a : op.action)
                args << (a == QLatin1String("@out") ? out_file
                         : a == QLatin1String("@psf") ? psf_
                         : a == QLatin1String("@pbf") ? pbf_ : a);
        }
        live->tool_started = true;
        ++live->pending;
        live->tool = new QProcess(this);
        auto clock = std::make_shared<QElapsedTimer>();
        auto *deadline = new QTimer(live->tool);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [live] {
            live->c->r.hung = true;
            live->tool->kill();
        });
        connect(live->tool, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
                [this, live, clock, deadline, out_file](int code, QProcess::ExitStatus how) {
            Result &r = live->c->r;
            r.ms = clock->elapsed();
            deadline->stop();
            r.finished = !r.hung;
            r.status = how == QProcess::NormalExit ? code : -2;
            r.out = QString::fromUtf8(live->tool->readAllStandardOutput());
            r.err = QString::fromUtf8(live->tool->readAllStandardError());
            show_sanitizer_report(r.err);
            QFile f(out_file);
            r.file_exists = f.exists();
            if (f.open(QIODevice::ReadOnly))
                r.file = f.readAll();
            r.stray = QDir(live->c->dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
            r.stray.removeAll(QStringLiteral("delivered"));
            // The simulator reports what it accepted as it stops.
            if (live->sim->state() != QProcess::NotRunning) {
                if (ask_to_stop(*live->sim))
                    QTimer::singleShot(5000, live->sim, [sim = live->sim] { sim->kill(); });
                else
                    live->sim->kill();
            }
            finish_one(live);
        });
        clock->start();
        live->tool->start(pexo_tool_program(), args);
        deadline->start(kRunDeadlineMs);
    }

    QList<Case> *cases_;
    QVector<int> order_;  // the order the cases start in
    QString psf_, pbf_;
    int next_ = 0;
    int running_ = 0;
    std::function<void()> done_;
};

// What a run delivered, in a form to compare with the well-behaved run.
QByteArray delivered(const Operation &op, const Result &r)
{
    switch (op.delivers) {
    case Operation::Stdout:
        return r.out.toUtf8();
    case Operation::StateLines: {
        // Live values move between runs: the names, and that every value came.
        QStringList lines;
        for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << (line.endsWith(QLatin1String(" = ---")) ? line : line.section(QLatin1String(" = "), 0, 0));
        return lines.join(QLatin1Char('\n')).toUtf8();
    }
    case Operation::File:
        return r.file;
    case Operation::SimSettings:
    case Operation::SimFirmware: {
        const QString what = op.delivers == Operation::SimSettings ? QStringLiteral("settings applied")
                                                                   : QStringLiteral("firmware accepted");
        QStringList lines;
        for (const QString &line : r.sim_out.split(QLatin1Char('\n')))
            if (line.contains(what))
                lines << line;
        return lines.join(QLatin1Char('\n')).toUtf8();
    }
    }
    return QByteArray();
}

// The tool's own reason on standard error (its lines start with its name).
QString reason(const QString &err)
{
    const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = lines.size() - 1; i >= 0; --i)
        if (lines[i].startsWith(QLatin1String("pexo-tool")))
            return lines[i];
    return QString();
}

// Empty when the run behaved; otherwise what was wrong.
QString judge(const Operation &op, const Result &r, const QByteArray &reference, QString *outcome)
{
    if (!r.sim_problem.isEmpty())
        return *outcome = r.sim_problem;
    if (r.hung)
        return *outcome = QStringLiteral("HUNG: killed after %1 s").arg(kRunDeadlineMs / 1000);
    if (!r.finished)
        return *outcome = QStringLiteral("never ran");
    if (r.status == -2)
        return *outcome = QStringLiteral("CRASHED: %1").arg(r.err.right(200));
    if (!r.stray.isEmpty())
        return *outcome = QStringLiteral("LEFT FILES: %1").arg(r.stray.join(QLatin1Char(' ')));
    const bool file_op = op.delivers == Operation::File;
    if (file_op && r.file_exists && r.file != reference)
        return *outcome = QStringLiteral("HALF-WRITTEN FILE: %1 bytes, %2 expected").arg(r.file.size())
                              .arg(reference.size());
    if (r.status == 0) {
        if (delivered(op, r) != reference)
            return *outcome = QStringLiteral("FALSE SUCCESS: delivered differs from a well-behaved tracker's");
        *outcome = QStringLiteral("delivered in full");
        return QString();
    }
    const QString why = reason(r.err);
    if (why.isEmpty())
        return *outcome = QStringLiteral("NO REASON GIVEN: %1").arg(r.err.right(200).simplified());
    *outcome = why.mid(why.indexOf(QLatin1Char(':')) + 2);
    return QString();
}

} // namespace

class TestPexoToolSoak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void every_fault_against_every_operation_data();
    void every_fault_against_every_operation();

private:
    QTemporaryDir dir_;
    QList<Case> cases_;
    static int key(const Case &c) { return c.op * 2 + (c.usb ? 1 : 0); }
    QMap<int, QByteArray> reference_;  // by operation and line
    QStringList rows_;                 // by case
    QStringList table_;
};

void TestPexoToolSoak::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The uploads' backups go to the user's data directory: here, one of ours.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("data"))));
    // Inputs: a settings file that differs from the tracker's own settings, and
    // a firmware image signed as the tracker checks it.
    const QString psf = dir_.filePath(QStringLiteral("zeroed.psf"));
    const Run made = tool({"psf", "new", "--type", "36", psf});
    QVERIFY2(made.status == 0, qPrintable(made.err));
    {
        const QByteArray whole = with_pin(read_all(psf));
        QFile f(psf);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(whole) == whole.size());
    }
    QByteArray body;
    for (int i = 0; i < 3000; ++i)
        body.append(char((i * 7 + i / 13) & 0xFF));
    const QString pbf = dir_.filePath(QStringLiteral("firmware.pbf"));
    QFile fw(pbf);
    QVERIFY(fw.open(QIODevice::WriteOnly));
    fw.write(settings_signature(body) + body);
    fw.close();

    // The well-behaved runs first, then every fault with every operation, over
    // the relay and over USB (where only the tracker's faults reach).
    QList<Case> refs;
    for (const bool usb : kOverUsb)
        for (int op = 0; op < operations().size(); ++op)
            if (!usb || !operations().at(op).action.isEmpty())
                refs.append(Case{usb, QString(), op, dir_.filePath(QStringLiteral("reference-%1-%2").arg(usb).arg(op)),
                                 Result()});
    {
        Runner runner(&refs, psf, pbf);
        runner.run_all();
    }
    for (const Case &c : qAsConst(refs)) {
        const Operation &op = operations().at(c.op);
        QVERIFY2(c.r.status == 0, qPrintable(QStringLiteral("%1 without faults: %2 %3 %4")
                                                 .arg(op.name).arg(c.r.status).arg(c.r.err, c.r.sim_problem)));
        reference_[key(c)] = delivered(op, c.r);
        QVERIFY2(!reference_[key(c)].isEmpty(), op.name);
    }

    int n = 0;
    for (const bool usb : kOverUsb) {
        for (const QString &fault : faults()) {
            if (usb && fault.startsWith(QLatin1String("relay:")))
                continue;
            for (int op = 0; op < operations().size(); ++op) {
                if (usb && operations().at(op).action.isEmpty())
                    continue;
                const QString row = QStringLiteral("%1 %2 / %3")
                                        .arg(usb ? QStringLiteral("usb") : QStringLiteral("relay"),
                                             fault.isEmpty() ? QStringLiteral("none") : fault,
                                             QLatin1String(operations().at(op).name));
                rows_ << row;
                cases_.append(Case{usb, fault, op, dir_.filePath(QStringLiteral("case-%1").arg(n++)), Result()});
            }
        }
    }
    Runner runner(&cases_, psf, pbf);
    runner.run_all();

    table_ << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6")
                  .arg(QStringLiteral("line"), -5).arg(QStringLiteral("fault"), -27).arg(QStringLiteral("operation"), -17)
                  .arg(QStringLiteral("exit"), 4).arg(QStringLiteral("time s"), 6).arg(QStringLiteral("outcome"));
    for (const Case &c : qAsConst(cases_)) {
        QString outcome;
        judge(operations().at(c.op), c.r, reference_.value(key(c)), &outcome);
        table_ << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6")
                      .arg(c.usb ? QStringLiteral("usb") : QStringLiteral("relay"), -5)
                      .arg(c.fault.isEmpty() ? QStringLiteral("none") : c.fault, -27)
                      .arg(QLatin1String(operations().at(c.op).name), -17)
                      .arg(c.r.hung ? QStringLiteral("-") : QString::number(c.r.status), 4)
                      .arg(double(c.r.ms) / 1000.0, 6, 'f', 1)
                      .arg(outcome);
    }
    for (const QString &line : qAsConst(table_))
        qInfo().noquote() << line;
    QFile file(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("soak_table.txt")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(table_.join(QLatin1Char('\n')).toUtf8() + '\n');
}

void TestPexoToolSoak::every_fault_against_every_operation_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < rows_.size(); ++i)
        QTest::newRow(qPrintable(rows_.at(i))) << i;
}

void TestPexoToolSoak::every_fault_against_every_operation()
{
    QFETCH(int, index);
    const Case &c = cases_.at(index);
    QString outcome;
    const QString wrong = judge(operations().at(c.op), c.r, reference_.value(key(c)), &outcome);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1\nexit %2\nstderr:\n%3\nstdout:\n%4")
                                             .arg(wrong).arg(c.r.status).arg(c.r.err, c.r.out.left(2000))));
}

QTEST_GUILESS_MAIN(TestPexoToolSoak)
#include "tst_pexo_tool_soak.moc"
