// pexo-tool psf: settings files from the command line, whole or by name.
#include "commands.h"

#include "cli.h"
#include "device_data.h"
#include "json_output.h"
#include "named_settings.h"
#include "psf_decode.h"
#include "field_text.h"
#include "settings_blob.h"
#include "settings_file.h"
#include "settings_type_match.h"
#include "whole_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTextStream>
#include <QVector>

#include <cstdio>

namespace {

// One stream for the whole run, made at first use. It is buffered and written out by the flush at
// the end of run_psf_command, so code that returns must go through there for its text to appear in
// step.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// A stream of its own for messages, so that standard output holds only results a script can parse.
// Those who write here flush at once.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Each its own, for scripts: see kUsage.
enum Status { kDone = 0, kFailed = 1, kUsageError = 2, kRefused = 10, kDamaged = 11 };

// A command asked for JSON: its object says how it ended, on failure too.
struct JsonRun {
    // Set by run_psf_command from the raw arguments before the command runs, since the command's
    // own parsing may be what fails.
    bool wanted = false;
    // Set by print_json; while it is false at the end, run_psf_command prints an object in the
    // command's place.
    bool printed = false;
    // Filled by fail() and copied out by print_json, so a message counts only if it was added
    // before the object is printed.
    QJsonArray errors;
};
JsonRun &json_run()
{
    static JsonRun run;
    return run;
}

// Hands the status back so that a caller can report and leave in one statement, "return
// fail(...)". The message goes to standard error and also into the JSON errors.
int fail(const QString &message, int status = kUsageError)
{
    err() << "pexo-tool psf: " << message << '\n';
    err().flush();
    // A message may join several, each after the first carrying the program's prefix for standard
    // error. Here it is split again and the prefix dropped: "a\npexo-tool psf: b" becomes the two
    // errors "a" and "b".
    for (const QString &line : message.split(QLatin1Char('\n')))
        json_run().errors.append(QString(line).remove(QStringLiteral("pexo-tool psf: ")));
    return status;
}

// `ok`: the command did its work (a diff that found differences did).
void print_json(const QJsonObject &result, int status = kDone, bool ok = true)
{
    QJsonObject o = result;
    // Inserted after the copy, so these three keys replace any of the same name in the command's
    // own result.
    o.insert(QStringLiteral("ok"), ok);
    o.insert(QStringLiteral("status"), status);
    o.insert(QStringLiteral("errors"), json_run().errors);
    json_run().printed = true;
    write_json(out(), QJsonDocument(o), QJsonDocument::Indented);
}

// Kept by hand beside the code: a new command needs its entry here and in the map of
// run_psf_command, and a changed Status value needs the exit status text changed too. It is also
// appended to the message for an unknown command.
const char kUsage[] =
    "usage: pexo-tool psf new [--type CODE] FILE      a file of a zeroed settings image\n"
    "       pexo-tool psf verify FILE                 check the header and the signature\n"
    "       pexo-tool psf dump [--type CODE] [--json] FILE\n"
    "                                                 every record, one field per line; without\n"
    "                                                 --type, the type whose records the file holds\n"
    "       pexo-tool psf diff [--type CODE] [--json] A B\n"
    "                                                 the fields that differ (exit 1 if any)\n"
    "       pexo-tool psf get [--type CODE] [--json] FILE NAME...\n"
    "                                                 settings by name, as NAME=VALUE lines\n"
    "       pexo-tool psf set [--type CODE] FILE NAME=VALUE... [-o OUT]\n"
    "                                                 settings by name, into OUT (or FILE); a value\n"
    "                                                 the device type's pages cannot show is refused\n"
    "                                                 with what is allowed, and nothing is written\n"
    "       pexo-tool psf export [--type CODE] [--format json|ini] FILE\n"
    "                                                 every setting by name, on standard output\n"
    "       pexo-tool psf import TEXT (--type CODE | --base FILE) -o OUT\n"
    "                                                 a settings file from an export (TEXT, or - for\n"
    "                                                 standard input) over a zeroed image of the type\n"
    "                                                 or over FILE: only the names given change\n"
    "CODE is a device type: 36 37 38 39 40 41 42 45 (default 36). 'pexo-tool schema' lists\n"
    "every setting's name and what it takes. Values are as the pages show them: numbers in\n"
    "their units, boxes on|off, choices by name (server[1].protocol=PEXO), texts as typed,\n"
    "identifiers in hexadecimal (a key typed short fills from its most significant byte,\n"
    "as its page does); hex:BYTES gives a field's stored bytes as they are. get, dump and\n"
    "diff show each value as its page shows it; export writes a value that text would not\n"
    "give back (beyond the page's range, or bytes the page would change) as hex:BYTES.\n"
    "With --json (and export --format json) the object has \"ok\", \"status\" and \"errors\",\n"
    "on failure too; values are JSON numbers, true/false or strings by the field, null for\n"
    "a decimal that is no number, and \"raw\" maps the name of each value whose text does\n"
    "not give its bytes back to those bytes in hex (import takes them while the value is\n"
    "unchanged); diff addresses records by \"id\" and \"sub\", with \"a_raw\"/\"b_raw\".\n"
    "get and export read only a whole, signed file; --force reads a damaged one anyway and\n"
    "says so on standard error. A setting named twice (as well as through another\n"
    "spelling) is refused; an import text must be UTF-8 (a byte-order mark and CRLF line ends\n"
    "are taken) and name at least one setting.\n"
    "exit status: 0 done (diff: the files are alike), 1 diff: the files differ; a file that\n"
    "             cannot be read or written, 2 usage, 10 a setting's name or value refused\n"
    "             (nothing is written), 11 damaged input: not a settings file, cut short,\n"
    "             unsigned or badly signed (verify: the file is not good), or an import\n"
    "             text that is no settings text\n";

// kDone, or the status with *error.
int read_file(const QString &path, TPsfFile *file, QString *error)
{
    QByteArray bytes;
    // Any outcome but Ok counts as a failed read, not as damage. Both strings go into one arg()
    // call, so a percent sign in the path is not taken for a place marker.
    if (read_settings_file(path, &bytes, error) != SettingsFileRead::Ok) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, *error);
        return kFailed;
    }
    // Only the header decides here. A cut-short record or a bad signature still gives kDone, which
    // lets dump and diff show such files; commands that need a sound file ask damage_of as well.
    if (!parse_psf(bytes, file)) {
        *error = QStringLiteral("%1 is not a settings file (no \"SETTINGS\" header)").arg(path);
        return kDamaged;
    }
    return kDone;
}

// Why the file is not whole and signed, or empty.
QString damage_of(const TPsfFile &file)
{
    QString reason;
    // Asked before the signature, so a cut-short file is reported as that and not by whatever the
    // signature check would say of it.
    if (file.truncated)
        return QStringLiteral("its last record is cut short");
    return verify_settings_blob(file.blob, &reason) ? QString() : reason;
}

// A file to read settings from: whole and signed, or said to be read anyway
// with --force; kDone, or the status with *error.
int read_checked_file(const QCommandLineParser &p, const QString &path, TPsfFile *file, QString *error)
{
    const int status = read_file(path, file, error);
    if (status != kDone)
        return status;
    const QString damage = damage_of(*file);
    if (damage.isEmpty())
        return kDone;
    // The option must have been added to the parser by the command, as get and export do with
    // force_option().
    if (!p.isSet(QStringLiteral("force"))) {
        *error = QStringLiteral("%1 is not a whole, signed settings file: %2 (--force reads it anyway)").arg(path, damage);
        return kDamaged;
    }
    // Written straight to standard error and not through fail(), so a forced read keeps its kDone
    // and leaves the JSON errors empty.
    err() << "pexo-tool psf: " << path << " is not a whole, signed settings file: " << damage << "; read anyway\n";
    err().flush();
    return kDone;
}

// The file's device type: --type, else the type whose records it holds (as the
// window opens a file without a device), said on standard error.
int file_type(const QCommandLineParser &p, const TPsfFile &file, bool say)
{
    // Stays the answer when there is no --type and no type fits the records.
    int type = kDefaultDeviceType;
    QString error;
    if (p.isSet(QStringLiteral("type"))) {
        // The result and error are not looked at because parse() has already refused a bad code. A
        // command calling file_type must therefore have gone through parse() with its type option
        // on.
        cli::device_type(p, kDefaultDeviceType, &type, &error);
        return type;
    }
    // The matcher takes the records alone, so the header is cut off first. When several types fit,
    // the first in the list is taken.
    const QVector<TTypeFit> fits = matching_device_types(file.blob.mid(kSettingsHeaderSize));
    if (!fits.isEmpty())
        type = fits.first().code;
    // Only dump asks for this; the other commands choose the type silently, and those with a JSON
    // object of their own put it there where they can.
    if (say) {
        err() << "device type " << type
              << (fits.isEmpty() ? " (no type fits the file's records; --type chooses one)" : " (from the file's records)")
              << '\n';
        err().flush();
    }
    return type;
}

// A settings file that can be changed by name: whole, signed; kDone, or the
// status with *error.
int read_whole_file(const QString &path, TPsfFile *file, QString *error)
{
    // Used for set and for import's --base, and there is no way to force it: write_records signs
    // whatever it is given, so changes laid over a damaged file would come out with a fresh
    // signature.
    const int status = read_file(path, file, error);
    if (status != kDone)
        return status;
    const QString damage = damage_of(*file);
    if (!damage.isEmpty()) {
        *error = QStringLiteral("%1 is not a whole, signed settings file: %2").arg(path, damage);
        return kDamaged;
    }
    return kDone;
}

// Must be added to the parser before parse() is called, as the arguments are read there.
QCommandLineOption force_option()
{
    return QCommandLineOption(QStringLiteral("force"),
                              QStringLiteral("Read a file that is not whole and signed, saying so."));
}

// The common start of each command. On false the command returns *status at once; the message, if
// any, has been given. Options peculiar to one command are added to p beforehand, and `json` and
// `type` add the shared ones.
bool parse(QCommandLineParser &p, const char *command, const char *synopsis, const QStringList &args, int *status,
           bool json = false, bool type = true)
{
    if (type)
        p.addOption(cli::type_option());
    if (json)
        p.addOption(cli::json_option());
    if (!cli::parse(p, QStringLiteral("psf ") + QLatin1String(command), QLatin1String(synopsis),
                    QStringLiteral("Settings files: see 'pexo-tool psf --help'."), args, status))
        return false;
    // The value is thrown away: this call only refuses a bad code early, with a usage status, so
    // that later calls can take the type without checking again.
    int t = 0;
    QString error;
    if (type && !cli::device_type(p, kDefaultDeviceType, &t, &error)) {
        *status = fail(error);
        return false;
    }
    return true;
}

int cmd_new(const QStringList &args)
{
    QCommandLineParser p;
    int status = 0;
    if (!parse(p, "new", "FILE", args, &status))
        return status;
    if (p.positionalArguments().size() != 1)
        return fail(QStringLiteral("new takes one FILE"));
    // Without --type the default type is used; no file exists yet to tell the type from.
    int type = kDefaultDeviceType;
    QString error;
    cli::device_type(p, kDefaultDeviceType, &type, &error);
    const QString path = p.positionalArguments().at(0);
    // The order matters: the image is built for the type, then signed, and only the signed result
    // is saved.
    if (!save_settings_file(path, sign_settings_records(empty_records(type)), &error))
        return fail(QStringLiteral("cannot write %1: %2").arg(path, error), 1);
    return 0;
}

int cmd_verify(const QStringList &args)
{
    QCommandLineParser p;
    int status = 0;
    // Neither --json nor --type is offered, as the signature check does not depend on the device
    // type.
    if (!parse(p, "verify", "FILE", args, &status, false, false))
        return status;
    if (p.positionalArguments().size() != 1)
        return fail(QStringLiteral("verify takes one FILE"));
    const QString path = p.positionalArguments().at(0);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1: %2").arg(path, f.errorString()), 1);
    QString reason;
    // The raw bytes are checked without read_file, so every reason for refusal, whatever it is,
    // ends in kDamaged, while a file that cannot be opened ends in 1. The read is bounded, so a
    // huge file is not loaded whole.
    if (!verify_settings_blob(f.read(kMaxSettingsFileBytes + 1), &reason))
        return fail(QStringLiteral("%1: %2").arg(path, reason), kDamaged);
    out() << path << ": good\n";
    return 0;
}

// Builds the object for dump --json. Faults of the file are reported as values in it and do not
// stop the dump.
QJsonObject dump_json(const TPsfFile &file, int type)
{
    // Exists only for psf_misfit, which judges each record against a device of the chosen type.
    DeviceData data;
    data.apply_device_type(type);
    data.set_device_type(quint8(type));
    QString reason;
    const bool good = verify_settings_blob(file.blob, &reason);
    QJsonArray records;
    for (const TPsfRecord &r : file.records) {
        QJsonObject record;
        record.insert(QStringLiteral("id"), r.id);
        record.insert(QStringLiteral("sub"), r.sub);
        const QString why = psf_misfit(data, r);
        // The key is left out for a record that fits, so its presence alone tells a reader
        // something is off.
        if (!why.isEmpty())
            record.insert(QStringLiteral("misfit"), why);
        // One call gives both the typed values and the raw bytes; they are lifted out to stand
        // beside id and sub.
        const QJsonObject values = psf_record_json(r, type);
        record.insert(QStringLiteral("fields"), values.value(QStringLiteral("fields")));
        record.insert(QStringLiteral("raw"), values.value(QStringLiteral("raw")));
        records.append(record);
    }
    QJsonObject o;
    o.insert(QStringLiteral("type"), type);
    // Either "good" or the reason the check gave, in the same key.
    o.insert(QStringLiteral("signature"), good ? QStringLiteral("good") : reason);
    o.insert(QStringLiteral("truncated"), file.truncated);
    o.insert(QStringLiteral("records"), records);
    return o;
}

int cmd_dump(const QStringList &args)
{
    QCommandLineParser p;
    int status = 0;
    if (!parse(p, "dump", "FILE", args, &status, true))
        return status;
    if (p.positionalArguments().size() != 1)
        return fail(QStringLiteral("dump takes one FILE"));
    TPsfFile file;
    QString error;
    // Works as a test because kDone is 0: a non-zero status is both the condition and the value to
    // return.
    if (const int s = read_file(p.positionalArguments().at(0), &file, &error))
        return fail(error, s);
    // The type is announced on standard error, so it does not mix with the dump or break the JSON
    // on standard output.
    const int type = file_type(p, file, true);
    if (p.isSet(QStringLiteral("json")))
        print_json(dump_json(file, type));
    else
        out() << psf_dump_text(file, type);
    return 0;
}

int cmd_diff(const QStringList &args)
{
    QCommandLineParser p;
    int status = 0;
    if (!parse(p, "diff", "A B", args, &status, true))
        return status;
    const QStringList files = p.positionalArguments();
    if (files.size() != 2)
        return fail(QStringLiteral("diff takes two files"));
    TPsfFile a, b;
    QString error;
    // Neither file's signature is checked, so damaged files can be compared as long as their
    // headers are read.
    if (const int s = read_file(files.at(0), &a, &error))
        return fail(error, s);
    if (const int s = read_file(files.at(1), &b, &error))
        return fail(error, s);
    const bool json = p.isSet(QStringLiteral("json"));
    QJsonArray differences;
    // Taken from A alone, or --type, and used only for the "type" key of the JSON; the comparison
    // itself goes by record id and layout.
    const int type = file_type(p, a, false);
    // Reports one difference, as an object or a line. `index` counts fields in the layout of r.id,
    // or is -1 to report the records' whole bytes. An empty `field` marks records whose field
    // counts differ.
    auto differ_in = [&](const TPsfRecord &r, const TPsfRecord &other, int index, const QString &field,
                         const QString &va, const QString &vb) {
        if (json) {
            QJsonObject d;
            d.insert(QStringLiteral("id"), r.id);
            d.insert(QStringLiteral("sub"), r.sub);
            if (index < 0) {
                d.insert(QStringLiteral("field"), QStringLiteral("bytes"));
                d.insert(QStringLiteral("a"), QString::fromLatin1(r.data.toHex()));
                d.insert(QStringLiteral("b"), QString::fromLatin1(other.data.toHex()));
            } else {
                // Typed as dump and get give them, the bytes beside.
                const TRecordField &f = record_layout(r.id)->fields[index];
                d.insert(QStringLiteral("field"), field);
                d.insert(QStringLiteral("a"), field_json(f, r.data));
                d.insert(QStringLiteral("b"), field_json(f, other.data));
                // The stored bytes of just this field, cut out by its offset and width, so two
                // values that read the same can still be told apart.
                d.insert(QStringLiteral("a_raw"), QString::fromLatin1(r.data.mid(f.offset, f.width).toHex()));
                d.insert(QStringLiteral("b_raw"), QString::fromLatin1(other.data.mid(f.offset, f.width).toHex()));
            }
            differences.append(d);
        } else if (field.isEmpty()) {
            out() << psf_record_name(r) << " bytes: " << va << " | " << vb << '\n';
        } else {
            out() << psf_record_name(r) << ' ' << field << ": " << va << " | " << vb << '\n';
        }
    };
    auto only_in = [&](const TPsfRecord &r, const QString &path) {
        if (json) {
            QJsonObject d;
            d.insert(QStringLiteral("id"), r.id);
            d.insert(QStringLiteral("sub"), r.sub);
            d.insert(QStringLiteral("only_in"), path);
            differences.append(d);
        } else {
            out() << psf_record_name(r) << ": only in " << path << '\n';
        }
    };
    // Records are matched by (id, sub-id); the first of duplicates counts.
    auto key = [](const TPsfRecord &r) { return quint32(r.id) << 16 | r.sub; };
    // The key packs the id above the low 16 bits, which hold the sub-id: id 3, sub 2 gives 3 *
    // 65536 + 2 = 196610. The map points into b.records, so b must not change while it is used.
    QMap<quint32, const TPsfRecord *> in_b;
    for (const TPsfRecord &r : b.records)
        if (!in_b.contains(key(r)))
            in_b.insert(key(r), &r);
    // Keys already dealt with. It skips repeats within A, then in the last loop both the keys A
    // had and repeats within B.
    QMap<quint32, bool> seen;
    bool differ = false;
    for (const TPsfRecord &r : a.records) {
        if (seen.contains(key(r)))
            continue;
        seen.insert(key(r), true);
        // A key not in the map gives a null pointer, which means the record is only in A.
        const TPsfRecord *other = in_b.value(key(r));
        if (!other) {
            only_in(r, files.at(0));
            differ = true;
            continue;
        }
        // Equal bytes need no decoding; from here on at least one byte differs.
        if (other->data == r.data)
            continue;
        const auto fa = psf_fields(r), fb = psf_fields(*other);
        // Fields are paired by position below, which makes sense only for lists of equal length.
        // Otherwise both records are shown whole in hex.
        if (fa.size() != fb.size()) {
            differ_in(r, *other, -1, QString(), QString::fromLatin1(r.data.toHex(' ')),
                      QString::fromLatin1(other->data.toHex(' ')));
            differ = true;
            continue;
        }
        for (int i = 0; i < fa.size(); ++i) {
            // Bytes that decode alike (a flag of 1 and 2, a reserved byte) still differ.
            if (fa[i].second == fb[i].second) {
                // The texts are alike, so the stored bytes decide. With flags of 1 and 2 that both
                // read "on", the slices differ and the line "on | on" is reported; with equal
                // slices the field is skipped. Positions in psf_fields must match those in the
                // layout for this to hold.
                const TRecordLayout *layout = record_layout(r.id);
                const TRecordField &f = layout->fields[i];
                if (r.data.mid(f.offset, f.width) == other->data.mid(f.offset, f.width))
                    continue;
            }
            // A record shown as plain "bytes" has no field in a layout to look up, so -1 sends the
            // JSON branch to the whole data.
            const bool laid_out = fa[i].first != QLatin1String("bytes");
            differ_in(r, *other, laid_out ? i : -1, fa[i].first, fa[i].second, fb[i].second);
            differ = true;
        }
    }
    // What is left is only in B. This runs after the loop over A because it relies on `seen`
    // holding every key of A.
    for (const TPsfRecord &r : b.records) {
        if (!seen.contains(key(r))) {
            seen.insert(key(r), true);
            only_in(r, files.at(1));
            differ = true;
        }
    }
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("a"), files.at(0));
        o.insert(QStringLiteral("b"), files.at(1));
        o.insert(QStringLiteral("type"), type);
        o.insert(QStringLiteral("differ"), differ);
        o.insert(QStringLiteral("differences"), differences);
        // Printed once, after all differences are gathered, whereas text lines were written as
        // they were found. "ok" stays true with status 1, as differing files are a result and not
        // a failure.
        print_json(o, differ ? 1 : 0);
    }
    return differ ? 1 : 0;
}

// The records keyed for access by name, without the header. To write changes back, set and import
// also need the original record bytes; see replace_records.
SettingRecords records_of(const TPsfFile &file)
{
    return setting_records(file.blob.mid(kSettingsHeaderSize));
}

int cmd_get(const QStringList &args)
{
    QCommandLineParser p;
    p.addOption(force_option());
    int status = 0;
    if (!parse(p, "get", "FILE NAME...", args, &status, true))
        return status;
    const QStringList a = p.positionalArguments();
    if (a.size() < 2)
        return fail(QStringLiteral("get takes a FILE and one or more NAMEs"));
    TPsfFile file;
    QString error;
    // Lets a damaged file through only with --force, unlike set, which has no such choice.
    if (const int s = read_checked_file(p, a.at(0), &file, &error))
        return fail(error, s);
    const int type = file_type(p, file, false);
    const SettingRecords records = records_of(file);
    QJsonObject settings, raw;
    QStringList lines, errors;
    // A refused name does not end the loop, so one run reports every bad name.
    for (const QString &name : a.mid(1)) {
        TSettingValue value;
        if (!named_value(records, type, name, &value, &error)) {
            errors << error;
            // The key stays, with nothing known.
            settings.insert(name, QJsonValue(QJsonValue::Null));
            continue;
        }
        lines << name + QLatin1Char('=') + value.text;
        insert_setting(&settings, &raw, name, value);
    }
    // The prefix is put between the messages because fail() writes it only once, at the front.
    // This must come before print_json, which copies the errors fail() gathers.
    status = errors.isEmpty() ? int(kDone) : fail(errors.join(QStringLiteral("\npexo-tool psf: ")), kRefused);
    if (p.isSet(QStringLiteral("json"))) {
        QJsonObject o;
        o.insert(QStringLiteral("file"), a.at(0));
        o.insert(QStringLiteral("type"), type);
        o.insert(QStringLiteral("settings"), settings);
        o.insert(QStringLiteral("raw"), raw);
        // The object is printed even when names were refused: good names have their values,
        // refused ones null, and "ok" is false.
        print_json(o, status, status == kDone);
    } else if (status == kDone) {
        // As text it is all or nothing: one refused name and no NAME=VALUE line is printed, so a
        // script does not take a partial list for a full one.
        for (const QString &l : lines)
            out() << l << '\n';
    }
    return status;
}

// The signature covers the records as they now are, so it is made here, after all changes. Pass
// records without a header.
int write_records(const QString &path, const QByteArray &records)
{
    QString error;
    if (!save_settings_file(path, sign_settings_records(records), &error))
        return fail(QStringLiteral("cannot write %1: %2").arg(path, error), 1);
    return 0;
}

int cmd_set(const QStringList &args)
{
    QCommandLineParser p;
    p.addOption(cli::output_option());
    int status = 0;
    if (!parse(p, "set", "FILE NAME=VALUE...", args, &status))
        return status;
    const QStringList a = p.positionalArguments();
    if (a.size() < 2)
        return fail(QStringLiteral("set takes a FILE and one or more NAME=VALUE"));
    SettingAssignments assignments;
    QString error;
    // All assignments are parsed before the file is touched, so a malformed one is a usage error
    // (2) whatever state the file is in.
    for (const QString &arg : a.mid(1)) {
        QPair<QString, QString> one;
        if (!parse_assignment(arg, &one, &error))
            return fail(error);
        assignments << one;
    }
    TPsfFile file;
    if (const int s = read_whole_file(a.at(0), &file, &error))
        return fail(error, s);
    const int type = file_type(p, file, false);
    SettingRecords records = records_of(file);
    QStringList errors;
    // A single refusal returns before write_records, which is what keeps the promise that nothing
    // is written. Changes so far are only in the local `records`.
    if (!apply_assignments(records, type, assignments, &errors))
        return fail(errors.join(QStringLiteral("\npexo-tool psf: ")) + QStringLiteral("\npexo-tool psf: nothing was written"),
                    kRefused);
    // Without -o the input file itself is replaced.
    const QString target = p.isSet(QStringLiteral("output")) ? p.value(QStringLiteral("output")) : a.at(0);
    // The original bytes go in along with the changed records, so the new image is built over the
    // old one.
    return write_records(target, replace_records(file.blob.mid(kSettingsHeaderSize), records));
}

int cmd_export(const QStringList &args)
{
    QCommandLineParser p;
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("json or ini (the default)."),
                                    QStringLiteral("json|ini"), QStringLiteral("ini"));
    p.addOption(format);
    p.addOption(force_option());
    int status = 0;
    if (!parse(p, "export", "FILE", args, &status))
        return status;
    const QStringList a = p.positionalArguments();
    if (a.size() != 1)
        return fail(QStringLiteral("export takes one FILE"));
    const QString f = p.value(format);
    // Checked before the file is opened, so a wrong format gives a usage error even for a missing
    // file.
    if (f != QLatin1String("json") && f != QLatin1String("ini"))
        return fail(QStringLiteral("--format takes json or ini"));
    TPsfFile file;
    QString error;
    if (const int s = read_checked_file(p, a.at(0), &file, &error))
        return fail(error, s);
    const int type = file_type(p, file, false);
    const SettingRecords records = records_of(file);
    // Unlike the other commands, export asks for JSON by --format and not --json; run_psf_command
    // looks for both spellings.
    if (f == QLatin1String("json"))
        print_json(settings_as_json(records, caps_of(type), type));
    else
        out() << settings_as_ini(records, caps_of(type), type);
    return 0;
}

int cmd_import(const QStringList &args)
{
    QCommandLineParser p;
    p.addOption(cli::output_option());
    const QCommandLineOption base(QStringLiteral("base"), QStringLiteral("The settings file to change."),
                                  QStringLiteral("FILE"));
    p.addOption(base);
    int status = 0;
    if (!parse(p, "import", "TEXT", args, &status))
        return status;
    const QStringList a = p.positionalArguments();
    if (a.size() != 1)
        return fail(QStringLiteral("import takes one TEXT (a file, or - for standard input)"));
    // Required here, as there is no input settings file that would be the natural target; --base
    // is not written to unless it is also named as OUT.
    if (!p.isSet(QStringLiteral("output")))
        return fail(QStringLiteral("import needs -o OUT.psf"));
    // The two are equal when both are given and when neither is, so exactly one gets past this.
    if (p.isSet(base) == p.isSet(QStringLiteral("type")))
        return fail(QStringLiteral("import takes either --type CODE or --base FILE"));
    QByteArray text;
    QString error;
    if (a.at(0) == QLatin1String("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read standard input"), kFailed);
        // One byte over the limit is asked for, so that a text that is too long shows as such in
        // the size check instead of being cut silently.
        text = in.read(kMaxSettingsFileBytes * 16 + 1);
    } else {
        QFile in(a.at(0));
        if (!in.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot open %1: %2").arg(a.at(0), in.errorString()), kFailed);
        text = in.read(kMaxSettingsFileBytes * 16 + 1);
    }
    // An export of every setting of any type is far smaller.
    if (text.size() > kMaxSettingsFileBytes * 16)
        return fail(QStringLiteral("%1 is too large for settings").arg(a.at(0)), kDamaged);
    SettingAssignments assignments;
    // Stays 0 when the text does not say which type it is for; the check further down then has
    // nothing to compare.
    int named_type = 0;
    if (!parse_settings_text(text, &assignments, &named_type, &error))
        return fail(QStringLiteral("%1: %2").arg(a.at(0), error), kDamaged);
    int type = kDefaultDeviceType;
    QByteArray records;
    if (p.isSet(base)) {
        TPsfFile file;
        if (const int s = read_whole_file(p.value(base), &file, &error))
            return fail(error, s);
        // The parser has no --type here, as the two exclude each other, so the type comes from the
        // records of the base file.
        type = file_type(p, file, false);
        records = file.blob.mid(kSettingsHeaderSize);
    } else {
        cli::device_type(p, kDefaultDeviceType, &type, &error);
        // The starting image for --type: zeroed settings, so whatever the text does not name stays
        // zero.
        records = empty_records(type);
    }
    // Refused before anything is applied: a text that says type 41 over a base whose records give
    // 36 ends with status 10.
    if (named_type != 0 && named_type != type)
        return fail(QStringLiteral("%1 holds settings of device type %2, not %3").arg(a.at(0)).arg(named_type).arg(type),
                    kRefused);
    // A second view of `records` for changes by name; `records` itself is kept as the image that
    // replace_records builds on.
    SettingRecords by_key = setting_records(records);
    QStringList errors;
    if (!apply_assignments(by_key, type, assignments, &errors))
        return fail(errors.join(QStringLiteral("\npexo-tool psf: ")) + QStringLiteral("\npexo-tool psf: nothing was written"),
                    kRefused);
    return write_records(p.value(QStringLiteral("output")), replace_records(records, by_key));
}

} // namespace

int run_psf_command(const QStringList &all)
{
    QStringList args = all;
    // Help that was asked for is a result, on standard output with status 0; a missing command is
    // a usage error, with the same text on standard error and status 2.
    if (args.isEmpty() || args.at(0) == QLatin1String("--help") || args.at(0) == QLatin1String("-h")) {
        (args.isEmpty() ? err() : out()) << kUsage;
        return args.isEmpty() ? 2 : 0;
    }
    const QString sub = args.takeFirst();
    using Run = int (*)(const QStringList &);
    // Every command has the same signature: it takes the arguments after its own name and returns
    // the exit status.
    static const QMap<QString, Run> commands = {
        {QStringLiteral("new"), cmd_new},       {QStringLiteral("verify"), cmd_verify},
        {QStringLiteral("dump"), cmd_dump},     {QStringLiteral("diff"), cmd_diff},
        {QStringLiteral("get"), cmd_get},       {QStringLiteral("set"), cmd_set},
        {QStringLiteral("export"), cmd_export}, {QStringLiteral("import"), cmd_import},
    };
    // An unknown name gives a null pointer, tested before the call below.
    const Run run = commands.value(sub);
    // A plain search of the arguments, for --json, --format=json and the two-word form. With
    // "--format" last, value() looks past the end and gives an empty string, which is not "json".
    json_run().wanted = args.contains(QStringLiteral("--json"))
                        || args.contains(QStringLiteral("--format=json"))
                        || (args.indexOf(QStringLiteral("--format")) >= 0
                            && args.value(args.indexOf(QStringLiteral("--format")) + 1) == QLatin1String("json"));
    const int status = run ? run(args) : fail(QStringLiteral("unknown psf command '%1'\n%2").arg(sub, QString::fromLatin1(kUsage)));
    // Reached when the command ended before printing its own object, for example on an unreadable
    // file. The errors fail() gathered go in, so a caller that asked for JSON still gets an object
    // to parse.
    if (json_run().wanted && !json_run().printed) {
        QJsonObject o;
        o.insert(QStringLiteral("command"), sub);
        print_json(o, status, false);
    }
    out().flush();
    return status;
}
