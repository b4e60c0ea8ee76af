// pexo-tool fleet: one action on many trackers behind a relay server, each on a
// relay connection of its own, several at once, every tracker a row of the
// job's journal, so that a run stopped at any moment is resumed where it was.
#include "commands.h"

#include "can_update_action.h"
#include "cli.h"
#include "control_escape.h"
#include "device_action.h"
#include "device_session.h"
#include "journal.h"
#include "json_output.h"
#include "messages.h"
#include "named_settings.h"
#include "settings_document.h"
#include "settings_file.h"
#include "device_caps.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <memory>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace device_tool;

namespace {

// The help text that fleet() hands to cli::parse. The numbers it names are set elsewhere, so text
// and code change together: the status for a refused set value comes from check_set_values through
// fleet(), status 9 from finish_run and from the journal calls in fleet().
const char kDescription[] =
    "One action on many trackers behind a relay server, each on a relay connection of its own,\n"
    "up to --parallel at once. Every tracker of the job is a row of the journal (--journal FILE,\n"
    "by default journal.sqlite in pexo-tool's data folder) with its state, attempts, times,\n"
    "result, backup, settings hashes and versions; 'pexo-tool journal' reads it.\n"
    "\n"
    "Trackers (one of these, or --match with --type):\n"
    "  --all                every tracker the relay server lists\n"
    "  --match TEXT         those whose identifier or description holds TEXT (any case)\n"
    "  --type N             those of device type N: the others are connected to, found of\n"
    "                       another type and left alone (\"skipped\")\n"
    "  --devices FILE       the identifiers in FILE, one a line (\"ID\" or \"ID: description\",\n"
    "                       as 'pexo-tool devices' prints them; # begins a comment)\n"
    "\n"
    "Actions:\n"
    "  backup DIR           each tracker's settings as DIR/IMEI/yyyyMMdd-HHmmss.psf\n"
    "  upload FILE.psf      a whole settings file, guarded: backup, upload, read-back\n"
    "  set NAME=VALUE...    settings by name over each tracker's own, guarded as upload\n"
    "  firmware FILE.pbf    a firmware file\n"
    "  can-update           the CAN co-processor's firmware from the update service\n"
    "                       (--login, --password-stdin, ... as for 'pexo-tool device')\n"
    "  command NAME         a one-shot command, as for 'pexo-tool device'\n"
    "  info                 device type, IMEI and versions\n"
    "\n"
    "A tracker that is busy with another configurator, cannot be connected or is lost is tried\n"
    "again later (--retry-delay), at most --attempts times in a run; what else fails, fails.\n"
    "\n"
    "Each tracker is done once: its row records every step (connected, identified, backed up,\n"
    "transfer begun, transfer done, verified) before the next begins. The tracker must answer\n"
    "with the IMEI it is listed under (when the identifier is one) and, once read, with the\n"
    "same IMEI ever after; two identifiers that reach one tracker, and an identifier the relay\n"
    "lists twice, are left alone. An attempt that began a transfer and did not see it end is\n"
    "checked at the tracker before anything is sent again: settings (set, upload) are read and\n"
    "compared, and nothing is sent when the tracker holds them; a firmware is known taken when\n"
    "the versions changed. Where the tracker cannot tell (firmware with the same versions,\n"
    "command, can-update), the tracker is \"uncertain\" and is done again only with --again.\n"
    "When the journal cannot be written, no transfer begins any more, those under way end, and\n"
    "the run ends with status 9.\n"
    "\n"
    "--resume goes on with the newest fleet job when it was stopped (or with --job N, whose\n"
    "failed trackers are tried again too); the relay server and the action are the job's own.\n"
    "A job is run by one process at a time: a resume of a job that a live run holds is refused\n"
    "(status 8); a run that has died leaves its job to the next.\n"
    "\n"
    "Standard error shows a progress line (done, failed, running, left, rate) on a terminal, and\n"
    "one line for each tracker that ends; standard output lists every tracker of the job once it\n"
    "ends: \"ID<TAB>state<TAB>result\" (control characters shown as \\xHH, \\t, \\n), or with\n"
    "--json one object with \"job\", \"counts\" and \"units\", on every ending.\n"
    "exit status: 0 every chosen tracker done, 1 some failed or uncertain, 2 usage, 3 no relay\n"
    "             server or no job to resume, 7 interrupted (the job is resumed with --resume),\n"
    "             8 the job is being run by another process, 9 the journal is damaged or cannot\n"
    "             be written, 10 a value by name of set refused (nothing is begun)\n";


// The device action a fleet action runs on each tracker.
QStringList device_action_of(const QStringList &fleet_action)
{
    // Only the action's name differs between the two commands: "upload a.psf" becomes
    // "settings-upload a.psf", and the arguments pass through as they are. The fleet's own wording
    // stays in Settings::fleet_action, which the journal, the messages and the comparison on
    // --resume use.
    QStringList a = fleet_action;
    if (!a.isEmpty() && a.first() == QLatin1String("upload"))
        a.first() = QStringLiteral("settings-upload");
    return a;
}

// Refuses what the fleet does not offer before the device command's own check sees it, so an
// action that only the device command knows is not let through by accident. On false, *error holds
// the text for the user.
bool check_fleet_action(const QStringList &a, QString *error)
{
    static const QStringList actions = {"backup", "upload", "set", "firmware", "can-update", "command", "info"};
    if (a.isEmpty()) {
        *error = PexoTool::tr("no action given");
        return false;
    }
    if (!actions.contains(a.first())) {
        *error = PexoTool::tr("unknown action '%1'").arg(a.first());
        return false;
    }
    return check_device_action(device_action_of(a), error);
}

// The identifiers of a --devices file.
bool read_device_file(const QString &path, QStringList *ids, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = PexoTool::tr("cannot open %1: %2").arg(path, f.errorString());
        return false;
    }
    // A list of trackers is short; a file far larger is not one.
    if (f.size() > 16 * 1024 * 1024) {
        *error = PexoTool::tr("%1 is too large for a list of trackers").arg(path);
        return false;
    }
    // Text mode and the trimming below take care of carriage returns. The order in the loop
    // matters: the comment goes first, then the description after the colon, and the escapes are
    // undone last, so that an escaped control character is neither trimmed away nor mistaken for
    // layout. "ABC: van # spare" gives "ABC".
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const int colon = line.indexOf(QLatin1Char(':'));
        // As 'pexo-tool devices' prints it: its control characters escaped.
        const QString id = unescape_controls((colon >= 0 ? line.left(colon) : line).trimmed());
        // A blank or comment-only line gives an empty identifier and is passed over. A repeated
        // identifier is kept once, at its first place, so a tracker named twice in the file does
        // not get two rows.
        if (!id.isEmpty() && !ids->contains(id))
            ids->append(id);
    }
    // An empty selection is an error here, so a file of comments alone cannot begin a job without
    // trackers.
    if (ids->isEmpty()) {
        *error = PexoTool::tr("%1 names no tracker").arg(path);
        return false;
    }
    return true;
}

// One tracker's attempt, run on a thread of its own.
struct Attempt {
    // A copy of the row as it was claimed. Its step and versions_before are those of earlier
    // attempts, which is what a check compares with.
    JournalUnit unit;
    Options options;
    bool check = false;  // only reads the tracker: did an earlier transfer land?
    // Written by the worker thread and read by the run's thread only after that thread has been
    // waited for, so it needs no lock.
    CapturedRun run;
};

#ifdef Q_OS_WIN
// Ctrl-C, Ctrl-Break or the console closing, from a thread of the system's:
// the run is told on its own thread.
QObject *g_interrupted_run = nullptr;
std::function<void()> g_interrupt;  // set before the handler is
BOOL WINAPI on_console_event(DWORD)
{
    // Queued, because this runs on a thread of the system's while interrupt() touches state that
    // belongs to the run's thread.
    if (g_interrupted_run)
        QMetaObject::invokeMethod(g_interrupted_run, g_interrupt, Qt::QueuedConnection);
    // TRUE tells Windows that the event is handled, so the default handler does not end the
    // process while trackers are under way.
    return TRUE;
}
#else
// Signals from SIGINT and SIGTERM, turned into a read on a socket.
int g_signal_pipe[2] = {-1, -1};
void on_signal(int)
{
    // A signal handler may call only async-signal-safe functions. write() is one of them; locks,
    // allocation and Qt calls are not, so a single byte goes out and the event loop does the rest.
    // Nothing useful could be done here about a failed write.
    const char c = 1;
    const ssize_t ignored = ::write(g_signal_pipe[1], &c, 1);
    (void)ignored;
}
#endif

// Filled in by fleet() before the run is built and only read afterwards. Fleet_run keeps a
// reference, so the object has to outlive the run and its threads.
struct Settings {
    Options base;              // what every tracker's attempt shares
    QStringList fleet_action;  // as given: "upload FILE", ...
    int parallel = 8;
    int attempts = 3;
    int retry_delay_s = 5;
    bool json = false;
    QString journal;
    // Shared by the attempts: each worker thread gets a plain const pointer to it, and ownership
    // stays here.
    std::unique_ptr<Can_update_action> can_update;  // can-update only
};

// A relay identifier that is an IMEI: the tracker must answer with it.
bool is_imei(const QString &id)
{
    // Exactly fifteen digits. Any other identifier says nothing about the IMEI to expect, and
    // start() then leaves the expectation empty unless the row already holds one.
    static const QRegularExpression imei(QStringLiteral("^[0-9]{15}$"));
    return imei.match(id).hasMatch();
}

// Transfers whose landing the tracker's settings cannot prove.
bool blind_transfer(const QString &action)
{
    // For the other transfers, upload and set, the tracker's settings can be read and compared, so
    // a resumed attempt may simply run again. For these three a second run could send the same
    // thing twice, so start_more treats them apart.
    return action == QLatin1String("firmware") || action == QLatin1String("command")
           || action == QLatin1String("can-update");
}

QString state_text(UnitState state)
{
    // For people, in the run's language. The listing on standard output and the JSON use
    // unit_state_name instead, so scripts do not depend on the language.
    switch (state) {
    case UnitState::Waiting: return PexoTool::tr("waiting");
    case UnitState::Running: return PexoTool::tr("running");
    case UnitState::Done: return PexoTool::tr("done");
    case UnitState::Failed: return PexoTool::tr("failed");
    case UnitState::Skipped: return PexoTool::tr("skipped");
    case UnitState::Uncertain: return PexoTool::tr("uncertain");
    }
    return QString();
}

// Runs one job from its own thread's event loop. start_more claims rows and starts a worker thread
// for each; a worker comes back through on_step, which blocks it until the step is recorded, and
// through the thread's finished signal, which leads to ended(), record() and start_more again. The
// journal, the counters and the maps are touched only in this object's thread and therefore have
// no locks. Keep it so: a worker must not call the members directly.
class Fleet_run : public QObject
{
public:
    Fleet_run(const Settings &settings, Journal &journal, qint64 job, const QMap<QString, TDeviceToConfigInfo> &listed,
              const QMap<QString, int> &times)
        : settings_(settings), journal_(journal), job_(job), listed_(listed), times_(times)
    {
        // A progress line rewrites itself with carriage returns, which would only clutter a file
        // or a pipe.
        tty_ = isatty(fileno(stderr));
        // The tick keeps the job alive, looks for rows that can be claimed again after a wait, and
        // refreshes the progress line. Without it, a job whose remaining trackers all wait for a
        // retry would never go on, as no thread would end to call start_more.
        tick_.setInterval(250);
        connect(&tick_, &QTimer::timeout, this, [this] {
            keep_job();
            start_more();
            show_progress(false);
        });
    }

    // Runs the job to its end; the exit status.
    int run()
    {
        clock_.start();
        heartbeat_clock_.start();
        // start_more may call finish_run, whose loop_.quit() has no effect on a loop that is not
        // yet running. The zero timer below puts the first call inside exec().
        tick_.start();
        // From inside the loop: a job with nothing to do ends it at once.
        QTimer::singleShot(0, this, [this] { start_more(); });
        if (!finished_)
            loop_.exec();
        end_progress_line();
        // Given up only after the loop has ended, when no attempt is running any more, so that
        // another process cannot take the job while a tracker is still under way.
        journal_.release_job(job_);
        return status_;
    }

    // A first interruption lets the trackers under way end; a second one ends at once.
    void interrupt()
    {
        // journal_failed sets stopping_ too, so after a journal failure the first interruption
        // already ends at once.
        if (stopping_) {
            end_progress_line();
            err() << PexoTool::tr("stopped at once; the trackers under way are resumed with --resume") << '\n';
            // _exit flushes no stream and runs no destructor, so the message has to be out before
            // it. It also passes by release_job in run(), and the rows under way keep the last
            // step that was recorded, which is what --resume starts from.
            err().flush();
            ::_exit(EXIT_CANCELLED);
        }
        stopping_ = true;
        end_progress_line();
        err() << PexoTool::tr("stopping: the trackers under way end first (interrupt again to stop at once)")
              << '\n';
        err().flush();
        // If no tracker is under way, this ends the run now instead of at the next tick.
        start_more();
    }

private:
    // The job stays ours while we run it, or nothing more begins.
    void keep_job()
    {
        // The tick comes every 250 ms, the heartbeat about every 5 s. Once the journal has failed
        // there is no point in writing to it again.
        if (heartbeat_clock_.elapsed() < 5000 || !journal_error_.isEmpty())
            return;
        heartbeat_clock_.start();
        QString error;
        // A heartbeat that fails is treated like any other journal failure: nothing new starts,
        // since the hold on the job can no longer be shown to others.
        if (!journal_.heartbeat(job_, &error))
            journal_failed(error);
    }

    void start_more()
    {
        // Fills the free places. With --parallel 8 and 6 running, at most two threads are started
        // here. Rows that are settled without a connection take no place, so the loop may go
        // through many of them in one call.
        while (!stopping_ && journal_error_.isEmpty() && running_ < settings_.parallel) {
            JournalUnit unit;
            QString error;
            // False with an empty error means only that there is nothing to hand out now, so the
            // loop ends and a later tick asks again. False with an error is a journal failure.
            if (!journal_.claim(job_, &unit, &error)) {
                if (!error.isEmpty())
                    journal_failed(error);
                break;
            }
            // Counted at the claim, before the outcome is known. ended() takes the count back when
            // the relay was at fault and not the tracker.
            tries_[unit.id] += 1;
            const QString action = settings_.fleet_action.first();
            UnitOutcome o;
            // listed_ lacks both the identifiers the relay does not know and those it lists more
            // than once, as fleet() removes the latter. times_ tells them apart: 2 gives the
            // "lists 2 times" text, while 0, the value for a missing key, gives "lists no device".
            if (!listed_.contains(unit.device)) {
                o.state = UnitState::Failed;
                o.result = times_.value(unit.device) > 1
                               ? PexoTool::tr("the relay server lists '%1' %2 times: it is left alone")
                                     .arg(unit.device)
                                     .arg(times_.value(unit.device))
                               : PexoTool::tr("the relay server lists no device '%1'").arg(unit.device);
                // No tracker was reached, so there is no report; an empty one leaves an earlier
                // report of this tracker as it is.
                record(unit, o, QJsonObject());
                continue;
            }
            // An earlier attempt began a transfer and did not see it end.
            if (unit.step >= UnitStep::TransferBegun && blind_transfer(action)) {
                // The comparisons with >= rely on UnitStep being declared in the order the steps
                // happen. For firmware, a row at TransferDone ends here as done, while one at
                // TransferBegun goes on to the check below.
                if (unit.step >= UnitStep::TransferDone) {
                    o.state = UnitState::Done;
                    o.result = PexoTool::tr("taken by the tracker in an earlier attempt, whose run ended before "
                                            "its row");
                    record(unit, o, QJsonObject());
                    continue;
                }
                // Only firmware leaves a trace that can be read back, its versions. A command or
                // can-update without a recorded end can be neither confirmed nor ruled out, so it
                // is not sent again by itself.
                if (action != QLatin1String("firmware")) {
                    o.state = UnitState::Uncertain;
                    o.result = uncertain_text(unit);
                    record(unit, o, QJsonObject());
                    continue;
                }
                start(unit, true);  // its versions may tell
                continue;
            }
            // An upload or set with a transfer begun earlier comes here as well: skip_when_held,
            // set in start(), lets the attempt find that the settings are held already.
            start(unit, false);
        }
        // The one way to the end of a run. Threads still running hold it back, and so do rows that
        // wait for a retry, unless the run is stopping or the journal has failed. Every path that
        // may settle the last row must therefore lead to start_more again.
        if (running_ == 0
            && (stopping_ || !journal_error_.isEmpty() || journal_.counts(job_)[int(UnitState::Waiting)] == 0))
            finish_run();
    }

    Message uncertain_text(const JournalUnit &unit) const
    {
        // Names the job's number, so that the advice still fits when a newer job exists by the
        // time it is read.
        return PexoTool::tr("an earlier attempt began the %1 and did not see its end; the tracker cannot tell "
                            "whether it took it: 'pexo-tool fleet --resume --job %2 --again' sends it again")
            .arg(settings_.fleet_action.first())
            .arg(unit.job);
    }

    void start(const JournalUnit &unit, bool check)
    {
        // Shared by the thread's function and the finished handler, so it lives until the last of
        // the two is gone.
        auto attempt = std::make_shared<Attempt>();
        attempt->unit = unit;
        attempt->check = check;
        attempt->options = settings_.base;
        attempt->options.listed = true;
        // start_more has made sure that the entry exists; value() would otherwise give a default
        // one without complaint.
        attempt->options.target = listed_.value(unit.device);
        attempt->options.device_id = unit.device;
        // The tracker it was before, or the IMEI it is listed under.
        attempt->options.expect_from_row = !unit.imei.isEmpty();
        // An IMEI recorded by an earlier attempt wins over the identifier, because it is what the
        // tracker really answered with. Without one, an identifier such as "123456789012345" is
        // itself the expectation, and "van-7" gives none, so any IMEI will do at first.
        attempt->options.expect_imei = !unit.imei.isEmpty() ? unit.imei : is_imei(unit.device) ? unit.device : QString();
        attempt->options.skip_when_held = true;
        // A check must send nothing, so the job's action is replaced by one that only reads, and
        // no can-update object is handed over below.
        if (check)
            attempt->options.action = QStringList{QStringLiteral("info")};
        // Called in the worker thread. The blocking call holds the worker until this object's
        // thread has written the step, so a transfer cannot begin before the journal knows of it.
        // That wait also keeps the references to facts, why and status valid. It would deadlock if
        // called from this object's own thread.
        attempt->options.on_step = [this, unit](UnitStep step, const UnitFacts &facts, QString *why) {
            // The value that stands if the call is not delivered: the attempt then stops rather
            // than going on unrecorded.
            int status = kStopped;
            QMetaObject::invokeMethod(this, [&] { status = on_step(unit, step, facts, why); },
                                      Qt::BlockingQueuedConnection);
            return status;
        };
        const Can_update_action *can_update = check ? nullptr : settings_.can_update.get();
        // run_captured keeps the attempt's status, report and error text in attempt->run instead
        // of in anything the threads share.
        QThread *thread = QThread::create(
            [attempt, can_update] { attempt->run = run_captured(attempt->options, can_update); });
        // With this object as the context, the handler runs in its thread and not in the worker.
        connect(thread, &QThread::finished, this, [this, thread, attempt] {
            // The finished signal comes shortly before the thread has really ended. Waiting makes
            // it proper to delete the thread and to read attempt->run.
            thread->wait();
            thread->deleteLater();
            // Before ended() and start_more, as the progress line, the free places and the test
            // for the run's end all use the count.
            --running_;
            ended(*attempt);
            start_more();
        });
        ++running_;
        thread->start();
    }

    // An attempt's step, recorded before what follows it begins (in this thread).
    int on_step(const JournalUnit &unit, UnitStep step, const UnitFacts &facts, QString *why)
    {
        // After a journal failure each worker is turned back at its next step, even though its own
        // row may have had no trouble. An ordinary interruption does not refuse steps, which is
        // how the trackers under way get to their end.
        if (!journal_error_.isEmpty()) {
            *why = PexoTool::tr("the journal cannot be written: %1").arg(journal_error_);
            return kStopped;
        }
        // Checked before the step is recorded, so that two identifiers leading to one tracker do
        // not both go on to a transfer. Steps are handled one at a time in this thread, so two
        // attempts cannot pass the test at the same moment.
        if (step == UnitStep::Identified && !facts.imei.isEmpty()) {
            const QString other = journal_.device_with_imei(job_, facts.imei, unit.id);
            if (!other.isEmpty()) {
                *why = PexoTool::tr("IMEI %1 answered for %2 already in this job: left alone")
                           .arg(facts.imei, other);
                return kWrongTracker;
            }
        }
        QString error;
        // Also passes on what the attempt has learnt so far, such as the IMEI, for a later run to
        // start from.
        if (!journal_.mark_step(unit.id, step, facts, &error)) {
            journal_failed(error);
            *why = PexoTool::tr("the journal cannot be written: %1").arg(error);
            return kStopped;
        }
        return EXIT_OK;
    }

    // What an attempt's status means for its tracker.
    void ended(const Attempt &attempt)
    {
        // The order of the cases below matters: an attempt stopped by on_step first, then the
        // relay's own outage, then the tracker's result. Each case that returns early settles the
        // row itself or leaves it on purpose.
        const CapturedRun &a = attempt.run;
        const JournalUnit &unit = attempt.unit;
        UnitOutcome o;
        o.backup = a.report.value(QStringLiteral("backup")).toString();
        o.hash_before = a.report.value(QStringLiteral("settings_before")).toString();
        o.hash_after = a.report.value(QStringLiteral("settings_after")).toString();
        o.versions = a.report.value(QStringLiteral("versions")).toString();
        // Only these two statuses are worth another try; every other failure is final for this
        // run.
        const bool again = a.status == EXIT_NO_CONNECTION || a.status == EXIT_LOST;
        if (a.status == kStopped) {
            // Nothing can be recorded: the row keeps the step it reached, and
            // a resumed run looks at the tracker first.
            ++unrecorded_;
            end_progress_line();
            err() << escape_controls(unit.device) << ": " << PexoTool::tr("stopped: %1").arg(a.errors) << '\n';
            err().flush();
            return;
        }
        if (a.report.value(QStringLiteral("relay_unreachable")).toBool() && !stopping_) {
            // The relay is down, not the tracker: wait for it, longer each time,
            // without using up the tracker's attempts.
            tries_[unit.id] -= 1;
            // A valid clock means an outage is under way, so the message appears once for each
            // outage and not once for each tracker. The delay starts at 1 s and doubles with each
            // further failure: 1, 2, 4, 8, 16, 32, then 60 s at most. It is shared by the
            // trackers, as the relay is.
            if (!relay_down_.isValid()) {
                relay_down_.start();
                relay_delay_s_ = 1;
                end_progress_line();
                err() << "pexo-tool: " << PexoTool::tr("the relay server cannot be reached: waiting for it") << '\n';
                err().flush();
            } else {
                relay_delay_s_ = qMin(relay_delay_s_ * 2, 60);
            }
            // Within the first ten minutes of the outage the row goes back to waiting, and
            // record() is told to say nothing about it. After that the tracker fails, and as the
            // clock stays valid, others that find the relay still down fail likewise without a new
            // wait.
            if (relay_down_.elapsed() < kRelayOutageLimitMs) {
                o.state = UnitState::Waiting;
                o.retry_at = QDateTime::currentDateTimeUtc().addSecs(relay_delay_s_);
                o.result = a.errors;
                record(unit, o, a.report, false);
                return;
            }
            o.state = UnitState::Failed;
            o.result = PexoTool::tr("%1 (for %2 minutes)").arg(a.errors).arg(kRelayOutageLimitMs / 60000);
            record(unit, o, a.report);
            return;
        }
        // Any status other than a missing connection shows that the relay was reached, even when
        // the tracker itself then failed.
        if (a.status != EXIT_NO_CONNECTION && relay_down_.isValid()) {
            relay_down_.invalidate();
            end_progress_line();
            err() << "pexo-tool: " << PexoTool::tr("the relay server answers again") << '\n';
            err().flush();
        }
        if (attempt.check && a.status == EXIT_OK) {
            // Proof needs both version texts. "1.2" before and "1.3" now means the firmware was
            // taken; equal versions, or one side empty, prove nothing and leave the tracker
            // uncertain.
            const bool told = !unit.versions_before.isEmpty() && !o.versions.isEmpty() && o.versions != unit.versions_before;
            o.state = told ? UnitState::Done : UnitState::Uncertain;
            o.result = told ? PexoTool::tr("the firmware was taken in an earlier attempt: the versions were %1, are %2")
                                  .arg(unit.versions_before, o.versions)
                            : uncertain_text(unit);
        } else if (a.status == EXIT_OK) {
            o.state = UnitState::Done;
            o.result = done_text(a.report);
        } else if (a.status == kSkipped) {
            o.state = UnitState::Skipped;
            o.result = a.errors;
        } else if (again && tries_.value(unit.id) < settings_.attempts && !stopping_) {
            // With --attempts 3, the first and second failures come here and the third goes to the
            // last branch. The count is that of this run, so a resumed job has the full number
            // again.
            o.state = UnitState::Waiting;
            o.retry_at = QDateTime::currentDateTimeUtc().addSecs(settings_.retry_delay_s);
            o.result = PexoTool::tr("%1; tried again later").arg(a.errors);
        } else {
            o.state = UnitState::Failed;
            o.result = a.errors;
        }
        // The branch above fails a tracker once the run is stopping, even on its first try. Put
        // back to waiting, it counts as not done, which makes finish_run report an interrupted run
        // that --resume can go on with.
        if (again && stopping_ && o.state == UnitState::Failed)
            o.state = UnitState::Waiting;  // not tried in this run: the next one does
        record(unit, o, a.report);
    }

    Message done_text(const QJsonObject &r) const
    {
        const QString action = settings_.fleet_action.first();
        // Asked first, because an upload or set that sent nothing ends with the same status as one
        // that did.
        if (r.value(QStringLiteral("held")).toBool())
            return PexoTool::tr("the tracker held these settings already: nothing was sent");
        if (action == QLatin1String("backup"))
            return PexoTool::tr("settings kept");
        if (action == QLatin1String("upload") || action == QLatin1String("set"))
            return PexoTool::tr("uploaded and verified");
        if (action == QLatin1String("firmware"))
            return PexoTool::tr("firmware sent");
        if (action == QLatin1String("can-update"))
            return Message::plain(r.value(QStringLiteral("version")).toString());
        if (action == QLatin1String("command"))
            return PexoTool::tr("command sent");
        // What is left is info, the only action not named above. An action added to
        // check_fleet_action needs its own text before this line.
        return PexoTool::tr("device type %1; %2")
            .arg(r.value(QStringLiteral("type")).toInt())
            .arg(r.value(QStringLiteral("versions")).toString());
    }

    // Writes an attempt's outcome to its row and tells the user. With say false the line is left
    // out, but only if the row was written: an outcome that is not in the journal is always shown.
    void record(const JournalUnit &unit, const UnitOutcome &o, const QJsonObject &report, bool say = true)
    {
        QString error;
        // Once the journal has failed, finish() is not called at all. The error then stays empty,
        // so the failure is not reported a second time, yet the outcome still counts as not
        // recorded.
        const bool recorded = journal_error_.isEmpty() && journal_.finish(unit.id, o, &error);
        if (!recorded && !error.isEmpty())
            journal_failed(error);
        // The newest report of a tracker replaces that of its earlier attempt in this run.
        if (!report.isEmpty())
            reports_[unit.device] = report;
        if (!recorded)
            ++unrecorded_;
        else if (o.state != UnitState::Waiting)
            ++ended_;
        if (!say && recorded)
            return;
        end_progress_line();
        const QString state = state_text(o.state);
        err() << escape_controls(unit.device) << ": " << state
              << (o.result.isEmpty() ? QString() : QStringLiteral(": ") + escape_controls(o.result));
        if (!o.backup.isEmpty())
            err() << " (" << PexoTool::tr("backup %1").arg(escape_controls(o.backup)) << ')';
        if (!recorded)
            err() << " [" << PexoTool::tr("not recorded: the journal cannot be written") << ']';
        err() << '\n';
        err().flush();
        show_progress(true);
    }

    void journal_failed(const QString &error)
    {
        // Without its journal a job cannot promise anything: nothing more starts.
        if (!journal_error_.isEmpty())
            return;
        // Only the first error is kept, as later ones usually follow from it. A filled text is
        // also the flag by which start_more, on_step, record and finish_run know of the failure.
        journal_error_ = error;
        // Nothing is ended here: the caller may be in the middle of a step or an outcome. The run
        // ends through start_more, when the last thread is gone.
        stopping_ = true;
        end_progress_line();
        err() << "pexo-tool: " << PexoTool::tr("the journal cannot be written: %1").arg(error) << '\n'
              << "pexo-tool: "
              << PexoTool::tr("no transfer begins from now on; those under way end, and the job is resumed with "
                              "--resume once the journal can be written")
              << '\n';
        err().flush();
    }

    void show_progress(bool now)
    {
        // At most once a second, though the tick comes four times as often. After a printed line,
        // now is true and the progress line comes back at once.
        if (!tty_ || finished_ || (!now && progress_clock_.isValid() && progress_clock_.elapsed() < 1000))
            return;
        progress_clock_.start();
        const QVector<int> n = journal_.counts(job_);
        // At least one millisecond, so the rate is never divided by zero. Six trackers ended in 90
        // s are 6 / 1.5 = 4.0 a minute.
        const double minutes = qMax(clock_.elapsed(), qint64(1)) / 60000.0;
        const QString line = PexoTool::tr("done %1, failed %2, skipped %3, running %4, left %5, %6 a minute")
                                 .arg(n[int(UnitState::Done)])
                                 .arg(n[int(UnitState::Failed)] + n[int(UnitState::Uncertain)])
                                 .arg(n[int(UnitState::Skipped)])
                                 .arg(running_)
                                 .arg(n[int(UnitState::Waiting)])
                                 .arg(ended_ / minutes, 0, 'f', 1);
        // Padded to the width of the line before: 66 characters after 70 get four blanks, or the
        // old ending would stay on the screen.
        err() << '\r' << line.leftJustified(qMax(int(line.size()), progress_width_));
        err().flush();
        progress_width_ = line.size();
        progress_shown_ = true;
    }

    // Call this before writing any other line to standard error, or the text lands on top of the
    // progress line. It does nothing when none is shown, so callers need not ask.
    void end_progress_line()
    {
        if (progress_shown_) {
            err() << '\r' << QString(progress_width_, QLatin1Char(' ')) << '\r';
            err().flush();
            progress_shown_ = false;
        }
    }

    void finish_run()
    {
        // start_more can be called again before the loop has returned; the result must not be
        // printed twice.
        if (finished_)
            return;
        finished_ = true;
        tick_.stop();
        end_progress_line();
        // Read from the journal rather than from memory, so a resumed job also lists the trackers
        // that earlier runs finished.
        const QVector<JournalUnit> units = journal_.units(job_);
        QVector<int> n(kUnitStates, 0);
        QJsonArray list;
        for (const JournalUnit &u : units) {
            ++n[int(u.state)];
            if (!settings_.json) {
                // Device and result are escaped because a tab or newline inside them would break
                // the three columns. The JSON below takes them as they are, since its writer does
                // its own escaping.
                out() << escape_controls(u.device) << '\t' << unit_state_name(u.state) << '\t' << escape_controls(u.result) << '\n';
                continue;
            }
            QJsonObject one;
            one.insert(QStringLiteral("id"), u.device);
            one.insert(QStringLiteral("imei"), u.imei);
            one.insert(QStringLiteral("device_type"), u.device_type);
            one.insert(QStringLiteral("state"), unit_state_name(u.state));
            one.insert(QStringLiteral("step"), unit_step_name(u.step));
            one.insert(QStringLiteral("attempts"), u.attempts);
            one.insert(QStringLiteral("result"), u.result);
            one.insert(QStringLiteral("backup"), u.backup);
            one.insert(QStringLiteral("settings_before"), u.hash_before);
            one.insert(QStringLiteral("settings_after"), u.hash_after);
            one.insert(QStringLiteral("versions"), u.versions);
            // Only a tracker attempted in this run has a report. For one that ended in an earlier
            // run the row's columns are all there is.
            if (reports_.contains(u.device))
                one.insert(QStringLiteral("report"), reports_.value(u.device));
            list.append(one);
        }
        // Rows can still be in the running state here: an attempt that was stopped, or whose
        // outcome could not be recorded, leaves its row untouched.
        const int not_done = n[int(UnitState::Waiting)] + n[int(UnitState::Running)];
        // A journal failure outranks all else, since the rows may then lag behind what was really
        // done. An interruption counts only if something was left undone. Otherwise skipped
        // trackers count as success: 8 done and 2 skipped of 10 give 0, but 8 done, 1 skipped and
        // 1 uncertain give 1.
        if (!journal_error_.isEmpty())
            status_ = EXIT_JOURNAL;
        else if (stopping_ && not_done > 0)
            status_ = EXIT_CANCELLED;
        else
            status_ = n[int(UnitState::Done)] + n[int(UnitState::Skipped)] == units.size() ? EXIT_OK : EXIT_FAILED;
        const QString summary =
            PexoTool::tr("job %1: %2 done, %3 failed, %4 skipped, %5 uncertain, %6 not done of %7 in %8 s")
                .arg(job_)
                .arg(n[int(UnitState::Done)])
                .arg(n[int(UnitState::Failed)])
                .arg(n[int(UnitState::Skipped)])
                .arg(n[int(UnitState::Uncertain)])
                .arg(not_done)
                .arg(units.size())
                .arg(clock_.elapsed() / 1000.0, 0, 'f', 1);
        err() << summary << '\n';
        if (!journal_error_.isEmpty())
            err() << "pexo-tool: " << PexoTool::tr("the journal cannot be written: %1").arg(journal_error_) << '\n';
        err().flush();
        if (settings_.json) {
            QJsonObject o;
            o.insert(QStringLiteral("action"), QStringLiteral("fleet"));
            o.insert(QStringLiteral("job"), job_);
            o.insert(QStringLiteral("journal"), settings_.journal);
            o.insert(QStringLiteral("fleet_action"), QJsonArray::fromStringList(settings_.fleet_action));
            QJsonObject counts;
            // Every state gets its key, also when its count is 0, so readers need not test for
            // missing ones.
            for (int i = 0; i < kUnitStates; ++i)
                counts.insert(unit_state_name(UnitState(i)), n[i]);
            o.insert(QStringLiteral("counts"), counts);
            o.insert(QStringLiteral("units"), list);
            o.insert(QStringLiteral("status"), status_);
            o.insert(QStringLiteral("ok"), status_ == EXIT_OK);
            QJsonArray errors = run_report().errors;
            if (!journal_error_.isEmpty())
                errors.append(PexoTool::tr("the journal cannot be written: %1").arg(journal_error_).text());
            o.insert(QStringLiteral("errors"), errors);
            write_json(out(), QJsonDocument(o), QJsonDocument::Indented);
        }
        out().flush();
        // Control returns to run(), which gives up the job and hands back status_.
        loop_.quit();
    }

    const Settings &settings_;
    // Not owned, and used from this object's thread only; workers reach it through on_step.
    Journal &journal_;
    qint64 job_;
    // What each attempt connects with. An identifier the relay lists more than once must not be in
    // here, as start_more refuses whatever is missing.
    QMap<QString, TDeviceToConfigInfo> listed_;
    QMap<QString, int> times_;  // how often the relay lists each identifier
    // Held in memory only, unlike the attempts in the journal, so the limit of --attempts applies
    // to each run anew.
    QMap<qint64, int> tries_;  // attempts of each tracker in this run
    QMap<QString, QJsonObject> reports_;
    QEventLoop loop_;
    QTimer tick_;
    QElapsedTimer clock_;
    QElapsedTimer progress_clock_;
    QElapsedTimer heartbeat_clock_;
    QElapsedTimer relay_down_;  // since the relay server stopped answering
    int relay_delay_s_ = 1;
    static constexpr qint64 kRelayOutageLimitMs = 10 * 60 * 1000;
    int running_ = 0;
    int ended_ = 0;
    int unrecorded_ = 0;
    int status_ = EXIT_FAILED;
    bool stopping_ = false;
    bool finished_ = false;
    bool tty_ = false;
    bool progress_shown_ = false;
    int progress_width_ = 0;
    QString journal_error_;
};

// What a job keeps of its command line (never the PIN nor a password).
QString job_details(const QString &relay, const QStringList &action)
{
    // --resume reads back just these two. Everything else, the PIN and the password among them,
    // comes from the command line of the resuming run.
    QJsonObject o;
    o.insert(QStringLiteral("relay"), relay);
    o.insert(QStringLiteral("action"), QJsonArray::fromStringList(action));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool read_job_details(const QString &details, QString *relay, QStringList *action)
{
    // Text that is not JSON gives an empty object, hence an empty relay, and false below. The
    // outputs are overwritten in that case too, so callers pass variables of their own and copy
    // them after success.
    const QJsonObject o = QJsonDocument::fromJson(details.toUtf8()).object();
    *relay = o.value(QStringLiteral("relay")).toString();
    action->clear();
    for (const QJsonValue &v : o.value(QStringLiteral("action")).toArray())
        *action << v.toString();
    return !relay->isEmpty() && !action->isEmpty();
}

int usage_error(const QString &message)
{
    // Kept in the report as well as printed, so that with --json an early ending can state its
    // reason.
    run_report().errors.append(message);
    return cli::usage_error(QStringLiteral("fleet"), message);
}


} // namespace

namespace {

// The values by name of a `set`, checked before any job is made: each must be
// one that the chosen type (or some known type) can hold.
bool check_set_values(const QStringList &action, int type, QString *error)
{
    // Only set carries values by name; value(0) also copes with an empty list.
    if (action.value(0) != QLatin1String("set"))
        return true;
    SettingAssignments assignments;
    for (const QString &arg : action.mid(1)) {
        QPair<QString, QString> one;
        if (!parse_assignment(arg, &one, error))
            return false;
        assignments << one;
    }
    QStringList first_refusal;
    // With a type given, only that one is tried; a negative type tries each known one and stops at
    // the first that takes all the assignments together. Two names that are each valid, but on
    // different types, are therefore refused.
    for (const quint8 code : kDeviceTypes) {
        if (type >= 0 && code != type)
            continue;
        // The values are tried on blank settings of the type, since no tracker has been read yet.
        SettingRecords records = setting_records(empty_records(code));
        QStringList errors;
        if (apply_assignments(records, code, assignments, &errors))
            return true;
        // With several types tried, the user sees the refusals of the first one only, not a list
        // for each type.
        if (first_refusal.isEmpty())
            first_refusal = errors;
    }
    *error = first_refusal.isEmpty() ? PexoTool::tr("device type %1 is not known").arg(type)
                                     : first_refusal.join(QStringLiteral("; "));
    return false;
}

// Everything of a run before its trackers are reached; the exit status, or
// -1 once the run is under way (it prints its own ending).
int fleet(const QStringList &args, Settings &settings, bool *json)
{
    QCommandLineParser p;
    p.addOption({QStringLiteral("relay"), QStringLiteral("The relay server."), QStringLiteral("HOST:PORT")});
    p.addOption({QStringLiteral("all"), QStringLiteral("Every tracker the relay server lists.")});
    p.addOption({QStringLiteral("match"), QStringLiteral("Trackers whose identifier or description holds TEXT."),
                 QStringLiteral("TEXT")});
    p.addOption({QStringLiteral("type"), QStringLiteral("Trackers of this device type; others are skipped."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("devices"), QStringLiteral("The trackers named in FILE, one a line."),
                 QStringLiteral("FILE")});
    p.addOption({QStringLiteral("parallel"), QStringLiteral("Trackers at once, 1..256 (default 8)."),
                 QStringLiteral("N"), QStringLiteral("8")});
    p.addOption({QStringLiteral("attempts"),
                 QStringLiteral("Attempts at a busy or lost tracker in a run, 1..100 (default 3)."),
                 QStringLiteral("N"), QStringLiteral("3")});
    p.addOption({QStringLiteral("retry-delay"),
                 QStringLiteral("Seconds before a busy or lost tracker is tried again, 0..3600 (default 5)."),
                 QStringLiteral("S"), QStringLiteral("5")});
    p.addOption({QStringLiteral("journal"), QStringLiteral("The journal (default: %1).").arg(Journal::default_path()),
                 QStringLiteral("FILE")});
    p.addOption({QStringLiteral("resume"), QStringLiteral("Go on with the newest job if it was stopped (or --job).")});
    p.addOption({QStringLiteral("job"), QStringLiteral("The job --resume goes on with."), QStringLiteral("N")});
    p.addOption({QStringLiteral("again"),
                 QStringLiteral("--resume: the uncertain trackers are done again, as if never begun.")});
    p.addOption({QStringLiteral("pin"), QStringLiteral("The trackers' access PIN, four characters."),
                 QStringLiteral("PIN")});
    p.addOption(cli::lang_option());
    p.addOption(cli::verbose_option());
    p.addOption(cli::json_option());
    Can_update_action::add_options(p);
    int status = 0;
    if (!cli::parse(p, QStringLiteral("fleet"), QStringLiteral("ACTION [ARGS...]"), QString::fromUtf8(kDescription),
                    args, &status))
        return status;
    *json = p.isSet(QStringLiteral("json"));
    // Set as soon as the options are read, so that each refusal from here on also ends with a JSON
    // object, printed by run_fleet_command. It is cleared just before the run, which prints its
    // own.
    settings.json = *json;
    run_report().json = *json;

    Options &o = settings.base;
    QString error;
    if (!cli::language(p, &o.lang, &error))
        return usage_error(error);
    // Everything said from here on is in the one language of the run, set
    // before any tracker's thread reads it.
    use_message_language(o.lang);
    if (!cli::number(p, QStringLiteral("parallel"), 1, 256, &settings.parallel, &error)
        || !cli::number(p, QStringLiteral("attempts"), 1, 100, &settings.attempts, &error)
        || !cli::number(p, QStringLiteral("retry-delay"), 0, 3600, &settings.retry_delay_s, &error))
        return usage_error(error);
    if (p.isSet(QStringLiteral("pin"))) {
        o.pin = p.value(QStringLiteral("pin"));
        if (o.pin.size() != 4)
            return usage_error(PexoTool::tr("--pin takes four characters"));
    }
    const bool resume = p.isSet(QStringLiteral("resume"));
    // --match and --type narrow the same choice and count as one, so both together give 1. --all
    // with --type gives 2 and is refused, as --type alone already goes over the whole list.
    const int selections = int(p.isSet(QStringLiteral("all"))) + int(p.isSet(QStringLiteral("devices")))
                           + int(p.isSet(QStringLiteral("match")) || p.isSet(QStringLiteral("type")));
    if (resume && selections > 0)
        return usage_error(PexoTool::tr("--resume goes on with the job's own trackers: no --all, --match, --type "
                                        "or --devices"));
    if (!resume && selections != 1)
        return usage_error(PexoTool::tr("choose the trackers: --all, --match TEXT and/or --type N, or --devices FILE"));
    if (p.isSet(QStringLiteral("job")) && !resume)
        return usage_error(PexoTool::tr("--job is for --resume"));
    if (p.isSet(QStringLiteral("again")) && !resume)
        return usage_error(PexoTool::tr("--again is for --resume"));
    bool job_ok = true;
    const qint64 wanted = p.isSet(QStringLiteral("job")) ? p.value(QStringLiteral("job")).toLongLong(&job_ok) : 0;
    // 0 stands for "no job named" further down, so it must not be accepted as a number from the
    // user.
    if (!job_ok || (p.isSet(QStringLiteral("job")) && wanted <= 0))
        return usage_error(PexoTool::tr("--job takes a job's number, as 'pexo-tool journal list' shows it"));
    settings.journal = p.isSet(QStringLiteral("journal")) ? p.value(QStringLiteral("journal")) : Journal::default_path();
    settings.fleet_action = p.positionalArguments();
    if (!p.isSet(QStringLiteral("verbose")))
        QLoggingCategory::setFilterRules(QStringLiteral("pexo.*.debug=false"));
    if (p.isSet(QStringLiteral("type"))) {
        bool ok = false;
        o.expect_type = p.value(QStringLiteral("type")).toInt(&ok);
        if (!ok || !is_known_device_type(o.expect_type))
            return usage_error(PexoTool::tr("--type takes a known device type: 36..42 or 45"));
    }
    QString relay = p.value(QStringLiteral("relay"));
    // What a new job is given is checked before a journal is even opened.
    if (!resume) {
        if (relay.isEmpty())
            return usage_error(PexoTool::tr("--relay HOST:PORT is needed"));
        if (!check_fleet_action(settings.fleet_action, &error))
            return usage_error(error);
        if (!check_set_values(settings.fleet_action, o.expect_type, &error))
            return fail(error, EXIT_VALUE_REFUSED);
    }
    // Read before the journal is opened, so a bad file leaves no journal behind and no job begun.
    QStringList named;
    if (p.isSet(QStringLiteral("devices")) && !read_device_file(p.value(QStringLiteral("devices")), &named, &error))
        return fail(error, EXIT_USAGE);

    Journal journal;
    if (!journal.open(settings.journal, &error))
        return fail(PexoTool::tr("cannot open the journal: %1").arg(error), EXIT_JOURNAL);

    qint64 job = 0;
    if (resume) {
        // The newest fleet job, or the one named; never an older one by chance.
        for (const JournalJob &j : journal.jobs()) {
            // Provisioning jobs share the journal but are run by another command. The first job
            // that passes this test settles the matter: every way through the rest of the body
            // returns or breaks.
            if (j.action == QLatin1String("provision") || (wanted && j.id != wanted))
                continue;
            job = j.id;
            QString job_relay;
            QStringList job_action;
            if (!read_job_details(j.details, &job_relay, &job_action))
                return fail(PexoTool::tr("job %1 is not a fleet job").arg(j.id), EXIT_USAGE);
            // Repeating the action with --resume is allowed but must match the job's exactly, or a
            // journal row would claim something that was not done.
            if (!settings.fleet_action.isEmpty() && settings.fleet_action != job_action)
                return usage_error(PexoTool::tr("job %1 is '%2', not '%3'")
                                       .arg(j.id)
                                       .arg(job_action.join(QLatin1Char(' ')),
                                            settings.fleet_action.join(QLatin1Char(' '))));
            const QVector<int> n = journal.counts(j.id);
            // Waiting and running rows are what is left to do; a dead run leaves some of the
            // latter. A job named with --job passes even without any, because its failed trackers
            // can then be tried again.
            if (!wanted && n[int(UnitState::Waiting)] + n[int(UnitState::Running)] == 0)
                return fail(PexoTool::tr("the newest fleet job, %1, has ended; 'pexo-tool fleet --resume --job %1' "
                                         "tries its failed trackers again")
                                .arg(j.id),
                            EXIT_NO_CONNECTION);
            settings.fleet_action = job_action;
            // A relay given on the command line wins, for a server that has moved since the job
            // was made.
            if (relay.isEmpty())
                relay = job_relay;
            break;
        }
        if (!job)
            return fail(wanted ? PexoTool::tr("the journal has no fleet job %1").arg(wanted)
                               : PexoTool::tr("the journal has no fleet job"),
                        EXIT_NO_CONNECTION);
        // For a resumed job this is the first check of the action in this run, as it came out of
        // the journal just now.
        if (!check_fleet_action(settings.fleet_action, &error))
            return usage_error(error);
    }
    if (!parse_server(relay, &o.server))
        return usage_error(PexoTool::tr("--relay takes HOST:PORT, not '%1'").arg(relay));
    o.relay = true;
    o.action = device_action_of(settings.fleet_action);
    o.quiet = true;
    o.identify = true;
    auto can_update = std::make_unique<Can_update_action>();
    const bool is_can_update = o.action.first() == QLatin1String("can-update");
    if (!can_update->take_options(p, is_can_update, &error))
        return usage_error(error);
    // The password is taken once, here, while there is still one thread; the attempts then share
    // the object.
    if (is_can_update) {
        if (!can_update->take_password(&error))
            return fail(error, EXIT_USAGE);
        settings.can_update = std::move(can_update);
    }
    // From here to the run itself, a resumed job is held by this process. Every early return must
    // release it, as the two below do, or the next --resume would find it held.
    if (resume) {
        // One run a job: a live one keeps it; a dead one's is taken over.
        JournalOwner holder;
        switch (journal.take_job(job, &holder, &error)) {
        case Journal::Take::Taken: break;
        case Journal::Take::Held:
            return fail(PexoTool::tr("job %1 is being run by process %2 on %3 (heard of at %4): it is resumed once "
                                     "that run has ended")
                            .arg(job)
                            .arg(holder.pid)
                            .arg(holder.host, holder.heartbeat.toLocalTime().toString(QStringLiteral("HH:mm:ss"))),
                        EXIT_JOB_HELD);
        case Journal::Take::Failed:
            return fail(PexoTool::tr("cannot write the journal %1: %2").arg(settings.journal, error), EXIT_JOURNAL);
        }
        if (journal.resume(job, true, p.isSet(QStringLiteral("again")), &error) < 0) {
            journal.release_job(job);
            return fail(PexoTool::tr("cannot write the journal %1: %2").arg(settings.journal, error), EXIT_JOURNAL);
        }
    }

    // The relay's list: whom the job is over, and each one's entry to connect with.
    QMap<QString, TDeviceToConfigInfo> listed;
    QMap<QString, int> times;
    {
        // A connection of its own, only for the list. The block ends it before the trackers'
        // attempts open theirs.
        Session s(o.lang);
        const auto unreachable = [&](const QString &message) {
            if (resume)
                journal.release_job(job);
            return fail(message, EXIT_NO_CONNECTION);
        };
        if (!s.fetch_devices(o.server) || (!s.list_received() && s.relay_unreachable()))
            return unreachable(PexoTool::tr("cannot reach the relay server %1").arg(relay));
        if (!s.list_received())
            return unreachable(PexoTool::tr("the relay server %1 did not send its device list").arg(relay));
        QStringList chosen;
        const QString match = p.value(QStringLiteral("match"));
        for (const TDeviceToConfigInfo &d : s.devices()) {
            const QString id = device_identifier(d);
            if (id.isEmpty())
                continue;
            // Every listing is counted, but only the first is kept; the count is what marks the
            // identifier for removal below.
            if (++times[id] > 1)
                continue;
            // Kept whether or not it is chosen, because --devices and --resume look up trackers
            // that no selection here has picked.
            listed.insert(id, d);
            // An empty match takes every tracker, which is the case for --all and for --type
            // alone. The device type is not tested here: it is passed on as expect_type, and a
            // tracker of another type is skipped once connected.
            if (!resume && !p.isSet(QStringLiteral("devices"))
                && (match.isEmpty() || id.contains(match, Qt::CaseInsensitive)
                    || device_description(d).contains(match, Qt::CaseInsensitive)))
                chosen << id;
        }
        // An identifier listed twice reaches one of two trackers by chance: neither is touched.
        QJsonArray twice;
        for (auto it = times.cbegin(); it != times.cend(); ++it) {
            if (it.value() < 2)
                continue;
            // Removed from the connectable ones only. If it was chosen, it still gets its row, and
            // start_more ends that as failed with the number of listings as the reason.
            listed.remove(it.key());
            twice.append(it.key());
            err() << "pexo-tool: "
                  << PexoTool::tr("the relay server lists '%1' %2 times: it is left alone")
                         .arg(escape_controls(it.key()))
                         .arg(it.value())
                  << '\n';
        }
        err().flush();
        if (p.isSet(QStringLiteral("devices")))
            chosen = named;  // those the relay does not list fail, and say so
        if (!resume) {
            if (chosen.isEmpty())
                return fail(PexoTool::tr("no tracker of the relay server %1 is chosen").arg(relay), EXIT_FAILED);
            // The first argument is the name that the search for a job to resume compares with
            // "provision". A return of 0 means that no job was made.
            job = journal.add_job(settings.fleet_action.first(), job_details(relay, settings.fleet_action), chosen,
                                  &error);
            if (!job)
                return fail(PexoTool::tr("cannot write the journal %1: %2").arg(settings.journal, error),
                            EXIT_JOURNAL);
        }
    }
    err() << PexoTool::tr("job %1: %2 on %3 trackers through %4, %5 at once; journal %6")
                 .arg(job)
                 .arg(settings.fleet_action.first())
                 .arg(journal.units(job).size())
                 .arg(relay)
                 .arg(settings.parallel)
                 .arg(settings.journal)
          << '\n';
    err().flush();

    Fleet_run run(settings, journal, job, listed, times);
#ifndef Q_OS_WIN
    // Declared after the run, so it is destroyed before it and cannot call into a run that is
    // gone.
    std::unique_ptr<QSocketNotifier> notifier;
    // The handler writes at one end and the event loop reads at the other. The handlers are
    // installed only if the pair exists; without it the signals keep their default effect and end
    // the process.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_pipe) == 0) {
        notifier = std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &run, [&run] {
            char c;
            // One byte for each signal. Reading just one lets the notifier fire again for the
            // next, so two quick interruptions reach interrupt() as two.
            const ssize_t ignored = ::read(g_signal_pipe[0], &c, 1);
            (void)ignored;
            run.interrupt();
        });
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
    }
#else
    g_interrupt = [&run] { run.interrupt(); };
    // Set after g_interrupt, since the console handler takes a filled pointer as the sign that the
    // function may be called.
    g_interrupted_run = &run;
    SetConsoleCtrlHandler(on_console_event, TRUE);
#endif
    *json = false;  // the run prints its own object
    return run.run();
}

} // namespace

int run_fleet_command(const QStringList &args)
{
    // Lives here rather than in fleet(), so it outlasts the run that keeps a reference to it and
    // the threads that borrow from it.
    Settings settings;
    bool json = false;
    const int status = fleet(args, settings, &json);
    // Every ending has its object, the early ones too.
    if (json)
        print_report(QStringLiteral("fleet"), status);
    return status;
}
