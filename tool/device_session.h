// The device session of pexo-tool's device actions: one engine in its worker
// thread, the waits on its signals, and the exit statuses the actions share.
#pragma once

#include "device_action.h"
#include "device_data.h"
// The device session the window has too (same file name, another folder).
#include "../workflow/device_session.h"
#include "dispatcher_barrier.h"
#include "engine_thread.h"
#include "interruption.h"
#include "json_output.h"
#include "messages.h"
#include "upload_refusal.h"
#include "usb_handler.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <memory>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace device_tool {

// Exit statuses, each with its own meaning for scripts on the production line.
enum Exit {
    EXIT_OK = 0,
    EXIT_FAILED = 1,        // the device answered, the operation did not succeed
    EXIT_USAGE = 2,
    EXIT_NO_CONNECTION = 3, // no device, busy, or no relay server
    EXIT_PIN_REJECTED = 4,
    EXIT_LOST = 5,          // no answer, or the line went away
    EXIT_REFUSED = 6,       // the device refused an upload or a download
    EXIT_CANCELLED = 7,
    EXIT_JOB_HELD = 8,      // the job is being run by another process
    EXIT_JOURNAL = 9,       // the journal is damaged, or cannot be read or written
    EXIT_VALUE_REFUSED = 10, // a setting by name that is not one, named twice, or a value its page cannot hold
    EXIT_DAMAGED_INPUT = 11, // a settings file cut short, unsigned or badly signed; a text that is no settings text
};

// What a run did, for --json: one object on standard output once it ends,
// with every failure said on standard error as well.
struct RunReport {
    bool json = false;
    QJsonObject result;
    QJsonArray errors;
    std::vector<Message> messages;  // the errors as codes, for a journal's row
};

// Where one tracker's action of a fleet job speaks: kept for its thread,
// so that many actions at once neither mix their words nor their reports.
struct CapturedOutput {
    QString err_text;
    QString out_text;
    QTextStream err{&err_text};
    QTextStream out{&out_text};
    RunReport report;
};
inline CapturedOutput *&captured_output()
{
    thread_local CapturedOutput *captured = nullptr;
    return captured;
}

inline QTextStream &err()
{
    if (CapturedOutput *c = captured_output())
        return c->err;
    static QTextStream s(stderr);
    return s;
}

inline QTextStream &out()
{
    if (CapturedOutput *c = captured_output())
        return c->out;
    static QTextStream s(stdout);
    return s;
}

inline RunReport &run_report()
{
    if (CapturedOutput *c = captured_output())
        return c->report;
    static RunReport r;
    return r;
}
inline bool json_output() { return run_report().json; }
inline void report(const QString &key, const QJsonValue &value) { run_report().result.insert(key, value); }

inline int fail(const Message &message, int status)
{
    const QString text = message.text();
    err() << "pexo-tool: " << text << '\n';
    err().flush();
    run_report().errors.append(text);
    run_report().messages.push_back(message);
    return status;
}
inline int fail(const QString &message, int status) { return fail(Message::plain(message), status); }

// What a captured run said went wrong, on one line (for a journal's row): a
// message of several lines is kept as its text, on one.
inline Message errors_on_one_line(const std::vector<Message> &errors)
{
    std::vector<Message> all;
    for (const Message &e : errors) {
        const QString text = e.text();
        const QString line = QString(text).replace(QLatin1String("\npexo-tool: "), QLatin1String("; ")).simplified();
        all.push_back(line == text ? e : Message::plain(line));
    }
    return Message::join(all, QStringLiteral("; "));
}

// The run's one JSON object: what it reported, its exit status and its errors.
inline void print_report(const QString &action, int status)
{
    QJsonObject o = run_report().result;
    o.insert(QStringLiteral("action"), action);
    o.insert(QStringLiteral("status"), status);
    o.insert(QStringLiteral("ok"), status == 0);
    o.insert(QStringLiteral("errors"), run_report().errors);
    write_json(out(), QJsonDocument(o), QJsonDocument::Indented);
    out().flush();
}

// One engine in its worker thread, and the waits on its signals.
class Session
{
public:
    // `ports`, when given, replaces the system's port list for the USB search;
    // it is set before the engine's thread starts, so nothing crosses threads.
    // `server`, when given, is the relay server to connect through, without
    // its list asked first.
    explicit Session(int lang, SerialPortSource ports = SerialPortSource(), const TServerAddress *server = nullptr)
    {
        // Without the catalogue the texts stay Russian.
        const bool english = translator_.load(QStringLiteral(":/QtLanguage_en.qm"));
        engine_ = new usb_handler(&data_);
        if (ports)
            engine_->link()->setSerialPortSource(std::move(ports));
        if (server)
            engine_->link()->setServerAddress(*server);
        if (english)
            engine_->set_translator(&translator_);
        english_ = english && lang == 1;
        engine_->set_current_language(quint8(lang));
        // Before anything else hears the engine: what it knows of the device
        // is settled when the waits below look.
        device_ = std::make_unique<DeviceSession>(engine_, data_);
        tty_ = !captured_output() && isatty(fileno(stderr));
        QObject::connect(engine_, &usb_handler::status_message, &context_, [this](const QString &text) {
            note_progress();
            last_status_ = text;
            if (text == busy_text_)
                busy_ = true;
            if (quiet_)
                return;
            end_progress_line();
            err() << text << '\n';
            err().flush();
        });
        QObject::connect(engine_, &usb_handler::bar_percentage, &context_, [this](int percent) {
            note_progress();
            if (!quiet_)
                progress(percent);
        });
        QObject::connect(engine_, &usb_handler::operation_done, &context_, [this](int op, int result) {
            // One pass may end several operations (a settings download and the
            // CAN information read after it): each is counted on its own.
            Ended &e = ended_[op];
            ++e.count;
            e.result = result;
        });
        QObject::connect(engine_, &usb_handler::group_read_done, &context_,
                         [this](int, const QList<quint16> &ids) { received_ = ids; });
        QObject::connect(engine_, &usb_handler::device_disconnected, &context_, [this] { disconnected_ = true; });
        QObject::connect(engine_, &usb_handler::device_list, &context_,
                         [this](const QList<TDeviceToConfigInfo> &list) {
            devices_ = list;
            got_list_ = true;
        });
        QObject::connect(engine_, &usb_handler::settings_copy, &context_,
                         [this](const QByteArray &records) { settings_copy_ = records; });
        QObject::connect(engine_, &usb_handler::settings_downloaded, &context_,
                         [this](const QByteArray &records) { settings_downloaded_ = records; });
        QObject::connect(engine_, &usb_handler::log_data, &context_, [this](const QByteArray &piece) {
            note_progress();
            log_.prepend(piece);
        });
        busy_text_ = text("usb_handler", "Устройство занято другим конфигуратором");
        thread_ = std::make_unique<EngineThread>(engine_);
    }

    ~Session()
    {
        end_progress_line();
        // The worker first: what it still emits (the disconnection's own
        // signals) is then queued for context_, whose end takes it along.
        // Gone after context_, it could post to a receiver being destroyed
        // and leave the queued call's slot object behind.
        thread_.reset();
    }

    DeviceData &data() { return data_; }
    // The job's account of the action (fleet jobs); none: every step goes on.
    void set_step_hook(StepHook hook) { step_hook_ = std::move(hook); }
    // Tells the job of a step; EXIT_OK to go on, else the status to end with
    // (said as a failure).
    int step(UnitStep step, const UnitFacts &facts = UnitFacts())
    {
        if (!step_hook_)
            return EXIT_OK;
        QString why;
        const int status = step_hook_(step, facts, &why);
        return status == EXIT_OK ? EXIT_OK : fail(why, status);
    }
    // The identity was read in this session (IMEI and versions are in data()).
    bool identity_read() const { return identity_read_; }
    void set_identity_read() { identity_read_ = true; }
    // Quiet: the engine's status texts and progress bar are kept, not shown
    // (the CAN update reads the co-processor once a second).
    void set_quiet(bool quiet) { quiet_ = quiet; }
    // The engine's latest status text, shown or not.
    const QString &last_status() const { return last_status_; }
    bool is_terminal() const { return tty_; }

    // A text of the window's catalogue in the chosen language; `english` stands
    // in while the catalogue has no translation of it.
    QString text(const char *context, const char *source, const char *english = nullptr) const
    {
        if (!english_)
            return QString::fromUtf8(source);
        const QString t = translator_.translate(context, source);
        if (!t.isEmpty())
            return t;
        return QString::fromUtf8(english ? english : source);
    }

    // A progress line of our own: rewritten in place on a terminal, one line
    // each otherwise.
    void show_progress_line(const QString &line)
    {
        if (tty_) {
            const int width = qMax(int(line.size()), progress_width_);
            err() << '\r' << line.leftJustified(width);
            progress_width_ = line.size();
            progress_shown_ = true;
        } else {
            err() << line << '\n';
        }
        err().flush();
    }

    // Ends a progress line left on a terminal, so that the next text starts afresh.
    void end_progress_line()
    {
        if (tty_ && progress_shown_) {
            err() << '\n';
            progress_shown_ = false;
            progress_width_ = 0;
        }
    }

    // Lets time pass with the engine's signals served; false as soon as the
    // device is gone.
    bool pause(int ms)
    {
        wait([this] { return disconnected_; }, ms);
        return !disconnected_;
    }
    usb_handler *engine() { return engine_; }
    bool disconnected() const { return disconnected_; }
    // What is known of the tracker: its identity, the PIN's refusals, its refusals, its loss.
    DeviceSession &device() { return *device_; }
    bool pin_rejected() const { return device_->pin_refusals() > 0; }
    // The relay said another configurator holds the device.
    bool busy() const { return busy_; }
    // The latest connect or device list found no relay server (refused, timed
    // out, or gone before it answered): the relay is out, not the tracker.
    bool relay_unreachable() const { return engine_->relay_unreachable(); }
    // Why the device refused the latest upload it refused (usb_handler::REFUSED_*).
    int refusal() const { return device_->last_refusal(); }
    // The PIN was accepted (whatever came after).
    bool authorised() const { return device_->connections() > 0; }
    // The ids whose values arrived in the latest group read.
    const QList<quint16> &received() const { return received_; }
    const QByteArray &log() const { return log_; }
    // The device's settings as last read aside (records only).
    const QByteArray &settings_copy() const { return settings_copy_; }
    // The device's settings as the last download into the image brought them
    // (records only, before the image took them).
    const QByteArray &settings_downloaded() const { return settings_downloaded_; }
    const QList<TDeviceToConfigInfo> &devices() const { return devices_; }

    // Waits for the relay's device list; false when the server cannot be reached.
    // list_received() then tells an empty list from none at all.
    bool fetch_devices(const TServerAddress &server)
    {
        got_list_ = false;
        list_result_ = run_unconnected(usb_handler::OP_DEVICE_LIST, [&] {
            QMetaObject::invokeMethod(engine_, "update_server_param", Qt::QueuedConnection,
                                      Q_ARG(TServerAddress, server));
        }, kRelayAnswerTimeoutMs);
        return got_list_;
    }
    bool list_received() const { return list_result_ == usb_handler::RESULT_DONE; }

    // Starts an operation that needs no connected device (the connection
    // itself, the relay's list) and waits for its end; returns its result.
    int run_unconnected(int operation, const std::function<void()> &start, int idle_timeout_ms = kIdleTimeoutMs)
    {
        if (interruption_requested())
            return kInterrupted;
        const int before = ended_[operation].count;
        start();
        const bool ended = wait([&] { return ended_[operation].count > before; }, idle_timeout_ms);
        return ended ? ended_[operation].result : int(usb_handler::RESULT_NO_ANSWER);
    }

    // Starts an operation on the connected device and waits for its end, or for
    // the device to go (a request still waiting for the dispatcher is never
    // served once the connection is gone), or for `idle_timeout_ms` without a
    // sign of progress; returns its result.
    int run(int operation, const std::function<void()> &start, int idle_timeout_ms = kIdleTimeoutMs)
    {
        if (interruption_requested())
            return kInterrupted;  // the step before it was the last
        const int before = ended_[operation].count;
        start();
        const bool ended = wait([&] { return ended_[operation].count > before || disconnected_; }, idle_timeout_ms);
        if (ended && ended_[operation].count == before)
            serve_last_reports();
        return ended && ended_[operation].count > before ? ended_[operation].result
                                                         : int(usb_handler::RESULT_NO_ANSWER);
    }

    // Waits for `done` (a workflow's end, told by the engine's reports served
    // on context()), or for the device to go, or for `idle_timeout_ms` without
    // progress; true when `done`.
    bool wait_for(const std::function<bool()> &done, int idle_timeout_ms = kIdleTimeoutMs)
    {
        const bool ended = wait([&] { return done() || disconnected_; }, idle_timeout_ms);
        if (ended && !done())
            serve_last_reports();
        return done();
    }
    // Where the engine's reports are served: a workflow's own connections go here.
    QObject *context() { return &context_; }

    void disconnect()
    {
        if (!engine_->is_connected())
            return;
        disconnected_ = false;
        engine_->stop_connection();
        wait([&] { return disconnected_; }, 20000);
    }

    // The longest the engine may show no sign of progress before an action is
    // given up: above its longest single wait (30 s for a relay reply, 15 s a
    // file piece), far below a transfer's length, which is not limited.
    static constexpr int kIdleTimeoutMs = 90000;
    // The relay's list or connect result may come slowly for as long as the
    // link gives the longest answer, after the socket's connection and the
    // request's write (5 s each): the wait for them outlasts the link's.
    static constexpr int kRelayAnswerTimeoutMs =
        CConfiguratorHandlerPort::kRelayWaitMs * CConfiguratorHandlerPort::kRelayAnswerWaits + 30000;

private:
    // An operation that ends the connection says so before its own end: once
    // the worker's pass is over, that end has been sent, if it comes.
    void serve_last_reports()
    {
        wait_dispatcher_pass(engine_);
        // The device's account first, as the engine's reports reach it before anyone.
        QCoreApplication::sendPostedEvents(device_.get());
        QCoreApplication::sendPostedEvents(&context_);
    }

    // Waits for `done`, asleep until an event comes; gives up after `timeout_ms`
    // in which the engine showed no progress.
    bool wait(const std::function<bool()> &done, int timeout_ms)
    {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.start(timeout_ms);
        QTimer *outer = deadline_;
        deadline_ = &deadline;
        while (!done() && deadline.isActive())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        deadline_ = outer;
        return done();
    }

    // Progress restarts the idle deadline of the wait under way.
    void note_progress()
    {
        if (deadline_ && deadline_->isActive())
            deadline_->start();
    }

    void progress(int percent)
    {
        if (percent == last_percent_)
            return;
        last_percent_ = percent;
        if (tty_) {
            const int filled = percent * 30 / 100;
            err() << '\r' << '[' << QString(filled, QLatin1Char('#')) << QString(30 - filled, QLatin1Char(' '))
                  << "] " << QString::number(percent).rightJustified(3) << '%';
            progress_shown_ = percent != 0;
            if (!progress_shown_)
                err() << '\r' << QString(40, QLatin1Char(' ')) << '\r';
        } else if (percent != 0) {
            err() << percent << "%\n";
        }
        err().flush();
    }


    DeviceData data_;
    StepHook step_hook_;
    bool identity_read_ = false;
    QTimer *deadline_ = nullptr;  // of the wait under way
    QTranslator translator_;
    usb_handler *engine_ = nullptr;
    std::unique_ptr<EngineThread> thread_;
    QObject context_;
    std::unique_ptr<DeviceSession> device_;
    bool english_ = false;
    bool tty_ = false;
    bool quiet_ = false;
    QString last_status_;
    bool progress_shown_ = false;
    int progress_width_ = 0;
    int last_percent_ = 0;
    struct Ended {
        int count = 0;
        int result = 0;
    };
    QMap<int, Ended> ended_;
    QString busy_text_;
    bool busy_ = false;
    QList<quint16> received_;
    bool disconnected_ = false;
    bool got_list_ = false;
    int list_result_ = usb_handler::RESULT_NO_ANSWER;
    QList<TDeviceToConfigInfo> devices_;
    QByteArray log_;
    QByteArray settings_copy_;
    QByteArray settings_downloaded_;
};

// The reason follows what happened: no answer or a line gone, an answer that
// failed a check, or the device's own refusal. (A failed transfer also ends the
// connection, so that the device counts as lost whatever the reason.)
inline int result_status(int result, const QString &what = PexoTool::tr("operation"))
{
    switch (result) {
    case usb_handler::RESULT_DONE: return EXIT_OK;
    case usb_handler::RESULT_CANCELLED: return fail(PexoTool::tr("cancelled"), EXIT_CANCELLED);
    case kInterrupted:
        report(QStringLiteral("interrupted"), true);
        return fail(PexoTool::tr("interrupted: the %1 was not begun, nor anything after it").arg(what), EXIT_CANCELLED);
    case usb_handler::RESULT_NO_ANSWER:
        return fail(PexoTool::tr("the device was lost (no answer, or the line went away)"), EXIT_LOST);
    case usb_handler::RESULT_REFUSED: return fail(PexoTool::tr("the device refused the %1").arg(what), EXIT_REFUSED);
    default: return fail(PexoTool::tr("the %1 failed: the device's answer failed a check").arg(what), EXIT_FAILED);
    }
}

// An upload's result, with the device's reason when it refused.
inline int upload_status(const Session &s, int result, const QString &what)
{
    if (result != usb_handler::RESULT_REFUSED)
        return result_status(result, what);
    const Message reason = UploadRefusal::reason(s.refusal());
    const Message why = reason.isEmpty() ? Message::plain(QString())
                                         : Message::join({Message::plain(QString()), reason}, QStringLiteral(": "));
    return fail(PexoTool::tr("the device refused the %1%2").args({Message::plain(what), why}), EXIT_REFUSED);
}

} // namespace device_tool
