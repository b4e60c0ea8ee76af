/*
 * Updates the firmware of a tracker's CAN co-processor from the command line. take_options()
 * checks the options and take_password() then finds the password, for which it needs the login and
 * the flag already stored. run() reads the co-processor's present version and hands the rest to
 * CanUpdate, whose callbacks in Tool_can_update turn the service's answer, the percentage and the
 * way it ended into output and an exit status. run() leaves the action's members as they are, so
 * the same login, password and service settings can serve one tracker after another.
 */
#include "can_update_action.h"

#include "can_credentials.h"
#include "can_loader.h"
#include "can_update.h"
#include "device_session.h"
#include "service_options.h"
#include "param_dictionary.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>

#include <cmath>
#include <cstring>
#include <memory>

namespace device_tool {

// The 120 here and in add_options() is text only; without --timeout, stall_limit_s_ keeps the
// value it was initialised with, so the three must be changed together.
const char kCanUpdateUsage[] =
    "  can-update --login LOGIN [--password-stdin] [--service ADDRESS:PORT] [--host NAME]\n"
    "             [--timeout SECONDS]\n"
    "                                fetch the CAN co-processor's firmware from the CAN-LOG\n"
    "                                service, send it to the tracker and follow the update;\n"
    "                                the password is the first line of standard input with\n"
    "                                --password-stdin, else the one remembered for LOGIN;\n"
    "                                gives up after SECONDS (default 120) without progress\n";

namespace {

// The window's texts, kept in its context so that one translation serves both.
const char kVersionLine[] = QT_TRANSLATE_NOOP("MainWindow", "Версия процессора: X0%1-%2-%3\n");
const char kPercentLine[] = QT_TRANSLATE_NOOP("MainWindow", "Процент обновления ПО CAN процессора: %1\n");

// The co-processor's version as the window shows it: hard in decimal after
// "X0", model and soft as two lower-case hexadecimal digits.
QString version_line(const Session &s, const TCan_boot_inf &info)
{
    // Hard 1, model 10 and soft 31 give X01-0a-1f. The casts have small integer fields formatted
    // as numbers, not as characters.
    return s.text("MainWindow", kVersionLine, "Processor version: X0%1-%2-%3\n")
        .arg(uint(info.hard))
        .arg(uint(info.model), 2, 16, QLatin1Char('0'))
        .arg(uint(info.soft), 2, 16, QLatin1Char('0'));
}


void wipe(QString &secret)
{
    // Overwritten before clearing, as clear() alone would only let go of the characters. fill()
    // first detaches a shared string, so another copy keeps its own text; run() relies on that for
    // password_.
    secret.fill(QChar(0));
    secret.clear();
}

} // namespace

Can_update_action::Can_update_action() : config_(Can_service_config::defaults()) {}

Can_update_action::~Can_update_action()
{
    wipe(password_);
}

void Can_update_action::add_options(QCommandLineParser &p)
{
    p.addOption({QStringLiteral("login"), QStringLiteral("can-update: the CAN-LOG service login."),
                 QStringLiteral("LOGIN")});
    p.addOption({QStringLiteral("password-stdin"),
                 QStringLiteral("can-update: the password is the first line of standard input.")});
    p.addOption({QStringLiteral("service"), QStringLiteral("can-update: where the update service is."),
                 QStringLiteral("ADDRESS:PORT")});
    p.addOption({QStringLiteral("host"), QStringLiteral("can-update: the name sent in the Host line."),
                 QStringLiteral("NAME")});
    p.addOption({QStringLiteral("timeout"),
                 QStringLiteral("can-update: give up after SECONDS without progress (default 120)."),
                 QStringLiteral("SECONDS")});
}

bool Can_update_action::take_options(const QCommandLineParser &p, bool given, QString *error)
{
    // Must name each option of add_options(): one left out would be silently accepted with another
    // command.
    static const char *const names[] = {"login", "password-stdin", "service", "host", "timeout"};
    if (!given) {
        for (const char *name : names)
            if (p.isSet(QLatin1String(name))) {
                *error = PexoTool::tr("--%1 is for can-update").arg(QLatin1String(name));
                return false;
            }
        return true;
    }
    login_ = p.value(QStringLiteral("login"));
    if (login_.isEmpty()) {
        *error = PexoTool::tr("can-update needs --login LOGIN");
        return false;
    }
    password_stdin_ = p.isSet(QStringLiteral("password-stdin"));
    if (p.isSet(QStringLiteral("service"))) {
        const QString v = p.value(QStringLiteral("service"));
        if (!parse_service_address(v, &config_.address, &config_.port)) {
            *error = PexoTool::tr("--service takes ADDRESS:PORT, not '%1'").arg(v);
            return false;
        }
    }
    if (p.isSet(QStringLiteral("host"))) {
        const QString v = p.value(QStringLiteral("host"));
        // Checked before toLatin1(), which cannot carry characters outside Latin-1.
        if (!is_host_name(v)) {
            *error = PexoTool::tr("--host takes a host name, not '%1'").arg(v);
            return false;
        }
        config_.host_name = v.toLatin1();
    }
    if (p.isSet(QStringLiteral("timeout"))) {
        bool ok = false;
        stall_limit_s_ = p.value(QStringLiteral("timeout")).toInt(&ok);
        // toInt() gives 0 with ok false for text such as 'abc'; 0 and 3601 are numbers but out of
        // range.
        if (!ok || stall_limit_s_ < 1 || stall_limit_s_ > 3600) {
            *error = PexoTool::tr("--timeout takes seconds, 1..3600");
            return false;
        }
    }
    return true;
}

bool Can_update_action::take_password(QString *error)
{
    if (password_stdin_) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            *error = PexoTool::tr("cannot read standard input");
            return false;
        }
        QByteArray line = in.readLine(1024);
        // Only line ends go: a space before them stays, as it may belong to the password.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        password_ = QString::fromLocal8Bit(line);
        // The raw bytes are a second copy of the password, blanked as soon as it is converted.
        line.fill('\0');
        if (password_.isEmpty()) {
            *error = PexoTool::tr("--password-stdin: no password on standard input");
            return false;
        }
        return true;
    }
    QSettings settings;
    const std::unique_ptr<Secret_store> store = make_system_secret_store();
    if (!Can_credentials(&settings, store.get()).password(login_, &password_)) {
        *error = PexoTool::tr("no password remembered for '%1': give it with --password-stdin").arg(login_);
        return false;
    }
    return true;
}

// One read of the co-processor information (parameters 2998 and 2999).
int Can_update_action::read_info(Session &s, TCan_boot_inf *info) const
{
    usb_handler *e = s.engine();
    // Turned back below before the result is looked at, so no return leaves the session quiet.
    s.set_quiet(true);
    const int r = s.run(usb_handler::OP_CAN_INFO, [e] { e->download_can_info(); }, 60000);
    s.set_quiet(false);
    if (r == usb_handler::RESULT_DONE) {
        *info = s.data().can_boot_info();
        return EXIT_OK;
    }
    if (r == usb_handler::RESULT_FAILED)  // an invalid record: the engine says so
        return fail(s.last_status().isEmpty() ? PexoTool::tr("the CAN co-processor information is invalid")
                                              : s.last_status(),
                    EXIT_FAILED);
    return result_status(r, PexoTool::tr("CAN co-processor information read"));
}

namespace {

// The CAN update as pexo-tool tells it: the service's answer and the
// percentage on standard error, the version now run on standard output, and
// an exit status for each way it can end.
class Tool_can_update : private CanUpdate::Host
{
public:
    // update_ gets *this before label_ and the two statuses are initialised, so no callback may
    // come before run() calls start().
    Tool_can_update(Session &s, const Can_service_config &config, int stall_limit_s)
        : s_(s), update_(s.device(), *this), stall_limit_s_(stall_limit_s)
    {
        update_.set_service(config);
        update_.set_stall_limit(stall_limit_s);
        label_ = s.text("MainWindow", kPercentLine, "CAN processor update: %1 %\n").trimmed();
    }

    // Starts the update and waits while the callbacks set status_. The wait's limit is a day
    // (86,400,000 ms), leaving it to the stall limit and the exchange's own time-outs to end the
    // update sooner.
    int run(const TCan_boot_inf &info, const QString &login, QString &password)
    {
        update_.start(info, login, password, false);
        // The exchange tells nothing to the engine: its own time-outs end it.
        if (!s_.wait_for([this] { return !update_.running(); }, 24 * 3600 * 1000)) {
            // Quiet mode and the progress line are put right here too, so this path does not
            // depend on finished() being called.
            update_.abandon();
            s_.set_quiet(false);
            s_.end_progress_line();
            return fail(PexoTool::tr("the device was lost during the CAN co-processor update"), EXIT_LOST);
        }
        return status_;
    }

private:
    void exchange_done(int result) override
    {
        // Null for a result that has no text of its own; its number is shown instead.
        const char *text = can_update_result_text(result);
        const QString message = text ? s_.text("MainWindow", text)
                                     : PexoTool::tr("the update service gave result %1").arg(result);
        // Reported here, so finished() adds nothing for ServiceRefused and the error appears once.
        if (result != CAN_UPD_OK) {
            status_ = fail(message, EXIT_FAILED);  // nothing goes to the tracker
            return;
        }
        err() << message << '\n';
        err().flush();
    }
    // Asked before the image is sent. A step that does not give EXIT_OK stops it, and its status
    // is kept so that finished() can tell this NotSent from a lost device.
    bool may_send() override
    {
        step_status_ = s_.step(UnitStep::TransferBegun);
        return step_status_ == EXIT_OK;
    }
    void following() override
    {
        // Quiet lasts until finished(). The TransferDone status does not stop the update, but
        // becomes the exit status if it ends as Updated.
        s_.set_quiet(true);
        // The tracker has the image: what follows is only watched.
        step_status_ = s_.step(UnitStep::TransferDone);
    }
    void percent(int percent) override { s_.show_progress_line(label_.arg(percent)); }
    // Ends the progress line before anything is printed, so that messages start on a line of their
    // own.
    void finished(const CanUpdate::Result &r) override
    {
        s_.set_quiet(false);
        s_.end_progress_line();
        switch (r.outcome) {
        case CanUpdate::Result::ServiceRefused:
            return;  // said as the service answered
        case CanUpdate::Result::NotSent:
            if (step_status_ != EXIT_OK) {
                status_ = step_status_;  // said by the job's account
                return;
            }
            status_ = fail(PexoTool::tr("the device was lost during the CAN co-processor update"), EXIT_LOST);
            return;
        case CanUpdate::Result::Lost:
            status_ = fail(PexoTool::tr("the device was lost during the CAN co-processor update"), EXIT_LOST);
            return;
        case CanUpdate::Result::SendFailed:
            status_ = result_status(r.send_result, PexoTool::tr("CAN co-processor firmware upload"));
            return;
        case CanUpdate::Result::Stalled:
            status_ = fail(PexoTool::tr("the CAN co-processor update made no progress for %1 s").arg(stall_limit_s_),
                           EXIT_FAILED);
            return;
        case CanUpdate::Result::Updated:
            // The outcome can be Updated and the record still not valid; no version is printed
            // then.
            if (!r.info.valid) {
                status_ = fail(PexoTool::tr("the CAN co-processor information is invalid"), EXIT_FAILED);
                return;
            }
            // The new version goes to standard output, while run() prints the old one to standard
            // error, so a script can tell them apart.
            out() << version_line(s_, r.info);
            out().flush();
            report(QStringLiteral("version"), version_line(s_, r.info).trimmed());
            status_ = step_status_;
            return;
        }
    }

    Session &s_;
    CanUpdate update_;
    int stall_limit_s_;
    QString label_;
    // Failure until a callback says otherwise, so an end that set nothing is not taken for
    // success.
    int status_ = EXIT_FAILED;
    int step_status_ = EXIT_OK;
};

} // namespace

int Can_update_action::run(Session &s) const
{
    DeviceData &data = s.data();
    if (!data.caps().has_can)
        return fail(PexoTool::tr("device type %1 has no CAN co-processor").arg(data.device_type()), EXIT_USAGE);
    TCan_boot_inf info;
    const int status = read_info(s, &info);
    if (status != EXIT_OK)
        return status;
    err() << version_line(s, info);
    err().flush();

    // A copy for this tracker, wiped once the service has had it; ours goes with us.
    QString password = password_;
    // The temporary lives to the end of this statement, so it is there for the callbacks that come
    // during the wait.
    const int result = Tool_can_update(s, config_, stall_limit_s_).run(info, login_, password);
    wipe(password);
    return result;
}

} // namespace device_tool
