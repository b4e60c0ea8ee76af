// pexo-tool provision: the production line over USB. One tracker after
// another is plugged in and gets its firmware, its settings (verified) and its
// label; each unit is a row of the journal, and what failed is said loudly.
#include "commands.h"

#include "cli.h"
#include "control_escape.h"
#include "device_action.h"
#include "device_session.h"
#include "journal.h"
#include "json_output.h"
#include "messages.h"
#include "serial_port_source.h"
#include "settings_backup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QSerialPortInfo>
#include <QThread>

#include <csignal>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

using namespace device_tool;

namespace {

const char kDescription[] =
    "The production line: waits for a tracker on USB (or on --port), then gives it the\n"
    "firmware (and waits for it to restart), the settings (a whole file, names over it, or\n"
    "names over its own; uploaded with a backup and read back to verify) and its label, and\n"
    "records the unit in the journal (--journal FILE; default journal.sqlite in pexo-tool's\n"
    "data folder): IMEI, versions, settings hashes, label, time and result. Then it waits for\n"
    "the tracker to be unplugged and the next one plugged in, until interrupted or --count\n"
    "units are through. A unit the journal has as provisioned is said so and left alone,\n"
    "unless --again. Every unit plugged in gets its row: one whose IMEI could not be read\n"
    "(a wrong PIN, no answer) is named \"(no IMEI) PORT YYYY-MM-DD HH:MM:SS\", failed.\n"
    "\n"
    "Labels: --label prints each unit's front label on the default printer, or on --printer\n"
    "NAME; --label-pdf DIR writes it as DIR/IMEI.pdf instead.\n"
    "\n"
    "Each unit ends with one line on standard output, \"IMEI<TAB>done|failed|already<TAB>result\"\n"
    "(the row's name in place of the IMEI when it has none; control characters of what the\n"
    "tracker said shown as \\xHH, \\t, \\n; with --json one object a line, the texts as they\n"
    "are); what failed is also said on standard error, framed.\n"
    "\n"
    "Interrupted (Ctrl-C, SIGINT or SIGTERM), the line lets the unit under way finish the step\n"
    "it is in (its first reading, the firmware upload, the wait for its restart, the settings\n"
    "with their check, the label) and begins no other: no further attempt, no next step, no\n"
    "next unit. A unit so cut short is failed in the journal, its result saying what was done\n"
    "and what not (\"interrupted; done: firmware sent, back after its firmware; not done:\n"
    "settings, label\"). A second interruption ends the line at once, and the label being made\n"
    "if one is; the unit's row is left running.\n"
    "exit status: 0 every unit through was done (or already), 1 one failed, 2 usage,\n"
    "             7 interrupted with a unit cut short or before --count units were through,\n"
    "             9 the journal cannot be written\n";

constexpr quint16 kImeiParam = 5;

struct Settings {
    Options base;
    QString firmware;
    QString settings_file;
    QStringList set;
    bool label = false;
    QString printer;
    QString label_pdf;
    QString model;
    QString journal;
    bool again = false;
    int count = 0;        // 0: until stopped
    int wait_s = 120;     // for the tracker to come back after its firmware
    bool json = false;
};

volatile std::sig_atomic_t g_stop = 0;
// The label being made: a second interruption ends it with the line.
volatile std::sig_atomic_t g_label_pid = 0;
// Said on the first interruption and on the second, made before the handler
// is set: a handler may only write bytes that are there.
QByteArray g_stopping_text;
QByteArray g_stopped_text;

#ifndef Q_OS_WIN
void say_from_handler(const QByteArray &text)
{
    const ssize_t ignored = ::write(STDERR_FILENO, text.constData(), size_t(text.size()));
    (void)ignored;
}
#endif

void on_signal(int)
{
    // A unit is not cut short by the first; the second is meant.
    if (g_stop) {
#ifndef Q_OS_WIN
        if (g_label_pid > 0)
            ::kill(pid_t(g_label_pid), SIGKILL);
        say_from_handler(g_stopped_text);
#endif
        ::_exit(EXIT_CANCELLED);
    }
    g_stop = 1;
#ifndef Q_OS_WIN
    say_from_handler(g_stopping_text);
#endif
}

// The label's process keeps out of the line's interruptions: a Ctrl-C at the
// terminal reaches the whole process group (on Windows the whole console), a
// service manager's SIGTERM often too, and the label under way is to be
// finished. A second interruption ends it with the line.
class Label_process : public QProcess
{
public:
    Label_process()
    {
#if defined(Q_OS_WIN)
        setCreateProcessArgumentsModifier(
            [](QProcess::CreateProcessArguments *a) { a->flags |= CREATE_NEW_PROCESS_GROUP; });
#elif QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        setChildProcessModifier([] { ignore_interruption(); });
#endif
    }

protected:
#if !defined(Q_OS_WIN) && QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    void setupChildProcess() override { ignore_interruption(); }
#endif

private:
#ifndef Q_OS_WIN
    // Between fork and exec: only what a signal handler may call.
    static void ignore_interruption()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, nullptr);
        ::sigaction(SIGTERM, &ignore, nullptr);
    }
#endif
};

// Lets `ms` pass with events served; false once stopped, unless the wait is
// not `stoppable` (a step under way).
bool sleep_for(int ms, bool stoppable = true)
{
    QElapsedTimer t;
    t.start();
    while (!(stoppable && g_stop) && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return !(stoppable && g_stop);
}

// The tracker's port as the system names it: the one given, or the first with
// the tracker's USB identifiers; empty when there is none.
QString tracker_port(const QString &port)
{
    if (QDir::fromNativeSeparators(port).contains(QLatin1Char('/')))
        return QFileInfo::exists(port) ? port : QString();
    if (!port.isEmpty()) {
        // A bare name ("COM3"): there while the system lists it.
        for (const TSerialPortEntry &e : system_serial_ports())
            if (e.port_name == port)
                return port;
        return QString();
    }
    for (const TSerialPortEntry &e : system_serial_ports())
        if (e.has_usb_ids && e.vendor_id == CConfiguratorHandlerPort::kUsbVendorId
            && e.product_id == CConfiguratorHandlerPort::kUsbProductId)
#ifdef Q_OS_WIN
            return e.port_name;  // "COM3", as people know it
#else
            return QDir::isAbsolutePath(e.port_name) ? e.port_name : QSerialPortInfo(e.port_name).systemLocation();
#endif
    return QString();
}

bool tracker_present(const QString &port)
{
    return !tracker_port(port).isEmpty();
}

// Waits until the port is there (`present`) or gone; false after `limit_ms`
// (0: no limit), or when stopped and the wait is `stoppable`.
bool wait_until(const QString &port, bool present, int limit_ms, bool stoppable = true)
{
    QElapsedTimer t;
    t.start();
    while (tracker_present(port) != present) {
        if (limit_ms && t.elapsed() > limit_ms)
            return false;
        if (!sleep_for(250, stoppable))
            return false;
    }
    return true;
}

// One device action on the tracker, as "pexo-tool device" runs it.
// Every step after the first names the IMEI the unit answered with: a unit
// swapped in meanwhile is refused before anything is written to it.
CapturedRun run_step(const Options &base, const QStringList &action, bool identify, const QStringList &also_set = {},
                     const QString &imei = QString())
{
    Options o = base;
    o.action = action;
    o.identify = identify || !imei.isEmpty();
    o.expect_imei = imei;
    o.also_set = also_set;
    o.quiet = true;
    return run_captured(o, nullptr);
}

// The system's default print destination, as lpstat names it; empty without one.
QString default_printer()
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-d")});
    if (!lpstat.waitForFinished(10000))
        return QString();
    const QString said = QString::fromUtf8(lpstat.readAllStandardOutput()).trimmed();
    const int colon = said.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : said.mid(colon + 1).trimmed();
}

class Line
{
public:
    explicit Line(const Settings &s, Journal &journal, qint64 job) : s_(s), journal_(journal), job_(job) {}

    // Runs units until stopped or --count; the exit status.
    int run()
    {
        const QString where = s_.base.port.isEmpty() ? PexoTool::tr("USB") : s_.base.port;
        while (!g_stop && !halted_ && (s_.count == 0 || units_ < s_.count)) {
            say(PexoTool::tr("waiting for a tracker on %1...").arg(where));
            if (!wait_until(s_.base.port, true, 0))
                break;
            provision_one();
            if (g_stop || halted_ || (s_.count && units_ >= s_.count))
                break;
            say(PexoTool::tr("unplug the tracker"));
            if (!wait_until(s_.base.port, false, 0))
                break;
        }
        if (g_stop && !halted_ && (cut_short_ || (s_.count && units_ < s_.count)))
            return EXIT_CANCELLED;
        if (halted_)
            return EXIT_JOURNAL;  // as a fleet job says it
        return failed_ ? EXIT_FAILED : EXIT_OK;
    }

private:
    // Our own words with what the tracker or the system said in them: its
    // control characters shown as escapes, not obeyed by the terminal.
    void say(const QString &text)
    {
        err() << escape_controls(text) << '\n';
        err().flush();
    }

    // What failed, framed, so that it is seen from across the line.
    void shout(const QString &device, const QString &text)
    {
        const QString line = PexoTool::tr("FAILED %1: %2").arg(escape_controls(device), escape_controls(text));
        const QString frame(qMin(int(line.size()) + 4, 100), QLatin1Char('!'));
        err() << (isatty(fileno(stderr)) ? "\a" : "") << frame << "\n! " << line << "\n" << frame << '\n';
        err().flush();
    }

    // `device` is the unit's row as the journal names it: its IMEI, or what
    // stands in for one that could not be read.
    void print_unit(const QString &device, const QString &imei, const QString &state, const JournalUnit *u,
                    const QString &result)
    {
        if (s_.json) {
            QJsonObject o;
            o.insert(QStringLiteral("device"), device);
            o.insert(QStringLiteral("imei"), imei);
            o.insert(QStringLiteral("state"), state);
            o.insert(QStringLiteral("result"), result);
            if (u) {
                o.insert(QStringLiteral("backup"), u->backup);
                o.insert(QStringLiteral("settings_before"), u->hash_before);
                o.insert(QStringLiteral("settings_after"), u->hash_after);
                o.insert(QStringLiteral("versions"), u->versions);
            }
            write_json(out(), QJsonDocument(o), QJsonDocument::Compact);
            out() << '\n';
        } else {
            out() << escape_controls(device) << '\t' << state << '\t' << escape_controls(result) << '\n';
        }
        out().flush();
    }

    // The unit's row, running under this process; false (said, and the line
    // stops) when the journal cannot be written: a line that records nothing
    // must not go on.
    bool begin_row(const QString &device, const QString &imei, JournalUnit *unit)
    {
        QString error;
        if (!journal_.add_unit(job_, device, &error) || !journal_.claim(job_, unit, &error)) {
            shout(device, PexoTool::tr("the journal cannot be written: %1").arg(error));
            print_unit(device, imei, QStringLiteral("failed"), nullptr, error);
            failed_ = true;
            halted_ = true;
            return false;
        }
        return true;
    }

    // The unit's end in its row and on its line; a failure is said framed,
    // as `shouted` when given.
    void end_row(const QString &device, const QString &imei, JournalUnit *unit, const UnitOutcome &o,
                 const QString &shouted = QString())
    {
        QString error;
        if (!journal_.finish(unit->id, o, &error))
            shout(device, PexoTool::tr("the journal cannot be written: %1").arg(error));
        unit->backup = o.backup;
        unit->hash_before = o.hash_before;
        unit->hash_after = o.hash_after;
        unit->versions = o.versions;
        if (o.state == UnitState::Done) {
            say(PexoTool::tr("%1: done: %2").arg(device, o.result));
            print_unit(device, imei, QStringLiteral("done"), unit, o.result);
        } else {
            shout(device, shouted.isEmpty() ? o.result : shouted);
            print_unit(device, imei, QStringLiteral("failed"), unit, o.result);
            failed_ = true;
        }
    }

    void provision_one()
    {
        ++units_;
        // Where and when it came, to name a unit whose IMEI cannot be read.
        const QString port = tracker_port(s_.base.port);
        const QDateTime plugged = QDateTime::currentDateTime();
        // Who it is, first: the journal is asked before anything is changed.
        // The first reading is made even when the line was interrupted as the
        // unit came; one that fails is not tried again after an interruption.
        CapturedRun who;
        bool retries_cut = false;
        for (int tries = 0; tries < 3; ++tries) {
            who = run_step(s_.base, {QStringLiteral("info")}, true);
            if (who.status == EXIT_OK || who.status == EXIT_PIN_REJECTED || tries == 2)
                break;
            if (!sleep_for(1000)) {
                retries_cut = true;
                break;
            }
        }
        const QString imei = who.report.value(QStringLiteral("imei")).toString();
        const bool known = usable_backup_imei(imei);
        JournalUnit before;
        if (known && !s_.again && journal_.find_done(QStringLiteral("provision"), imei, &before)) {
            const QString text = PexoTool::tr("%1 was provisioned on %2 (job %3): left alone (--again does it again)")
                                     .arg(imei, before.finished.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                                     .arg(before.job);
            say(text);
            print_unit(imei, imei, QStringLiteral("already"), &before, text);
            return;
        }
        if (who.status != EXIT_OK || !known) {
            // Its row still: named by its IMEI when that came, else by its
            // port and time, in every language the same; no IMEI looks so,
            // and the row is never done, so never found as provisioned.
            const QString device = known ? imei
                                         : QStringLiteral("(no IMEI) %1 %2")
                                               .arg(port.isEmpty() ? QStringLiteral("(no port)") : port,
                                                    plugged.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            Message why = who.errors;
            if (who.status == EXIT_OK)
                why = imei.isEmpty() ? PexoTool::tr("the IMEI did not arrive")
                                     : PexoTool::tr("the IMEI it answered with cannot be used: %1").arg(imei);
            if (retries_cut) {
                why = PexoTool::tr("%1 (interrupted: not tried again)").arg(why);
                cut_short_ = true;
            }
            JournalUnit unit;
            if (!begin_row(device, imei, &unit))
                return;
            UnitOutcome o;
            o.state = UnitState::Failed;
            o.result = why;
            o.versions = who.report.value(QStringLiteral("versions")).toString();
            end_row(device, imei, &unit, o, PexoTool::tr("cannot read the tracker: %1").arg(why));
            return;
        }
        JournalUnit unit;
        if (!begin_row(imei, imei, &unit))
            return;
        say(PexoTool::tr("%1: type %2; %3")
                .arg(imei)
                .arg(who.report.value(QStringLiteral("type")).toInt())
                .arg(who.report.value(QStringLiteral("versions")).toString()));

        UnitOutcome o;
        o.versions = who.report.value(QStringLiteral("versions")).toString();
        std::vector<Message> done;
        const Message failure = steps(imei, &o, &done);
        o.state = failure.isEmpty() ? UnitState::Done : UnitState::Failed;
        o.result = failure.isEmpty() ? Message::join(done, QStringLiteral("; ")) : failure;
        end_row(imei, imei, &unit, o);
    }

    // The unit's steps in order; what failed, or empty with *done saying what
    // was. After an interruption the step under way is finished and no other
    // is begun: what failed is then the interruption, with what was done and
    // what not.
    Message steps(const QString &imei, UnitOutcome *o, std::vector<Message> *done)
    {
        QStringList action;
        QStringList also_set;
        if (!s_.settings_file.isEmpty()) {
            action = QStringList{QStringLiteral("settings-upload"), s_.settings_file};
            also_set = s_.set;
        } else if (!s_.set.isEmpty()) {
            action = QStringList{QStringLiteral("set")} + s_.set;
        } else {
            action = QStringList{QStringLiteral("info")};
        }
        const bool settings = action.first() != QLatin1String("info");
        const bool label = s_.label || !s_.label_pdf.isEmpty();
        std::vector<Message> left;  // the steps not yet begun
        if (!s_.firmware.isEmpty())
            left = {PexoTool::tr("firmware"), PexoTool::tr("the wait for its restart")};
        left.push_back(settings                 ? PexoTool::tr("settings")
                       : !s_.firmware.isEmpty() ? PexoTool::tr("the check after its firmware")
                                                : PexoTool::tr("the check"));
        if (label)
            left.push_back(PexoTool::tr("label"));
        const auto interrupted = [&] {
            cut_short_ = true;
            const Message not_done = Message::join(left, QStringLiteral(", "));
            return done->empty() ? PexoTool::tr("interrupted before anything was sent; not done: %1").arg(not_done)
                                 : PexoTool::tr("interrupted; done: %1; not done: %2")
                                       .args({Message::join(*done, QStringLiteral(", ")), not_done});
        };
        const auto step_done = [&](const Message &what) {
            if (!what.isEmpty())
                done->push_back(what);
            left.erase(left.begin());
        };

        if (!s_.firmware.isEmpty()) {
            if (g_stop)
                return interrupted();
            say(PexoTool::tr("%1: firmware...").arg(imei));
            const CapturedRun fw = run_step(s_.base, {QStringLiteral("firmware"), s_.firmware}, true, {}, imei);
            if (fw.status != EXIT_OK)
                return PexoTool::tr("firmware: %1").arg(fw.errors);
            step_done(PexoTool::tr("firmware sent"));
            if (g_stop)
                return interrupted();
            // It restarts with the new firmware: its port goes, then comes back.
            // A wait begun is waited out, interrupted or not.
            say(PexoTool::tr("%1: waiting for the tracker to restart...").arg(imei));
            wait_until(s_.base.port, false, 15000, false);
            if (!wait_until(s_.base.port, true, s_.wait_s * 1000, false))
                return PexoTool::tr("the tracker did not come back within %1 s of its firmware").arg(s_.wait_s);
            step_done(PexoTool::tr("back after its firmware"));
        }
        if (g_stop)
            return interrupted();
        // After the firmware, the tracker's own account of itself; it must be the same unit.
        if (settings)
            say(PexoTool::tr("%1: settings...").arg(imei));
        CapturedRun now;
        bool retries_cut = false;
        for (int tries = 0; tries < 5; ++tries) {
            now = run_step(s_.base, action, true, also_set, imei);
            // A tracker still starting is tried again; a refusal is final.
            if (now.status != EXIT_NO_CONNECTION && now.status != EXIT_LOST)
                break;
            if (tries == 4)
                break;
            if (!sleep_for(2000)) {
                retries_cut = true;
                break;
            }
        }
        o->backup = now.report.value(QStringLiteral("backup")).toString();
        o->hash_before = now.report.value(QStringLiteral("settings_before")).toString();
        o->hash_after = now.report.value(QStringLiteral("settings_after")).toString();
        if (now.report.contains(QStringLiteral("versions")))
            o->versions = now.report.value(QStringLiteral("versions")).toString();
        if (now.status != EXIT_OK) {
            Message why = (settings ? PexoTool::tr("settings: %1")
                                    : !s_.firmware.isEmpty() ? PexoTool::tr("after its firmware: %1")
                                                             : PexoTool::tr("check: %1"))
                              .arg(now.errors);
            if (retries_cut) {
                cut_short_ = true;
                why = PexoTool::tr("%1 (interrupted: not tried again)").arg(why);
            }
            return why;
        }
        const QString imei_now = now.report.value(QStringLiteral("imei")).toString();
        if (imei_now != imei)
            return PexoTool::tr("another tracker (%1) answered: was the unit changed?").arg(imei_now);
        step_done(settings ? PexoTool::tr("settings verified") : Message());
        if (label) {
            if (g_stop)
                return interrupted();
            say(PexoTool::tr("%1: label...").arg(imei));
            QString where;
            const Message why = print_label(imei, &where);
            if (!why.isEmpty())
                return PexoTool::tr("label: %1").arg(why);
            step_done(PexoTool::tr("label printed (%1)").arg(where));
        }
        if (done->empty())
            done->push_back(PexoTool::tr("checked"));
        return Message();
    }

    // The front label, as "pexo-tool label" makes it; the reason it was not, or empty.
    Message print_label(const QString &imei, QString *where)
    {
        QStringList args{QStringLiteral("label"), imei, QStringLiteral("--lang"),
                         s_.base.lang == 1 ? QStringLiteral("en") : QStringLiteral("ru")};
        if (!s_.model.isEmpty())
            args << QStringLiteral("--model") << s_.model;
        if (!s_.label_pdf.isEmpty()) {
            *where = QDir(s_.label_pdf).filePath(imei + QStringLiteral(".pdf"));
            args << QStringLiteral("-o") << *where;
        } else {
            *where = s_.printer;
            args << QStringLiteral("--printer") << s_.printer;
        }
        Label_process label;
        label.start(QCoreApplication::applicationFilePath(), args);
        if (label.waitForStarted())
            g_label_pid = std::sig_atomic_t(label.processId());
        const bool finished = label.waitForFinished(120000);
        g_label_pid = 0;
        if (!finished) {
            label.kill();
            label.waitForFinished();
            return PexoTool::tr("the label was not made within two minutes");
        }
        if (label.exitStatus() != QProcess::NormalExit || label.exitCode() != 0) {
            const QString said = QString::fromUtf8(label.readAllStandardError()).trimmed();
            return said.isEmpty() ? PexoTool::tr("the label could not be made") : Message::plain(said);
        }
        return Message();
    }

    const Settings &s_;
    Journal &journal_;
    qint64 job_;
    int units_ = 0;
    bool failed_ = false;
    bool halted_ = false;     // the journal cannot be written
    bool cut_short_ = false;  // an interruption kept a unit from steps it was to have
};

int usage_error(const QString &message)
{
    return cli::usage_error(QStringLiteral("provision"), message);
}

} // namespace

int run_provision_command(const QStringList &args)
{
    QCommandLineParser p;
    p.addOption({QStringLiteral("port"),
                 QStringLiteral("The tracker's serial port by path (default: any port with the tracker's USB "
                                "identifiers)."),
                 QStringLiteral("PATH")});
    p.addOption({QStringLiteral("firmware"), QStringLiteral("The firmware each unit gets."), QStringLiteral("FILE.pbf")});
    p.addOption({QStringLiteral("settings"), QStringLiteral("The whole settings each unit gets."),
                 QStringLiteral("FILE.psf")});
    p.addOption({QStringLiteral("set"),
                 QStringLiteral("A setting by name, over --settings or the unit's own (repeatable)."),
                 QStringLiteral("NAME=VALUE")});
    p.addOption({QStringLiteral("label"), QStringLiteral("Print each unit's label.")});
    p.addOption({QStringLiteral("printer"), QStringLiteral("The label printer (default: the system's)."),
                 QStringLiteral("NAME")});
    p.addOption({QStringLiteral("label-pdf"), QStringLiteral("Each label as DIR/IMEI.pdf instead of printed."),
                 QStringLiteral("DIR")});
    p.addOption({QStringLiteral("model"), QStringLiteral("The label's model picture, as for 'pexo-tool label'."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("journal"), QStringLiteral("The journal (default: %1).").arg(Journal::default_path()),
                 QStringLiteral("FILE")});
    p.addOption({QStringLiteral("again"), QStringLiteral("Units the journal has as provisioned are done again.")});
    p.addOption({QStringLiteral("count"), QStringLiteral("Stop after N units (default: when interrupted)."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("wait"),
                 QStringLiteral("Seconds for a unit to come back after its firmware, 10..900 (default 120)."),
                 QStringLiteral("S")});
    p.addOption({QStringLiteral("pin"), QStringLiteral("The trackers' access PIN, four characters."),
                 QStringLiteral("PIN")});
    p.addOption(cli::lang_option());
    p.addOption(cli::verbose_option());
    p.addOption({QStringLiteral("json"), QStringLiteral("Each unit as one JSON object a line on standard output.")});
    int status = 0;
    if (!cli::parse(p, QStringLiteral("provision"), QString(), QString::fromUtf8(kDescription), args, &status))
        return status;
    Settings s;
    QString error;
    if (!cli::language(p, &s.base.lang, &error) || !cli::number(p, QStringLiteral("count"), 1, 1000000, &s.count, &error)
        || !cli::number(p, QStringLiteral("wait"), 10, 900, &s.wait_s, &error))
        return usage_error(error);
    if (!p.positionalArguments().isEmpty())
        return usage_error(PexoTool::tr("provision takes options only, not '%1'").arg(p.positionalArguments().first()));
    // A path (relative ones too) made absolute; a bare name ("COM3", "ttyACM0") as the system lists it.
    s.base.port = p.value(QStringLiteral("port"));
    if (QDir::fromNativeSeparators(s.base.port).contains(QLatin1Char('/')))
        s.base.port = QFileInfo(s.base.port).absoluteFilePath();
    if (p.isSet(QStringLiteral("pin"))) {
        s.base.pin = p.value(QStringLiteral("pin"));
        if (s.base.pin.size() != 4)
            return usage_error(PexoTool::tr("--pin takes four characters"));
    }
    s.firmware = p.value(QStringLiteral("firmware"));
    s.settings_file = p.value(QStringLiteral("settings"));
    s.set = p.values(QStringLiteral("set"));
    s.label = p.isSet(QStringLiteral("label"));
    s.printer = p.value(QStringLiteral("printer"));
    s.label_pdf = p.value(QStringLiteral("label-pdf"));
    s.model = p.value(QStringLiteral("model"));
    s.again = p.isSet(QStringLiteral("again"));
    s.json = p.isSet(QStringLiteral("json"));
    s.journal = p.isSet(QStringLiteral("journal")) ? p.value(QStringLiteral("journal")) : Journal::default_path();
    if (!s.printer.isEmpty() && !s.label)
        return usage_error(PexoTool::tr("--printer is for --label"));
    if (s.label && !s.label_pdf.isEmpty())
        return usage_error(PexoTool::tr("--label prints, --label-pdf writes files: one or the other"));
    // What each unit gets is checked once, before the first is plugged in.
    if (!s.firmware.isEmpty() && !check_device_action({QStringLiteral("firmware"), s.firmware}, &error))
        return usage_error(error);
    if (!s.settings_file.isEmpty() && !check_device_action({QStringLiteral("settings-upload"), s.settings_file}, &error))
        return usage_error(error);
    if (!s.set.isEmpty() && !check_device_action(QStringList{QStringLiteral("set")} + s.set, &error))
        return usage_error(error);
    // The printer is known before the first unit, not found out at its label.
    if (s.label && s.printer.isEmpty()) {
        s.printer = default_printer();
        if (s.printer.isEmpty())
            return usage_error(PexoTool::tr("no printer: give --printer NAME"));
    }
    if (!s.label_pdf.isEmpty() && !QDir().mkpath(s.label_pdf))
        return usage_error(PexoTool::tr("cannot create %1").arg(s.label_pdf));
    use_message_language(s.base.lang);
    if (!p.isSet(QStringLiteral("verbose")))
        QLoggingCategory::setFilterRules(QStringLiteral("pexo.*.debug=false"));

    Journal journal;
    if (!journal.open(s.journal, &error))
        return fail(PexoTool::tr("cannot open the journal %1: %2").arg(s.journal, error), EXIT_FAILED);
    QJsonObject details;
    if (!s.firmware.isEmpty())
        details.insert(QStringLiteral("firmware"), QFileInfo(s.firmware).absoluteFilePath());
    if (!s.settings_file.isEmpty())
        details.insert(QStringLiteral("settings"), QFileInfo(s.settings_file).absoluteFilePath());
    if (!s.set.isEmpty())
        details.insert(QStringLiteral("set"), QJsonArray::fromStringList(s.set));
    if (s.label)
        details.insert(QStringLiteral("label"), true);
    if (!s.printer.isEmpty())
        details.insert(QStringLiteral("printer"), s.printer);
    if (!s.label_pdf.isEmpty())
        details.insert(QStringLiteral("label-pdf"), QFileInfo(s.label_pdf).absoluteFilePath());
    const qint64 job = journal.add_job(QStringLiteral("provision"),
                                       QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact)), {},
                                       &error);
    if (!job)
        return fail(PexoTool::tr("cannot write the journal %1: %2").arg(s.journal, error), EXIT_FAILED);
    err() << PexoTool::tr("production line: job %1, journal %2; interrupt to stop").arg(job).arg(s.journal) << '\n';
    err().flush();

    g_stopping_text = (PexoTool::tr("stopping: the step under way is finished, no other is begun (interrupt again to "
                                    "stop at once)")
                       + QLatin1Char('\n'))
                          .toLocal8Bit();
    g_stopped_text = (PexoTool::tr("stopped at once: the unit under way is left as it was, its row running")
                      + QLatin1Char('\n'))
                         .toLocal8Bit();
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    return Line(s, journal, job).run();
}
