// pexo-tool psf: settings files from the command line.
#include "commands.h"

#include "device_data.h"
#include "psf_decode.h"
#include "record_layouts.h"
#include "settings_blob.h"
#include "settings_file.h"
#include "settings_type_match.h"

#include <QFile>
#include <QMap>
#include <QTextStream>
#include <QVector>

namespace {

// One buffered stream shared by all subcommands, made at first use. run_psf_command flushes it
// once the subcommand is done.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// The default status 2 is for a wrong command line. Callers pass 1 when a file cannot be read,
// written or verified, except cmd_diff, where 1 has another meaning.
int fail(const QString &message, int status = 2)
{
    err() << "pexo-tool psf: " << message << '\n';
    err().flush();
    return status;
}

const char kUsage[] =
    "usage: pexo-tool psf new [--type CODE] FILE      a file of a zeroed settings image\n"
    "       pexo-tool psf verify FILE                 check the header and the signature\n"
    "       pexo-tool psf dump [--type CODE] FILE     every record, one field per line; without\n"
    "                                                 --type, the type whose records the file holds\n"
    "       pexo-tool psf diff [--type CODE] A B      the fields that differ (exit 1 if any)\n"
    "CODE is a device type: 36 37 38 39 40 41 42 45 (default 36).\n";

// Takes "--type CODE" out of args; false with a message on a bad code.
bool take_type(QStringList &args, int *type, QString *error)
{
    *type = kDefaultDeviceType;
    const int at = args.indexOf(QStringLiteral("--type"));
    if (at < 0)
        return true;
    if (at + 1 >= args.size()) {
        *error = QStringLiteral("--type needs a device type code");
        return false;
    }
    bool ok = false;
    const int code = args.at(at + 1).toInt(&ok);
    if (!ok || !is_known_device_type(code)) {
        *error = QStringLiteral("unknown device type '%1' (known: 36 37 38 39 40 41 42 45)").arg(args.at(at + 1));
        return false;
    }
    *type = code;
    // The same index twice, because the first removal moves the code into the option's place:
    // "--type 38 F" becomes "38 F" and then "F".
    args.removeAt(at);
    args.removeAt(at);
    return true;
}

// Needs no more than a proper header. The signature is not checked here, so a file that verify
// refuses can still be dumped or compared.
bool read_file(const QString &path, TPsfFile *file, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, f.errorString());
        return false;
    }
    if (!parse_psf(f.readAll(), file)) {
        *error = QStringLiteral("%1 is not a settings file (no \"SETTINGS\" header)").arg(path);
        return false;
    }
    return true;
}

int cmd_new(QStringList args)
{
    int type;
    QString error;
    if (!take_type(args, &type, &error))
        return fail(error);
    if (args.size() != 1)
        return fail(QStringLiteral("new takes one FILE"));
    // Nothing is loaded into data, so the image holds what DeviceData starts with plus the type.
    // The cast to quint8 loses nothing, as the known codes end at 45.
    DeviceData data;
    data.apply_device_type(type);
    data.set_device_type(quint8(type));
    if (!save_settings_file(args.at(0), data.build_settings_blob(), &error))
        return fail(QStringLiteral("cannot write %1: %2").arg(args.at(0), error), 1);
    return 0;
}

// Hands the raw bytes to the verifier without going through read_file, so the reason shown for a
// file that is no settings file is the verifier's own.
int cmd_verify(const QStringList &args)
{
    if (args.size() != 1)
        return fail(QStringLiteral("verify takes one FILE"));
    QFile f(args.at(0));
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1: %2").arg(args.at(0), f.errorString()), 1);
    QString reason;
    if (!verify_settings_blob(f.readAll(), &reason))
        return fail(QStringLiteral("%1: %2").arg(args.at(0), reason), 1);
    out() << args.at(0) << ": good\n";
    return 0;
}

int cmd_dump(QStringList args)
{
    int type;
    QString error;
    // Has to be asked before take_type, which removes the option from args and sets the default
    // type when there is none; afterwards "--type 36" and no option look the same.
    const bool given = args.contains(QStringLiteral("--type"));
    if (!take_type(args, &type, &error))
        return fail(error);
    if (args.size() != 1)
        return fail(QStringLiteral("dump takes one FILE"));
    TPsfFile file;
    if (!read_file(args.at(0), &file, &error))
        return fail(error, 1);
    if (!given) {
        // As the window opens a file without a device: the type that needs the
        // fewest records the file lacks.
        const QVector<TTypeFit> fits = matching_device_types(file.blob.mid(kSettingsHeaderSize));
        // Without a fit the default set by take_type stays, and the note below says so.
        if (!fits.isEmpty())
            type = fits.first().code;
        // The note goes to standard error, which keeps standard output to the dump alone when it
        // is redirected to a file.
        err() << "device type " << type
              << (fits.isEmpty() ? " (no type fits the file's records; --type chooses one)" : " (from the file's records)")
              << '\n';
        err().flush();
    }
    out() << psf_dump_text(file, type);
    return 0;
}

// Exits with 0 when the records agree, 1 when they differ and 2 on trouble. The first pass goes
// through A's records and looks each up in B; the second reports what B alone has. Only records
// are compared, so a difference in the header does not show.
int cmd_diff(QStringList args)
{
    int type;
    QString error;
    if (!take_type(args, &type, &error))
        return fail(error);
    if (args.size() != 2)
        return fail(QStringLiteral("diff takes two files"));
    TPsfFile a, b;
    // Status 2, not the 1 that dump uses for an unreadable file, since 1 here tells a script that
    // the files differ.
    if (!read_file(args.at(0), &a, &error) || !read_file(args.at(1), &b, &error))
        return fail(error, 2);
    // Records are matched by (id, sub-id); the first of duplicates counts.
    auto key = [](const TPsfRecord &r) { return quint32(r.id) << 16 | r.sub; };
    // The keys have the id in the upper 16 bits: 3004/5 becomes 3004 * 65536 + 5 = 196870149. The
    // map points into b.records, which must not change while it is in use.
    QMap<quint32, const TPsfRecord *> in_b;
    for (const TPsfRecord &r : b.records)
        if (!in_b.contains(key(r)))
            in_b.insert(key(r), &r);
    QMap<quint32, bool> seen;
    bool differ = false;
    for (const TPsfRecord &r : a.records) {
        if (seen.contains(key(r)))
            continue;
        seen.insert(key(r), true);
        // value() gives a null pointer for a key that B lacks.
        const TPsfRecord *other = in_b.value(key(r));
        if (!other) {
            out() << psf_record_name(r) << ": only in " << args.at(0) << '\n';
            differ = true;
            continue;
        }
        if (other->data == r.data)
            continue;
        const auto fa = psf_fields(r), fb = psf_fields(*other);
        // Both records have the same id and so the same layout. The counts differ when one record
        // has the layout's size and the other fell back to a single "bytes" pair; fields cannot be
        // paired then, so both are printed as hex.
        if (fa.size() != fb.size()) {
            out() << psf_record_name(r) << " bytes: " << QString::fromLatin1(r.data.toHex(' ')) << " | "
                  << QString::fromLatin1(other->data.toHex(' ')) << '\n';
            differ = true;
            continue;
        }
        for (int i = 0; i < fa.size(); ++i) {
            // Bytes that decode alike (a flag of 1 and 2, a reserved byte) still differ.
            if (fa[i].second == fb[i].second) {
                // A layout exists here: records without one are shown as hex, and unequal bytes,
                // which is all that gets past the test above, do not give equal hex.
                const TRecordLayout *layout = record_layout(r.id);
                const TRecordField &f = layout->fields[i];
                if (r.data.mid(f.offset, f.width) == other->data.mid(f.offset, f.width))
                    continue;
            }
            // For fields that decode alike the line shows the same text on both sides; it still
            // counts as a difference.
            out() << psf_record_name(r) << ' ' << fa[i].first << ": " << fa[i].second << " | " << fb[i].second
                  << '\n';
            differ = true;
        }
    }
    for (const TPsfRecord &r : b.records) {
        if (!seen.contains(key(r))) {
            // Marked as seen so that a duplicate within B is reported once.
            seen.insert(key(r), true);
            out() << psf_record_name(r) << ": only in " << args.at(1) << '\n';
            differ = true;
        }
    }
    Q_UNUSED(type);
    return differ ? 1 : 0;
}

} // namespace

int run_psf_command(const QStringList &all)
{
    QStringList args = all;
    // No arguments is an error, with the usage on standard error and status 2; asking for help
    // prints it on standard output with status 0. Help is recognised as the first argument only.
    if (args.isEmpty() || args.at(0) == QLatin1String("--help") || args.at(0) == QLatin1String("-h")) {
        (args.isEmpty() ? err() : out()) << kUsage;
        return args.isEmpty() ? 2 : 0;
    }
    const QString sub = args.takeFirst();
    int status;
    if (sub == QLatin1String("new"))
        status = cmd_new(args);
    else if (sub == QLatin1String("verify"))
        status = cmd_verify(args);
    else if (sub == QLatin1String("dump"))
        status = cmd_dump(args);
    else if (sub == QLatin1String("diff"))
        status = cmd_diff(args);
    else
        status = fail(QStringLiteral("unknown psf command '%1'\n%2").arg(sub, QString::fromLatin1(kUsage)));
    out().flush();
    return status;
}
