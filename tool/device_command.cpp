// pexo-tool device / devices: the device operations from the command line,
// driving the same engine as the window, in its worker thread.
#include "commands.h"

#include "can_update_action.h"
#include "device_action.h"
#include "device_requests.h"
#include "cli.h"
#include "control_escape.h"
#include "device_session.h"
#include "messages.h"
#include "named_settings.h"
#include "guarded_upload.h"
#include "param_dictionary.h"
#include "settings_backup.h"
#include "settings_blob.h"
#include "settings_compare.h"
#include "settings_file.h"
#include "settings_session.h"
#include "state_value.h"
#include "text_codec.h"
#include "whole_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

using namespace device_tool;

namespace {

// The parameter whose value names a tracker's backup folder and is compared with the IMEI that a
// job expects.
constexpr quint16 kImeiParam = 5;

// Which settings a tracker held, for a job's journal: SHA-1 of their records.
QString settings_hash(const QByteArray &records)
{
    // Empty records would also give a normal-looking hash, so a caller that may have no copy has
    // to test for that first, as report_before() does.
    return QString::fromLatin1(QCryptographicHash::hash(records, QCryptographicHash::Sha1).toHex());
}

const char kActions[] =
    "Operations on a tracker over USB (--usb, the default) or through a relay server (--relay).\n"
    "\n"
    "Actions:\n"
    "  info                          device type, IMEI, versions, serial\n"
    "  state GROUP                   one state group (0..12): \"name = value\" lines\n"
    "  get NAME...                   settings by name, read from the tracker: NAME=VALUE lines\n"
    "  set NAME=VALUE...             settings by name: the tracker's settings are read, changed\n"
    "                                and uploaded as settings-upload does (backup, read-back);\n"
    "                                a value the device type's pages cannot show is refused with\n"
    "                                what is allowed, before anything is sent\n"
    "  settings-download FILE.psf    download the settings into a settings file\n"
    "  settings-upload FILE.psf      load a settings file and upload it: first the device's settings\n"
    "                                are saved in the user's data directory as backups/IMEI/\n"
    "                                yyyyMMdd-HHmmss.psf (the path is shown; nothing is sent when\n"
    "                                that fails), then after the upload\n"
    "                                they are read back and compared: every field that differs is\n"
    "                                listed (\"id sub-id field: sent X, read Y\") and the exit is 1;\n"
    "                                a file that is not a whole, signed settings file with every\n"
    "                                record of the device's type, or holds empty settings, is\n"
    "                                refused with exit 2 before anything is sent\n"
    "  log FILE                      download the device log (UTF-8); its pieces carry no position,\n"
    "                                so a relay server that sends one reply twice can put a piece in\n"
    "                                the wrong place unnoticed: where that matters, read it over USB\n"
    "  backup DIR                    the settings as the tracker holds them, as DIR/IMEI/\n"
    "                                yyyyMMdd-HHmmss.psf (never over another file)\n"
    "  firmware FILE.pbf             upload a firmware file\n";

// What the help says of the engine's actions beside their names.
QString request_action_words(const QString &action)
{
    if (action == QLatin1String("output"))
        return QStringLiteral("digital output N");
    if (action == QLatin1String("ext-output"))
        return QStringLiteral("extension unit output N");
    return QString();
}

// The engine's commands, counter resets and outputs, as its request table
// offers them: "ACTION NAME" with the names, or "ACTION N on|off" with the range.
QString request_actions_usage()
{
    // The words start at column 32, counted from 0, and a line may be 94 characters long. A head
    // longer than 31 characters is not cut; its words then simply start one space after it.
    constexpr int kColumn = 32, kWidth = 94;
    QString usage;
    for (const QString &action : tool_actions()) {
        const QList<const TRequest *> rows = tool_requests(action);
        QStringList names;
        bool numbered_apart = false;
        int numbers = 0;
        for (const TRequest *r : rows) {
            const QStringList own = tool_names(*r);
            // A request that takes numbers but has no "%1" in its name wants the number as an
            // argument of its own, as in "output N on". With "%1" the number is part of the name,
            // and the names are listed like any others.
            numbered_apart = numbered_apart || (r->numbers && !QLatin1String(r->tool_name).contains(QLatin1String("%1")));
            numbers = qMax<int>(numbers, r->numbers);
            // More than two names are shortened to "first..last"; one or two are written out.
            names << (own.size() > 2 ? own.first() + QStringLiteral("..") + own.last() : own.join(QStringLiteral(" | ")));
        }
        QString head = QStringLiteral("  ") + action;
        QStringList words;
        if (numbered_apart) {
            head += QStringLiteral(" N ") + names.join(QLatin1Char('|'));
            words << request_action_words(action) + QStringLiteral(" (1..%1)").arg(numbers);
        } else {
            head += QStringLiteral(" NAME");
            // The separator is joined to the name before it, so a broken line ends with "|" and
            // the next one starts with a name.
            for (int i = 0; i < names.size(); ++i)
                words << names[i] + (i + 1 < names.size() ? QStringLiteral(" |") : QString());
        }
        QString line = head.leftJustified(kColumn - 1) + QLatin1Char(' ');
        bool first = true;
        for (const QString &w : words) {
            // With 60 characters on the line, a word of 34 would make 95 with its space, so it
            // moves to the next line. `first` keeps a word that is too wide even for a fresh line
            // from leaving an empty line before it.
            if (!first && line.size() + 1 + w.size() > kWidth) {
                usage += line + QLatin1Char('\n');
                line = QString(kColumn, QLatin1Char(' '));
                first = true;
            }
            line += (first ? QString() : QStringLiteral(" ")) + w;
            first = false;
        }
        usage += line + QLatin1Char('\n');
    }
    return usage;
}

const char kUsageEnd[] =
    "\n"
    "With --json the result is one JSON object on standard output: \"action\", \"status\" (the exit\n"
    "status), \"ok\", \"errors\" (what was said on standard error) and what the action found:\n"
    "\"values\" (info, state), \"settings\" (get, set), \"backup\", \"verified\" and \"differences\"\n"
    "(set, settings-upload), \"devices\" (devices); \"relay_unreachable\": true when the relay server\n"
    "could not be reached (refused, timed out, or the connection went before it answered).\n"
    "Interrupted (Ctrl-C, SIGINT or SIGTERM), an action lets the step under way end (a\n"
    "transfer is not cut in the middle), begins no other, and says what the tracker then\n"
    "holds (\"interrupted\": true); exit status 7. A second interruption stops at once.\n"
    "exit status: 0 done, 1 failed, 2 usage, 3 no connection, 4 PIN rejected, 5 device lost,\n"
    "             6 refused by the device, 7 cancelled, 10 a setting by name or its value refused\n"
    "             (set: nothing is sent)\n"
    "time-outs:   an action ends as soon as the device is lost, and is given up (exit 5) after 90 s\n"
    "             in which the device showed no progress; a long transfer that goes on is not cut\n"
    "  can-update: 1 when the update service refuses (its text; nothing is sent to the device),\n"
    "             the co-processor information is invalid, or the update makes no progress;\n"
    "             2 also for a device type without a CAN co-processor or no password;\n"
    "             5 when the device is lost; 6 when it refuses the image\n";

// The options "device" and "devices" share.
void add_target_options(QCommandLineParser &p)
{
    p.addOption({QStringLiteral("usb"), QStringLiteral("The tracker on USB (the default).")});
    p.addOption({QStringLiteral("port"),
                 QStringLiteral("The tracker's serial port by name or path (default: the first port with the "
                                "tracker's USB identifiers)."),
                 QStringLiteral("NAME")});
    p.addOption({QStringLiteral("relay"), QStringLiteral("The relay server."), QStringLiteral("HOST:PORT")});
    p.addOption({QStringLiteral("device"), QStringLiteral("The tracker's identifier on the relay server."),
                 QStringLiteral("ID")});
    p.addOption({QStringLiteral("pin"), QStringLiteral("The tracker's access PIN, four characters."),
                 QStringLiteral("PIN")});
    p.addOption(cli::lang_option());
    p.addOption(cli::verbose_option());
    p.addOption(cli::json_option());
    p.addOption({QStringLiteral("stats"),
                 QStringLiteral("Then \"N exchanges, B bytes, T ms\" of the action on standard error.")});
    p.addOption({QStringLiteral("no-backup"), QStringLiteral("settings-upload, set: no backup first.")});
    p.addOption({QStringLiteral("no-verify"), QStringLiteral("settings-upload, set: no read-back after.")});
}

// The options given; false with a message on anything malformed.
bool read_options(const QCommandLineParser &p, Options *o, QString *error)
{
    // A path as given, relative or not; a bare name ("ttyACM0", "COM3") as the system lists it.
    if (p.isSet(QStringLiteral("port"))) {
        const QString port = p.value(QStringLiteral("port"));
        // Native separators are converted first, so a Windows path counts as a path too. For
        // example, "dev/tty1" given in /home/a becomes "/home/a/dev/tty1", while "COM3" stays as
        // it is.
        o->port = QDir::fromNativeSeparators(port).contains(QLatin1Char('/')) ? QFileInfo(port).absoluteFilePath()
                                                                              : port;
    }
    if (p.isSet(QStringLiteral("relay"))) {
        const QString v = p.value(QStringLiteral("relay"));
        if (!parse_server(v, &o->server)) {
            *error = PexoTool::tr("--relay takes HOST:PORT, not '%1'").arg(v);
            return false;
        }
        o->relay = true;
    }
    // USB is just the absence of a relay, so --usb sets nothing and is looked at only to refuse
    // the pair. The relay option must have been read before this.
    if (p.isSet(QStringLiteral("usb")) && (o->relay)) {
        *error = PexoTool::tr("--usb and --relay: one or the other");
        return false;
    }
    if (o->relay && p.isSet(QStringLiteral("port"))) {
        *error = PexoTool::tr("--port is for --usb");
        return false;
    }
    // An empty identifier is accepted here because "devices" needs none; run_on_device() refuses
    // it when a relay is used without a listed target.
    o->device_id = p.value(QStringLiteral("device"));
    // An absent option leaves the PIN empty, and run_on_device() then hands none to the engine. An
    // empty PIN given on purpose fails the length test.
    if (p.isSet(QStringLiteral("pin"))) {
        o->pin = p.value(QStringLiteral("pin"));
        if (o->pin.size() != 4) {
            *error = PexoTool::tr("--pin takes four characters");
            return false;
        }
    }
    if (!cli::language(p, &o->lang, error))
        return false;
    o->verbose = p.isSet(QStringLiteral("verbose"));
    o->stats = p.isSet(QStringLiteral("stats"));
    o->backup = !p.isSet(QStringLiteral("no-backup"));
    o->verify = !p.isSet(QStringLiteral("no-verify"));
    o->action = p.positionalArguments();
    // value(0) gives an empty string when there is no action, so "devices" with --no-backup or
    // --no-verify is refused by the test below as well.
    const QString action = o->action.value(0);
    if ((!o->backup || !o->verify) && action != QLatin1String("settings-upload") && action != QLatin1String("set")) {
        *error = PexoTool::tr("--no-backup and --no-verify are for settings-upload and set");
        return false;
    }
    return true;
}

QString param_label(const TParamInfo &p, int lang)
{
    return QString::fromUtf8(lang ? p.name_en : p.name_ru);
}

// "name = value" for one record, in the chosen language; a value that did not
// arrive is shown as the window shows it.
QString state_value(const DeviceData &data, const TParamInfo &p, bool arrived)
{
    const QByteArray value = data.param_value(p.id);
    QString text;
    // Decided before the value is looked at: the bytes in `data` do not tell whether this read
    // delivered them.
    if (!arrived) {
        text = QStringLiteral("---");
    } else if (p.type == PARAM_TEXT) {
        // Texts are NUL-padded; the authorised key fills its field.
        text = present_state_value(STATE_TEXT, p.type, value, quint16(p.id == 1257 ? p.size : p.size - 1), {}, {})
                   .toString();
    } else if (p.type == PARAM_BYTES) {
        // Bytes are shown in hex with spaces between them: 0x0A 0xFF becomes "0a ff".
        text = QString::fromLatin1(value.toHex(' '));
    } else if (p.id == 10) {
        text = present_state_value(STATE_DATETIME, p.type, value, 0, {}, {})
                   .toDateTime()
                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
    } else {
        const QVariant v = present_state_value(STATE_NUMBER, p.type, value, 0, {}, {});
        // A float is shown with six significant digits, so 12.3456789 becomes 12.3457; integers go
        // through toString() unrounded.
        text = v.userType() == QMetaType::Float ? QString::number(double(v.toFloat()), 'g', 6) : v.toString();
    }
    return text;
}


// Prints the records of a group read, "---" for values that did not arrive;
// names those on standard error and fails when there are any.
int print_group(const Session &s, const DeviceData &data, const QList<const TParamInfo *> &records, int lang)
{
    QStringList missing;
    QJsonArray values;
    for (const TParamInfo *p : records) {
        // received() is what tells a value that is missing from one that arrived as zero or empty,
        // so it has to describe the read that the caller has just made.
        const bool arrived = s.received().contains(quint16(p->id));
        const QString value = state_value(data, *p, arrived);
        if (json_output()) {
            // Keys that stay whatever the language; the value's name in it beside.
            QJsonObject v;
            v.insert(QStringLiteral("id"), p->id);
            v.insert(QStringLiteral("name"), QString::fromUtf8(p->name_en));
            v.insert(QStringLiteral("label"), param_label(*p, lang));
            v.insert(QStringLiteral("arrived"), arrived);
            // The "value" key is left out for a missing value, so that a script does not take the
            // "---" of the text form for data.
            if (arrived)
                v.insert(QStringLiteral("value"), value);
            values.append(v);
        } else {
            out() << param_label(*p, lang) << " = " << value << '\n';
        }
        if (!arrived)
            missing << param_label(*p, lang);
    }
    // What did arrive is printed and reported before the failure is returned. This is why callers
    // let RESULT_FAILED through to this function: a partial read still shows its values, with the
    // missing ones named and exit status 1.
    out().flush();
    if (json_output())
        report(QStringLiteral("values"), values);
    if (missing.isEmpty())
        return EXIT_OK;
    return fail(PexoTool::tr("%1 of %2 values did not arrive: %3")
                    .arg(missing.size()).arg(records.size()).arg(missing.join(QStringLiteral(", "))),
                EXIT_FAILED);
}

} // namespace

// The action's arguments, checked before anything is connected.
bool device_tool::check_device_action(const QStringList &a, QString *error)
{
    // These lists serve twice: they give the number of arguments, and the last branch below treats
    // a name that is in neither of them as unknown. Actions with another count (info, can-update,
    // output, ext-output) are handled in branches of their own.
    static const QStringList one_arg = {"state", "settings-download", "settings-upload", "log",
                                        "firmware", "command", "reset", "backup"};
    static const QStringList by_name = {"get", "set"};
    if (a.isEmpty()) {
        *error = PexoTool::tr("no action given");
        return false;
    }
    const QString &name = a.first();
    // The comma expression sets the message and yields false, so the return value and *error stay
    // together.
    if (name == QLatin1String("can-update"))
        return a.size() == 1 || (*error = PexoTool::tr("can-update: unknown argument '%1'").arg(a.at(1)), false);
    if (name == QLatin1String("info"))
        return a.size() == 1 || (*error = PexoTool::tr("info takes no argument"), false);
    // The branches below use a.at(1) without asking again, so the count has to be settled here for
    // the one-argument actions.
    if (one_arg.contains(name) && a.size() != 2) {
        *error = PexoTool::tr("%1 takes one argument").arg(name);
        return false;
    }
    bool ok = false;
    if (by_name.contains(name)) {
        if (a.size() < 2) {
            *error = PexoTool::tr("%1 takes one or more %2").arg(name, name == QLatin1String("get") ? "NAMEs"
                                                                                                       : "NAME=VALUE");
            return false;
        }
        // The names are known before anything is connected; the values are
        // checked against the device's own type once it is.
        for (const QString &arg : a.mid(1)) {
            // For get the whole argument is the name and the value stays empty; for set
            // parse_assignment() replaces both parts.
            QPair<QString, QString> assignment(arg, QString());
            if (name == QLatin1String("set") && !parse_assignment(arg, &assignment, error))
                return false;
            const TRecordLayout *record = nullptr;
            const TRecordField *field = nullptr;
            quint16 id = 0, sub = 0;
            // The lookup's results are dropped: only whether the name exists matters here. The
            // value is converted later, in set_by_name(), when the device type is known.
            if (!find_setting_name(assignment.first, &record, &field, &id, &sub)) {
                *error = PexoTool::tr("no setting is named '%1' ('pexo-tool schema' lists them)").arg(assignment.first);
                return false;
            }
        }
    } else if (name == QLatin1String("state")) {
        const int g = a.at(1).toInt(&ok);
        if (!ok || g < 0 || g > 12) {
            *error = PexoTool::tr("state takes a group number 0..12");
            return false;
        }
    } else if (name == QLatin1String("command")) {
        if (!find_tool_request(name, a.at(1), nullptr)) {
            *error = PexoTool::tr("unknown command '%1'").arg(a.at(1));
            return false;
        }
    } else if (name == QLatin1String("reset")) {
        if (!find_tool_request(name, a.at(1), nullptr)) {
            *error = PexoTool::tr("unknown counter '%1'").arg(a.at(1));
            return false;
        }
    } else if (name == QLatin1String("settings-upload") || name == QLatin1String("firmware")) {
        // For firmware this is the whole check before connecting; a directory is refused like a
        // file that is absent.
        if (!QFileInfo(a.at(1)).isFile()) {
            *error = PexoTool::tr("cannot open %1").arg(a.at(1));
            return false;
        }
        if (name == QLatin1String("settings-upload")) {
            // A file that is no whole settings file would be laid over an empty
            // image and wipe the device: refused before anything is connected.
            QByteArray blob;
            QString why;
            if (read_settings_file(a.at(1), &blob, &why) != SettingsFileRead::Ok) {
                *error = PexoTool::tr("cannot open %1: %2").arg(a.at(1), why);
                return false;
            }
            // This first check has no device type to go by. perform() makes the second one, with
            // check_settings_file(), once the tracker has told its type.
            const TSettingsFileFit fit = check_settings_blob(blob);
            if (!fit.ok()) {
                *error = PexoTool::tr("%1 is not a whole settings file: %2; nothing was sent")
                             .arg(a.at(1), fit.reason());
                return false;
            }
        }
    } else if (name == QLatin1String("output") || name == QLatin1String("ext-output")) {
        // With a wrong number of arguments n is 0 and ok stays false, so the single test below
        // refuses a wrong count, a text that is no number and a number out of range.
        const int n = a.size() == 3 ? a.at(1).toInt(&ok) : 0;
        // The "on" row supplies the highest output number. If there were no such row, the maximum
        // would be 0 and no number would pass.
        const TRequest *on = find_tool_request(name, QStringLiteral("on"), nullptr);
        const int max = on ? on->numbers : 0;
        if (!ok || n < 1 || n > max || !find_tool_request(name, a.value(2), nullptr)) {
            *error = PexoTool::tr("%1 takes N (1..%2) and on|off").arg(name).arg(max);
            return false;
        }
    } else if (!one_arg.contains(name) && !by_name.contains(name)) {
        *error = PexoTool::tr("unknown action '%1'").arg(name);
        return false;
    }
    return true;
}

namespace {

// The guarded upload as pexo-tool tells it: the backup's path on standard
// error, every field the device holds otherwise on standard output, and an exit
// status for each way it can end. Without a backup nothing is sent.
class Tool_upload : private GuardedUpload::Host
{
public:
    Tool_upload(Session &s, int lang)
        : s_(s), session_(s.data()), upload_(s.device(), session_, *this), lang_(lang)
    {
        usb_handler *e = s.engine();
        QObject::connect(e, &usb_handler::settings_copy, s.context(), [this](const QByteArray &records) {
            // The read-back: what the device holds after (what it held before
            // is the backup's copy, read or known).
            if (upload_.step() == GuardedUpload::Step::ReadBack)
                after_ = records;
        });
    }

    // `known_copy`: the device's records as this connection has just read
    // them, for the backup; empty: a copy is read for it.
    int run(bool backup, bool verify, bool skip_when_held = false, const QByteArray &known_copy = QByteArray())
    {
        // Starts the upload and waits while GuardedUpload calls the Host methods below, which
        // leave their verdicts in step_status_ and status_. Nothing is returned from those methods
        // directly, so the result is put together only after the wait.
        GuardedUpload::Options options;
        options.backup = backup;
        options.verify = verify;
        // Kept for sent(), which has to know whether a read-back is still to come.
        verify_ = verify;
        options.english = lang_ == 1;
        options.skip_when_held = skip_when_held;
        options.known_copy = known_copy;
        upload_.start(options);
        // The wait can end with the upload still running when the device is gone. It is then
        // abandoned before returning, because this object is its host and is about to be
        // destroyed.
        if (!s_.wait_for([this] { return !upload_.running(); })) {
            upload_.abandon();
            return fail(PexoTool::tr("the device was lost (no answer, or the line went away)"), EXIT_LOST);
        }
        // A refusal by the job's account or an interruption outranks the upload's own outcome.
        // After an interruption in sent(), for example, status_ may still be its initial failure,
        // while step_status_ holds the cancelled status 7 that has to be returned.
        return step_status_ != EXIT_OK ? step_status_ : status_;
    }

private:
    // What the device held before, once the backup's copy is there (whether
    // it could be kept or not).
    void report_before()
    {
        // No hash is reported when no copy was obtained, so the key's absence means that the
        // earlier settings are unknown.
        if (!session_.device_copy().isEmpty())
            report(QStringLiteral("settings_before"), settings_hash(session_.device_copy()));
    }

    void backup_saved(const QString &path) override
    {
        report_before();
        // The path goes to standard error so that standard output carries only results, such as
        // the fields that differ.
        err() << PexoTool::tr("backup: %1").arg(QDir::toNativeSeparators(path)) << '\n';
        err().flush();
        report(QStringLiteral("backup"), QDir::toNativeSeparators(path));
        UnitFacts facts;
        facts.backup = QDir::toNativeSeparators(path);
        // Taken from the report that report_before() has just filled, so that call must come
        // first. Without a device copy the text is empty.
        facts.hash_before = run_report().result.value(QStringLiteral("settings_before")).toString();
        // A refusal is only remembered here; may_send() is where it stops the upload.
        step_status_ = s_.step(UnitStep::BackedUp, facts);
    }

    // Nothing goes once the job's account has said no, or cannot record that
    // it goes, or once the action is interrupted.
    bool may_send() override
    {
        // Interruption is asked about only while no earlier step has failed, so the first reason
        // is the one that is said and returned.
        if (step_status_ == EXIT_OK && interruption_requested()) {
            report(QStringLiteral("interrupted"), true);
            step_status_ = fail(PexoTool::tr("interrupted before the upload: nothing was sent; the tracker holds "
                                             "its settings as they were"),
                                EXIT_CANCELLED);
        }
        // Recorded as the last thing before sending, so a journal that shows no TransferBegun
        // means that no settings went to the tracker in this run.
        if (step_status_ == EXIT_OK)
            step_status_ = s_.step(UnitStep::TransferBegun);
        return step_status_ == EXIT_OK;
    }

    void sent() override
    {
        // Once it is taken, a read-back that cannot be recorded is not made.
        if (s_.step(UnitStep::TransferDone) != EXIT_OK) {
            // The refusal comes after the settings were taken, so the tracker already holds them;
            // abandoning here only prevents the read-back.
            step_status_ = kStopped;
            upload_.abandon();
        } else if (verify_ && interruption_requested()) {
            // An interruption counts here only when a read-back was due. With --no-verify the work
            // is complete at this point, and finished() reports it as sent.
            report(QStringLiteral("interrupted"), true);
            step_status_ = fail(PexoTool::tr("interrupted after the upload: the tracker holds the new settings, "
                                             "not read back to be checked"),
                                EXIT_CANCELLED);
            upload_.abandon();
        }
    }

    bool send_without_backup(const GuardedUpload::BackupFailure &why) override
    {
        // A copy may have been read even though its file could not be made, and its hash is then
        // still worth reporting.
        report_before();
        using F = GuardedUpload::BackupFailure;
        const QString nothing = PexoTool::tr("; nothing was uploaded");
        // The failures fall into two kinds. Where an engine operation failed (NoIdentity,
        // NotRead), the reason is said first and result_status() derives the exit status from the
        // operation's result, so a lost device keeps its own status. The others happened on this
        // side and exit with EXIT_FAILED.
        switch (why.reason) {
        case F::NoIdentity:
            err() << "pexo-tool: " << PexoTool::tr("backup failed: the device's IMEI could not be read") << nothing << '\n';
            status_ = result_status(why.result, PexoTool::tr("identity read"));
            break;
        case F::UnusableImei:
            status_ = fail(PexoTool::tr("backup failed: the device's IMEI did not arrive or is unusable as a "
                                          "folder name") + nothing,
                           EXIT_FAILED);
            break;
        case F::NotRead:
            err() << "pexo-tool: " << PexoTool::tr("backup failed: the device's settings could not be read") << nothing << '\n';
            status_ = result_status(why.result, PexoTool::tr("settings read"));
            break;
        case F::NoFolder:
            status_ = fail(PexoTool::tr("backup failed: cannot create %1").arg(why.path) + nothing, EXIT_FAILED);
            break;
        case F::NotWritten:
            status_ = fail(PexoTool::tr("backup failed: cannot write %1: %2")
                                   .arg(why.path, why.detail.isEmpty() ? PexoTool::tr("not read back as written")
                                                                       : why.detail)
                               + nothing,
                           EXIT_FAILED);
            break;
        }
        // A script asked for a guarded upload: without a backup it is not one.
        return false;
    }

    void finished(const GuardedUpload::Result &r) override
    {
        using Outcome = GuardedUpload::Outcome;
        switch (r.outcome) {
        case Outcome::NotSent:
            // Without a refused step, NotSent follows a failed backup, and send_without_backup()
            // has already set status_; it must not be overwritten here.
            if (step_status_ != EXIT_OK)
                status_ = step_status_;
            return;  // said when asked
        case Outcome::Held:
            err() << PexoTool::tr("the device holds these settings already: nothing was sent") << '\n';
            err().flush();
            // Nothing was sent, so the settings afterwards are those from before and the same hash
            // serves for both. "verified" is true because the comparison with the tracker's copy
            // has already been made.
            report(QStringLiteral("settings_after"), run_report().result.value(QStringLiteral("settings_before")));
            report(QStringLiteral("held"), true);
            report(QStringLiteral("verified"), true);
            report(QStringLiteral("differences"), QJsonArray());
            status_ = EXIT_OK;
            return;
        case Outcome::Failed:
            // The failure may lie in the upload or in a read that came before it; the operation
            // decides which words are used, and upload_status() also gets the session to explain
            // an upload.
            status_ = r.operation == usb_handler::OP_SETTINGS_UPLOAD
                          ? upload_status(s_, r.result, PexoTool::tr("upload"))
                          : result_status(r.result, PexoTool::tr("settings read"));
            return;
        case Outcome::Sent:
            // Not read back (--no-verify): the keys stay, with nothing known.
            report(QStringLiteral("settings_after"), QJsonValue(QJsonValue::Null));
            report(QStringLiteral("verified"), QJsonValue(QJsonValue::Null));
            report(QStringLiteral("differences"), QJsonValue(QJsonValue::Null));
            status_ = EXIT_OK;
            return;
        case Outcome::VerifyCancelled:
        case Outcome::VerifyFailed:
            // The upload has gone through at this point and only its check is missing. No
            // "settings_after" or "verified" is reported, because what the tracker now holds was
            // not learned.
            err() << "pexo-tool: " << PexoTool::tr("upload verify failed: the settings could not be read back") << '\n';
            status_ = result_status(r.result, PexoTool::tr("read-back"));
            return;
        case Outcome::Differs: {
            // The hash is of what was read back, not of what was sent, so the journal records the
            // tracker's real state.
            report(QStringLiteral("settings_after"), settings_hash(after_));
            QJsonArray differences;
            for (const TSettingDifference &d : r.differences) {
                // The text form prints one line per field at once; the JSON form gathers them for
                // the report instead.
                if (!json_output()) {
                    out() << format_setting_difference(d) << '\n';
                    continue;
                }
                QJsonObject o;
                o.insert(QStringLiteral("id"), d.id);
                o.insert(QStringLiteral("sub"), d.sub);
                o.insert(QStringLiteral("field"), d.field);
                o.insert(QStringLiteral("sent"), d.sent);
                o.insert(QStringLiteral("read"), d.read);
                differences.append(o);
            }
            out().flush();
            report(QStringLiteral("verified"), false);
            report(QStringLiteral("differences"), differences);
            // The fields by name, so that one line (a journal's row) says which.
            QStringList fields;
            // At most five fields are named. Seven differences give the count 7, five names and
            // "...", which keeps the message on one readable line while the full list is in the
            // output.
            for (const TSettingDifference &d : r.differences.mid(0, 5))
                fields << QStringLiteral("%1/%2 %3").arg(d.id).arg(d.sub).arg(d.field);
            if (r.differences.size() > 5)
                fields << QStringLiteral("...");
            status_ = fail((r.differences.size() == 1
                                ? PexoTool::tr("upload verify failed: 1 field differs")
                                : PexoTool::tr("upload verify failed: %1 fields differ").arg(r.differences.size()))
                               + QStringLiteral(" (%1)").arg(fields.join(QStringLiteral(", "))),
                           EXIT_FAILED);
            return;
        }
        case Outcome::Verified: {
            report(QStringLiteral("settings_after"), settings_hash(after_));
            UnitFacts facts;
            facts.hash_after = settings_hash(after_);
            // The step is recorded before success is said. If it cannot be, its status is returned
            // and "verified" is not reported, although the hash of the read-back already is.
            const int recorded = s_.step(UnitStep::Verified, facts);
            if (recorded != EXIT_OK) {
                status_ = recorded;
                return;
            }
            err() << PexoTool::tr("upload verified: the device holds the settings sent") << '\n';
            err().flush();
            report(QStringLiteral("verified"), true);
            report(QStringLiteral("differences"), QJsonArray());
            status_ = EXIT_OK;
            return;
        }
        }
    }

    Session &s_;
    // Declared before upload_, which is built from it in the constructor; members are built in the
    // order of declaration and destroyed in reverse.
    SettingsSession session_;
    GuardedUpload upload_;
    int lang_;
    // Starts as a failure, so that an ending which sets nothing cannot pass for success.
    int status_ = EXIT_FAILED;
    int step_status_ = EXIT_OK;
    bool verify_ = true;
    // Filled by the connection in the constructor during the read-back step; it stays empty when
    // there is none.
    QByteArray after_;
};

// NAME=VALUE assignments over the image's records, into the image; nothing
// is changed when one is refused.
int set_by_name(DeviceData &data, SettingRecords &records, const QStringList &args)
{
    SettingAssignments assignments;
    QString error;
    for (const QString &arg : args) {
        QPair<QString, QString> one;
        parse_assignment(arg, &one, &error);
        assignments << one;
    }
    QStringList errors;
    // The messages are joined with the program's name in front of each, so every line on standard
    // error looks like a separate error, and the last one says that nothing was sent.
    if (!apply_assignments(records, data.device_type(), assignments, &errors))
        return fail(errors.join(QStringLiteral("\npexo-tool: ")) + QStringLiteral("\npexo-tool: ")
                        + PexoTool::tr("nothing was sent"),
                    EXIT_VALUE_REFUSED);
    // Reached only when the assignments were accepted. All the records are written back, changed
    // or not, so the image and `records` agree from here on.
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        data.set_setting(it.key().first, it.key().second, it.value());
    return EXIT_OK;
}

// An operation that changes the tracker, its beginning and its end told to the
// job's account (nothing goes when the beginning cannot be recorded); *result
// is the operation's, the status the account's.
int transfer(Session &s, int operation, const std::function<void()> &start, int *result)
{
    // The caller has to look at two answers: first the returned status, then *result. When the
    // beginning is refused, *result is left untouched. When the operation itself fails, EXIT_OK is
    // returned and *result tells the failure.
    const int begun = s.step(UnitStep::TransferBegun);
    if (begun != EXIT_OK)
        return begun;
    *result = s.run(operation, start);
    return *result == usb_handler::RESULT_DONE ? s.step(UnitStep::TransferDone) : EXIT_OK;
}

// Carries out one action on a connected tracker. The arguments must have passed
// check_device_action(), as they are indexed here without further tests. Each named action returns
// from its own block; what is left over is looked up in the engine's request table at the end.
int perform(Session &s, const QStringList &a, int lang, const Options &o)
{
    usb_handler *e = s.engine();
    const QString &name = a.first();
    DeviceData &data = s.data();
    if (name == QLatin1String("info")) {
        // Read once: a job that identified the tracker first has it already.
        if (!s.identity_read()) {
            const int r = s.run(usb_handler::OP_IDENTITY, [e] { e->on_get_imei_command(); });
            // RESULT_FAILED is let through because part of the values may have arrived;
            // print_group() then prints those and names the rest. Other results, such as a lost
            // device, end the action here.
            if (r != usb_handler::RESULT_DONE && r != usb_handler::RESULT_FAILED)
                return result_status(r);
            s.set_identity_read();
        }
        // The type arrived with the connection.
        if (json_output())
            report(QStringLiteral("type"), data.device_type());
        else
            out() << param_label(param_table()[0], lang) << " = " << data.device_type() << '\n';
        // The values are printed in the order of this list. An id added here must exist in the
        // parameter table, since print_group() dereferences what find_param() returns, and
        // identify() must read it too for the runs that skip the read above.
        QList<const TParamInfo *> records;
        for (quint16 id : {5, 2, 3, 4, 6, 8})
            records << find_param(id);
        return print_group(s, data, records, lang);
    }
    if (name == QLatin1String("state")) {
        const int group = a.at(1).toInt();
        // The group has to be chosen before updating starts. The timer handler is then called once
        // by hand, in the same go.
        const int r = s.run(usb_handler::OP_STATE, [e, group] {
            e->current_state_group = group;
            e->on_start_update_state();
            e->on_regular_timer();
        });
        // Done before the result is looked at, so that updating is switched off on the early
        // return as well.
        e->on_stop_update_state();
        if (r != usb_handler::RESULT_DONE && r != usb_handler::RESULT_FAILED)
            return result_status(r);
        // The range is of positions in the parameter table, not ids, and `last` belongs to it. The
        // protocol version is left out below, so it is neither printed nor counted as missing.
        int first = 0, last = 0;
        state_group_range(group, &first, &last);
        QList<const TParamInfo *> records;
        for (int i = first; i <= last; ++i)
            if (param_table()[i].id != kParamProtoVer)
                records << &param_table()[i];
        return print_group(s, data, records, lang);
    }
    if (name == QLatin1String("get") || name == QLatin1String("set")) {
        // Both actions download all the settings, even for one name: get picks its values from
        // them, and set needs the full image because the upload sends it whole.
        const int r = s.run(usb_handler::OP_SETTINGS_DOWNLOAD, [e] { e->on_download_settings(); });
        if (r != usb_handler::RESULT_DONE)
            return result_status(r, PexoTool::tr("download"));
        const int type = data.device_type();
        // A separate copy of the image's records. For set, set_by_name() changes both this copy
        // and the image, so the loop below reads the new values from it.
        SettingRecords records = image_records(data);
        if (name == QLatin1String("set")) {
            const int status = set_by_name(data, records, a.mid(1));
            if (status != EXIT_OK)
                return status;
        }
        QJsonObject settings, raw;
        for (const QString &arg : a.mid(1)) {
            // For get there is no "=" and the whole argument is the name; for set, "NAME=a=b"
            // gives "NAME".
            const QString setting = arg.section(QLatin1Char('='), 0, 0);
            QString error;
            TSettingValue value;
            if (!named_value(records, type, setting, &value, &error))
                return fail(error, EXIT_VALUE_REFUSED);
            insert_setting(&settings, &raw, setting, value);
            if (name == QLatin1String("get") && !json_output())
                out() << setting << '=' << value.text << '\n';
        }
        out().flush();
        // For set this comes before the upload, so "settings" says what was asked for; whether the
        // tracker holds it is told by "verified".
        report(QStringLiteral("type"), type);
        report(QStringLiteral("settings"), settings);
        report(QStringLiteral("raw"), raw);
        if (name == QLatin1String("get"))
            return EXIT_OK;
        // What the tracker holds, changed by name, goes back guarded; the
        // download is what it held, and the backup is made of that. When it
        // holds every value already, nothing goes.
        return Tool_upload(s, lang).run(o.backup, o.verify, true, s.settings_downloaded());
    }
    if (name == QLatin1String("settings-download")) {
        const int r = s.run(usb_handler::OP_SETTINGS_DOWNLOAD, [e] { e->on_download_settings(); });
        if (r != usb_handler::RESULT_DONE)
            return result_status(r, PexoTool::tr("download"));
        QString error;
        if (!save_settings_file(a.at(1), data.build_settings_blob(), &error))
            return fail(PexoTool::tr("cannot write %1: %2").arg(a.at(1), error), EXIT_FAILED);
        return EXIT_OK;
    }
    if (name == QLatin1String("settings-upload")) {
        QString error;
        QByteArray blob;
        // check_device_action() has read this file already but kept nothing of it. The bytes read
        // here are the ones that go to the tracker, so they are checked again, now against its
        // type.
        if (read_settings_file(a.at(1), &blob, &error) != SettingsFileRead::Ok)
            return fail(PexoTool::tr("cannot open %1: %2").arg(a.at(1), error), EXIT_USAGE);
        // Every record the device's type uses must come from the file: the
        // image it is laid over holds nothing of the device's own.
        const TSettingsFileFit fit = check_settings_file(blob, data);
        if (!fit.ok())
            return fail(PexoTool::tr("%1 is not a whole settings file of device type %2: %3; nothing was sent")
                            .arg(a.at(1)).arg(data.device_type()).arg(fit.reason()),
                        EXIT_USAGE);
        // The records start after the file's header. They are applied only now that the check has
        // shown them to be complete for this type.
        data.apply_setting_records(blob.mid(kSettingsHeaderSize));
        // As the window: an image without a device PIN is an empty one.
        if (data.holds_empty_settings())
            return fail(PexoTool::tr("%1 holds empty settings (no device PIN); nothing was sent").arg(a.at(1)),
                        EXIT_USAGE);
        // The extra values are laid over the file's settings in the image. If one is refused, the
        // action ends before a backup is made or anything is sent.
        if (!o.also_set.isEmpty()) {
            SettingRecords records = image_records(data);
            const int status = set_by_name(data, records, o.also_set);
            if (status != EXIT_OK)
                return status;
        }
        // Unlike set, this action has not read the tracker's settings, so no known copy is passed
        // and GuardedUpload reads one for the backup.
        return Tool_upload(s, lang).run(o.backup, o.verify, o.skip_when_held);
    }
    if (name == QLatin1String("backup")) {
        // The IMEI names the folder: read first unless already known.
        QString imei = backup_imei(data.param_value(kImeiParam));
        if (!usable_backup_imei(imei)) {
            const int r = s.run(usb_handler::OP_IDENTITY, [e] { e->on_get_imei_command({kImeiParam}); });
            // A failed read is not final here: the test of the IMEI below decides whether what
            // arrived is enough to name the folder.
            if (r != usb_handler::RESULT_DONE && r != usb_handler::RESULT_FAILED)
                return result_status(r, PexoTool::tr("identity read"));
            imei = backup_imei(data.param_value(kImeiParam));
            if (!usable_backup_imei(imei))
                return fail(PexoTool::tr("backup failed: the device's IMEI did not arrive or is unusable as a "
                                         "folder name"),
                            EXIT_FAILED);
        }
        const int r = s.run(usb_handler::OP_SETTINGS_READ_COPY, [e] { e->on_read_settings_copy(); });
        if (r != usb_handler::RESULT_DONE)
            return result_status(r, PexoTool::tr("settings read"));
        const TSettingsBackup b = save_settings_backup_in(QDir(a.at(1)).filePath(imei), s.settings_copy());
        if (b.error == BackupError::NoFolder)
            return fail(PexoTool::tr("backup failed: cannot create %1").arg(b.path), EXIT_FAILED);
        if (b.error != BackupError::None)
            return fail(PexoTool::tr("backup failed: cannot write %1: %2")
                            .arg(b.path, b.detail.isEmpty() ? PexoTool::tr("not read back as written") : b.detail),
                        EXIT_FAILED);
        // A backup changes nothing on the tracker, so one hash serves as the state before and
        // after.
        const QString hash = settings_hash(s.settings_copy());
        report(QStringLiteral("backup"), QDir::toNativeSeparators(b.path));
        report(QStringLiteral("settings_before"), hash);
        report(QStringLiteral("settings_after"), hash);
        UnitFacts facts;
        facts.backup = QDir::toNativeSeparators(b.path);
        facts.hash_before = hash;
        facts.hash_after = hash;
        // The backup is recorded before its path is printed. If recording fails, the file stays on
        // disk and its path is still in the report.
        const int recorded = s.step(UnitStep::BackedUp, facts);
        if (recorded != EXIT_OK)
            return recorded;
        if (!json_output())
            out() << QDir::toNativeSeparators(b.path) << '\n';
        out().flush();
        return EXIT_OK;
    }
    if (name == QLatin1String("log")) {
        const int r = s.run(usb_handler::OP_LOG, [e] { e->on_download_log(); });
        if (r != usb_handler::RESULT_DONE)
            return result_status(r, PexoTool::tr("download"));
        QString error;
        // The log is kept as the tracker sent it, in code page 1251, and converted as a whole.
        // That code page has one byte per character, so the borders between pieces cannot split
        // one.
        if (!write_whole_file(a.at(1), decode_cp1251(s.log()).toUtf8(), &error))
            return fail(PexoTool::tr("cannot write %1: %2").arg(a.at(1), error), EXIT_FAILED);
        return EXIT_OK;
    }
    if (name == QLatin1String("firmware")) {
        const QFileInfo file(a.at(1));
        const QString path = file.absoluteFilePath();
        int r = 0;
        const int recorded = transfer(s, usb_handler::OP_FIRMWARE, [e, path] { e->update_firmware(path); }, &r);
        // The account's answer comes first: if the beginning was refused, nothing was sent and r
        // still holds its initial 0, which says nothing about the upload.
        if (recorded != EXIT_OK)
            return recorded;
        // The size is used to explain a failure after the engine has reported one. An upload that
        // failed for another reason falls through to upload_status().
        if (r == usb_handler::RESULT_FAILED && !upload_fits(file.size()))
            return fail(PexoTool::tr("%1 is too large to upload: %2 bytes, at most %3")
                            .arg(a.at(1)).arg(file.size()).arg(kMaxUploadSize),
                        EXIT_FAILED);
        return upload_status(s, r, PexoTool::tr("upload"));
    }
    // The engine's commands, counter resets and outputs, by the names of its request table.
    const bool output = a.size() == 3;
    // With three words, as in "output 3 on", the request is found by the last one and the number
    // is taken from the middle below. With two words the lookup itself fills the number when the
    // name contains one.
    int number = 0;
    const TRequest *request = find_tool_request(name, a.at(output ? 2 : 1), &number);
    if (!request)
        return fail(PexoTool::tr("unknown action '%1'").arg(name), EXIT_USAGE);
    if (output) {
        number = a.at(1).toInt();
        // Outputs have consecutive setting ids that start just above params[0]: were that 100,
        // output 3 would be setting 103. A device type without that setting has no such output,
        // and the request is refused before it is sent.
        const quint16 id = quint16(request->params[0] + number);
        if (!data.find_setting(id, 0).found())
            return fail(PexoTool::tr("device type %1 has no %2 %3").arg(data.device_type()).arg(name).arg(number),
                        EXIT_USAGE);
    }
    const ERequest which = request->id;
    const auto start = [e, which, number] { e->request(which, number); };
    // Only commands go through transfer() and are told to the job's account as a beginning and an
    // end; counter resets and outputs run without these steps.
    if (request->kind == ERequestKind::Command) {
        int r = 0;
        const int recorded = transfer(s, request->operation, start, &r);
        return recorded != EXIT_OK ? recorded : result_status(r, PexoTool::tr("command"));
    }
    return result_status(s.run(request->operation, start),
                         request->kind == ERequestKind::CounterReset ? PexoTool::tr("reset") : PexoTool::tr("operation"));
}

} // namespace

namespace {

// The command line of "device" or "devices"; false when the run ends here.
bool parse_command(const QString &command, const QStringList &args, Options *o, bool *can_update_given,
                   Can_update_action *can_update, int *status)
{
    // Reads the command line in three stages, and each can end the run with its own usage error:
    // the parser, the target options, then those of the CAN update. *status is set only when false
    // is returned.
    QCommandLineParser p;
    add_target_options(p);
    Can_update_action::add_options(p);
    const bool device = command == QLatin1String("device");
    QString description = device ? QString::fromUtf8(kActions) + request_actions_usage() + QString::fromUtf8(kCanUpdateUsage)
                                 : QStringLiteral("The relay server's devices: \"ID: description\" lines, their control\n"
                                                  "characters shown as escapes (\\t, \\n, \\xHH; a backslash as \\\\).\n");
    description += QString::fromUtf8(kUsageEnd);
    // The empty synopsis of "devices" keeps cli::parse() from treating a call without arguments as
    // a request for help; devices() then says that --relay is needed.
    if (!cli::parse(p, command, device ? QStringLiteral("ACTION [ARGS...]") : QString(), description, args, status))
        return false;
    QString error;
    if (!read_options(p, o, &error)) {
        *status = cli::usage_error(command, error);
        return false;
    }
    *can_update_given = device && o->action.value(0) == QLatin1String("can-update");
    // Called for the other actions too, because only this call can refuse CAN update options that
    // were given without the action.
    if (!can_update->take_options(p, *can_update_given, &error)) {
        *status = cli::usage_error(command, error);
        return false;
    }
    // Set only after the options are accepted, so a usage error is a plain line on standard error
    // even with --json.
    run_report().json = p.isSet(QStringLiteral("json"));
    // Everything said from here on is in the one language of the run.
    use_message_language(o->lang);
    return true;
}

// No relay server there: said apart from a tracker that does not answer, and
// reported as "relay_unreachable", so that a job waits for the relay rather
// than spend its trackers' attempts.
int relay_unreachable(const TServerAddress &server)
{
    report(QStringLiteral("relay_unreachable"), true);
    const QString where = QStringLiteral("%1:%2").arg(server.address).arg(server.port);
    return fail(PexoTool::tr("cannot reach the relay server %1").arg(where), EXIT_NO_CONNECTION);
}

int devices(const Options &o)
{
    if (!o.relay || !o.action.isEmpty())
        return fail(PexoTool::tr("devices takes --relay HOST:PORT and nothing else"), EXIT_USAGE);
    Session s(o.lang);
    const QString server = QStringLiteral("%1:%2").arg(o.server.address).arg(o.server.port);
    report(QStringLiteral("server"), server);
    // The relay can be found unreachable at once or only after the request, when the connection
    // went before a list came; both are reported alike. A relay that was reached but sent no list
    // is a different error, and an empty list is not an error.
    if (!s.fetch_devices(o.server) || (!s.list_received() && s.relay_unreachable()))
        return relay_unreachable(o.server);
    if (!s.list_received())
        return fail(PexoTool::tr("the relay server %1 did not send its device list").arg(server), EXIT_NO_CONNECTION);
    if (s.devices().isEmpty()) {
        err() << PexoTool::tr("no devices connected to the relay server %1").arg(server) << '\n';
        err().flush();
    }
    QJsonArray list;
    for (const TDeviceToConfigInfo &d : s.devices()) {
        QJsonObject one;
        one.insert(QStringLiteral("id"), device_identifier(d));
        one.insert(QStringLiteral("description"), device_description(d));
        list.append(one);
        // Identifiers and descriptions come from outside, and a line break in one would look like
        // another device, so the text form escapes control characters. The JSON form keeps the
        // original text and leaves the escaping to its writer.
        if (!json_output())
            out() << escape_controls(device_identifier(d)) << ": " << escape_controls(device_description(d)) << '\n';
    }
    report(QStringLiteral("devices"), list);
    out().flush();
    return EXIT_OK;
}

// Reads the IMEI and the versions for a job's journal: "imei" and "versions";
// a tracker that is not the one meant is refused before anything is written.
int identify(Session &s, const Options &o)
{
    usb_handler *e = s.engine();
    const int lang = o.lang;
    // Only what is recorded (and what info prints): each value once.
    QList<quint16> ids{kImeiParam, 2, 3, 4};
    // perform() does not read again after this, so info's two further values have to be fetched
    // here, or it would report them as not arrived.
    if (o.action.value(0) == QLatin1String("info"))
        ids << 6 << 8;
    const int r = s.run(usb_handler::OP_IDENTITY, [e, ids] { e->on_get_imei_command(ids); });
    if (r != usb_handler::RESULT_DONE && r != usb_handler::RESULT_FAILED)
        return result_status(r, PexoTool::tr("identity read"));
    // Set even when some values are missing, so that info shows the gaps instead of asking a
    // second time.
    s.set_identity_read();
    const DeviceData &data = s.data();
    const QString imei = backup_imei(data.param_value(kImeiParam));
    // An IMEI that did not arrive is empty and so differs from the expected one: a tracker that
    // cannot prove who it is gets refused too. Without an expectation the empty IMEI passes.
    if (!o.expect_imei.isEmpty() && imei != o.expect_imei) {
        // The IMEI is reported on refusal as well, so that the job can tell which tracker
        // answered.
        report(QStringLiteral("imei"), imei);
        const QString shown = imei.isEmpty() ? PexoTool::tr("none") : imei;
        return fail(o.expect_from_row
                        ? PexoTool::tr("the tracker behind %1 now answers with IMEI %2, not %3 as before: left alone")
                              .arg(o.device_id, shown, o.expect_imei)
                        : PexoTool::tr("the relay connected IMEI %1 for %2: left alone").arg(shown, o.expect_imei),
                    kWrongTracker);
    }
    QStringList versions;
    for (quint16 id : {2, 3, 4}) {
        // Versions that did not arrive are left out, not shown as "---", so the joined text holds
        // only what was read.
        if (!s.received().contains(id))
            continue;
        const TParamInfo *p = find_param(id);
        versions << QStringLiteral("%1: %2").arg(param_label(*p, lang), state_value(data, *p, true));
    }
    report(QStringLiteral("imei"), imei);
    report(QStringLiteral("versions"), versions.join(QStringLiteral("; ")));
    UnitFacts facts;
    facts.imei = imei;
    facts.versions = versions.join(QStringLiteral("; "));
    facts.device_type = data.device_type();
    // A refusal by the job's account becomes this function's status, and run_on_device() then
    // skips the action.
    return s.step(UnitStep::Identified, facts);
}

} // namespace

// Runs an action from the check of its arguments to the disconnection. Failures up to the
// connection return directly; after it each stage runs only while the status is EXIT_OK, and all
// paths meet at the disconnection, the statistics and the final flush.
int device_tool::run_on_device(const Options &o, const Can_update_action *can_update)
{
    QString error;
    // run_device_command() leaves this check to this function, so it stands before anything that
    // opens a port or a socket.
    if (!check_device_action(o.action, &error))
        return fail(error, EXIT_USAGE);
    if (o.relay && o.device_id.isEmpty() && !o.listed)
        return fail(PexoTool::tr("--relay needs --device ID (see 'pexo-tool devices')"), EXIT_USAGE);

    // Stays empty unless a port is named, in which case the session gets a list with that one
    // entry and has no other port to choose.
    SerialPortSource ports;
    if (!o.relay && !o.port.isEmpty()) {
        // The named port stands in for the search by USB identifiers.
        TSerialPortEntry named;
        named.port_name = o.port;
        named.has_usb_ids = true;
        named.vendor_id = CConfiguratorHandlerPort::kUsbVendorId;
        named.product_id = CConfiguratorHandlerPort::kUsbProductId;
        ports = [named] { return QList<TSerialPortEntry>{named}; };
    }
    // A listed target comes with its relay's address, which has to be passed here because that
    // path makes no call to fetch_devices().
    Session s(o.lang, ports, o.listed ? &o.server : nullptr);
    s.set_quiet(o.quiet);
    TDeviceToConnect target;
    if (o.listed) {
        target.device = o.target;
        target.via_relay = 1;
    } else if (o.relay) {
        const QString server = QStringLiteral("%1:%2").arg(o.server.address).arg(o.server.port);
        if (!s.fetch_devices(o.server) || (!s.list_received() && s.relay_unreachable()))
            return relay_unreachable(o.server);
        // No list at all is not a list without the device.
        if (!s.list_received())
            return fail(PexoTool::tr("the relay server %1 did not send its device list").arg(server),
                        EXIT_NO_CONNECTION);
        bool found = false;
        for (const TDeviceToConfigInfo &d : s.devices()) {
            // Compared with the text that "devices" reports as the identifier, before its
            // escaping; the first match is taken.
            if (device_identifier(d) == o.device_id) {
                target.device = d;
                found = true;
                break;
            }
        }
        if (!found)
            return fail(PexoTool::tr("the relay server lists no device '%1'").arg(o.device_id), EXIT_NO_CONNECTION);
        target.via_relay = 1;
    }
    usb_handler *e = s.engine();
    // Handed over before the connection starts, because the PIN is accepted or rejected while
    // connecting.
    if (!o.pin.isEmpty())
        e->on_device_pin(o.pin);
    const int connected = s.run_unconnected(usb_handler::OP_CONNECT, [e, target] { e->start_connection(target); },
                                            Session::kRelayAnswerTimeoutMs);
    if (connected != usb_handler::RESULT_DONE) {
        // The particular causes are tested before the general message at the end. The relay comes
        // first, since an unreachable relay says nothing about the tracker and a job has to be
        // able to wait for it.
        if (target.via_relay && s.relay_unreachable())
            return relay_unreachable(o.server);
        if (s.pin_rejected())
            return fail(PexoTool::tr("the device rejected the PIN"), EXIT_PIN_REJECTED);
        if (connected == usb_handler::RESULT_NO_ANSWER)
            return fail(PexoTool::tr("the device does not answer"), EXIT_LOST);
        if (s.authorised())  // the PIN was accepted, the type read was not
            return fail(PexoTool::tr("could not read the device type: no usable connection"), EXIT_NO_CONNECTION);
        if (s.busy())
            return fail(PexoTool::tr("the device is busy with another configurator"), EXIT_NO_CONNECTION);
        return fail(PexoTool::tr("cannot connect to the device"), EXIT_NO_CONNECTION);
    }
    // The engine has applied the device type's capabilities: the settings follow them.
    const usb_handler::Traffic before = e->traffic();
    // The clock and the traffic counters start after the connection is made, so --stats measures
    // the action with its identification, but not the connecting.
    QElapsedTimer clock;
    clock.start();
    int status = EXIT_OK;
    report(QStringLiteral("type"), s.data().device_type());
    // Set only now, so a job is told of no step for a tracker that could not be reached; Connected
    // is the first one it hears.
    s.set_step_hook(o.on_step);
    UnitFacts reached;
    reached.device_type = s.data().device_type();
    status = s.step(UnitStep::Connected, reached);
    // A negative expect_type accepts any device. The test stands before the identification, so a
    // tracker of another type is not even asked for its IMEI.
    if (status == EXIT_OK && o.expect_type >= 0 && s.data().device_type() != o.expect_type)
        status = fail(PexoTool::tr("device type %1, not %2: left alone").arg(s.data().device_type()).arg(o.expect_type),
                      kSkipped);
    if (status == EXIT_OK && o.identify)
        status = identify(s, o);
    // The CAN update, when given, takes the place of the named action; both return an exit status
    // that goes on unchanged.
    if (status == EXIT_OK)
        status = can_update ? can_update->run(s) : perform(s, o.action, o.lang, o);
    // Read before disconnecting, so that the time and traffic of the farewell are not counted.
    const qint64 action_ms = clock.elapsed();
    const usb_handler::Traffic after = e->traffic();
    s.disconnect();
    // Last, after the disconnection's own status text.
    if (o.stats) {
        err() << (after.exchanges - before.exchanges) << " exchanges, " << (after.bytes - before.bytes) << " bytes, "
              << action_ms << " ms\n";
        err().flush();
    }
    out().flush();
    return status;
}

CapturedRun device_tool::run_captured(const Options &o, const Can_update_action *can_update)
{
    CapturedOutput captured;
    captured_output() = &captured;
    CapturedRun r;
    r.status = run_on_device(o, can_update);
    // Cleared before `captured` goes out of scope; otherwise this thread's later output would go
    // to an object that no longer exists.
    captured_output() = nullptr;
    r.report = captured.report.result;
    r.errors = errors_on_one_line(captured.report.messages);
    return r;
}

bool device_tool::parse_server(const QString &text, TServerAddress *server)
{
    // The last colon separates the port, so an address may contain colons itself: "::1:5000" gives
    // "::1" and 5000. A missing colon (-1) and an empty address (0) are both refused by the test
    // below.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    // The port is read as a wider number and tested before it is narrowed: 70000 is refused here,
    // where quint16 would turn it into 4464.
    if (!ok || port == 0 || port > 65535)
        return false;
    server->address = text.left(colon);
    server->port = quint16(port);
    return true;
}


int run_devices_command(const QStringList &args)
{
    Options o;
    // Needed only because parse_command() uses it to refuse options of the CAN update; it is not
    // run.
    Can_update_action unused;
    bool can_update = false;
    int status = 0;
    if (!parse_command(QStringLiteral("devices"), args, &o, &can_update, &unused, &status))
        return status;
    // The pattern covers the categories that begin with "pexo." and turns off their debug level
    // alone, so warnings still appear.
    if (!o.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("pexo.*.debug=false"));
    status = devices(o);
    // Printed for failures as well, so a script that asked for JSON gets the errors and the status
    // in one object.
    if (json_output())
        print_report(QStringLiteral("devices"), status);
    return status;
}

int run_device_command(const QStringList &args)
{
    Options o;
    // Filled by parse_command() and take_password(), and only read once run_on_device() has it.
    Can_update_action can_update;
    bool is_can_update = false;
    int status = 0;
    if (!parse_command(QStringLiteral("device"), args, &o, &is_can_update, &can_update, &status))
        return status;
    if (!o.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("pexo.*.debug=false"));
    QString error;
    // The CAN update asks for its password before anything is connected.
    if (is_can_update && !can_update.take_password(&error))
        status = fail(error, EXIT_USAGE);
    else {
        // Installed after the password has been taken, so an interruption while the program waits
        // for it still has its ordinary effect.
        install_interruption();
        // A null pointer tells run_on_device() to carry out the action named in the options.
        status = run_on_device(o, is_can_update ? &can_update : nullptr);
    }
    // value(0) copes with an empty action list, as after "device --json" alone: the report then
    // has an empty action name beside the error.
    if (json_output())
        print_report(o.action.value(0), status);
    return status;
}
