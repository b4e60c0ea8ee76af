// pexo-tool qr: a QR Code symbol of a text or a file, as PNG, SVG or text.
#include "commands.h"

#include "cli.h"

#include "qr_code_encoder.h"
#include "qr_code_image.h"
#include "whole_file.h"

#include <QFile>
#include <QTextStream>

#include <memory>

namespace {

const char kDescription[] =
    "Encodes the bytes of TEXT as given (or of the file at PATH) and prints the version and\n"
    "mask used. OUT ending in .png: a picture, S pixels a module (default 8), with a quiet zone\n"
    "of four modules; .svg: the same as SVG; '-': one line per row on standard output,\n"
    "'#' dark and '.' light. --version N (1..40) sets the version, or the smallest larger one\n"
    "that fits unless --no-extend; --mask M (0..7) forces the data mask. Default level M.\n";

// Messages go to standard error, as standard output may be carrying the symbol. Returning the
// status lets a caller report and leave in one statement; the failures in run_qr_command pass 1.
int fail(const QString &message, int status = 2)
{
    QTextStream err(stderr);
    err << "pexo-tool qr: " << message << '\n';
    return status;
}

// The defaults of version (0) and mask (-1) lie outside the ranges parse() accepts, so they can
// stand for "not given".
struct Options {
    // Levels are indexes into "LMQH", both in parse() and in run_qr_command, so the encoder's
    // level constants must keep that order.
    int level = QrCodeEncoder::M;
    int version = 0;
    bool extend = true;
    int mask = -1;
    int scale = 8;
    QByteArray text;
    // Kept apart from text because an empty TEXT argument is still a given one: it passes parse()
    // and is reported later as nothing to encode.
    bool have_text = false;
    QString file;
    QString out;
};

// False when the run ends here (help, or a usage error said): *status then.
bool parse(const QStringList &args, Options *o, int *status)
{
    QCommandLineParser p;
    p.addOption({QStringLiteral("level"), QStringLiteral("Error correction: L, M (the default), Q or H."),
                 QStringLiteral("L|M|Q|H")});
    p.addOption({QStringLiteral("version"), QStringLiteral("The symbol's version, 1..40."), QStringLiteral("N")});
    p.addOption({QStringLiteral("no-extend"), QStringLiteral("No larger version than --version.")});
    p.addOption({QStringLiteral("mask"), QStringLiteral("The data mask, 0..7."), QStringLiteral("M")});
    p.addOption({QStringLiteral("scale"), QStringLiteral("Pixels a module, 1..100 (default 8)."), QStringLiteral("S")});
    p.addOption({QStringLiteral("file"), QStringLiteral("Encode the bytes of the file at PATH."), QStringLiteral("PATH")});
    p.addOption(cli::output_option());
    if (!cli::parse(p, QStringLiteral("qr"), QStringLiteral("(TEXT | --file PATH) -o OUT"),
                    QString::fromUtf8(kDescription), args, status))
        return false;
    QString error;
    // Returns false so that each check below can set the status and end parse() in a single
    // return.
    auto refuse = [&](const QString &message) {
        *status = cli::usage_error(QStringLiteral("qr"), message);
        return false;
    };
    if (p.isSet(QStringLiteral("level"))) {
        const QString value = p.value(QStringLiteral("level"));
        // indexOf looks for a substring, so "LM" and the empty string would both be found at 0 and
        // pass as level L; the size test below stops them. A lower-case "q" becomes "Q" and gives
        // 2.
        const int level = QStringLiteral("LMQH").indexOf(value.toUpper());
        if (value.size() != 1 || level < 0)
            return refuse(QStringLiteral("--level takes L, M, Q or H, not '%1'").arg(value));
        o->level = level;
    }
    // The chain stops at the first number refused, so error holds the message for that option.
    if (!cli::number(p, QStringLiteral("version"), 1, QrCodeEncoder::kMaxVersion, &o->version, &error)
        || !cli::number(p, QStringLiteral("mask"), 0, 7, &o->mask, &error)
        || !cli::number(p, QStringLiteral("scale"), 1, 100, &o->scale, &error))
        return refuse(error);
    o->extend = !p.isSet(QStringLiteral("no-extend"));
    o->file = p.value(QStringLiteral("file"));
    o->out = p.value(QStringLiteral("output"));
    const QStringList texts = p.positionalArguments();
    if (texts.size() > 1)
        return refuse(QStringLiteral("one TEXT only (quote it if it has spaces)"));
    if (!texts.isEmpty()) {
        // The text is encoded in the locale's 8-bit encoding, and those bytes are what the symbol
        // holds. With --file the bytes are taken unconverted.
        o->text = texts.first().toLocal8Bit();
        o->have_text = true;
    }
    // Equal values mean both sources or neither: TEXT with a path gives true == true, no source
    // gives false == false. An empty --file value counts as no file.
    if (o->have_text == !o->file.isEmpty())
        return refuse(QStringLiteral("give either TEXT or --file PATH"));
    if (o->out.isEmpty())
        return refuse(QStringLiteral("-o OUT is missing (a .png or .svg file, or - for text)"));
    // run_qr_command tells only "-" and .svg apart and writes PNG for the rest, so another ending
    // must be stopped here.
    if (o->out != QLatin1String("-") && !o->out.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)
        && !o->out.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return refuse(QStringLiteral("OUT must end in .png or .svg, or be - for text: '%1'").arg(o->out));
    // Without a version there is no size to hold to. This also ensures that the message about a
    // larger version names a real one, 1 to 40.
    if (o->version == 0 && !o->extend)
        return refuse(QStringLiteral("--no-extend needs --version"));
    return true;
}

// Coordinates are in modules through the viewBox, and scale affects just the width and height. A
// version 1 symbol has 21 modules a side, so with the quiet zone side is 29, and at scale 8 the
// picture is 232 pixels wide.
QByteArray svg_of(const QrCodeEncoder &qr, int scale)
{
    const int side = qr.symbol_size + 2 * kQrQuietZone;
    QByteArray svg;
    QTextStream s(&svg);
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << side * scale
      << "\" height=\"" << side * scale << "\" viewBox=\"0 0 " << side << ' ' << side
      << "\" shape-rendering=\"crispEdges\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n<path fill=\"#000000\" d=\"";
    // One rectangle per horizontal run of dark modules.
    for (int y = 0; y < qr.symbol_size; ++y)
        for (int x = 0; x < qr.symbol_size;) {
            // The first index is the column and the second the row, here and in the text output.
            if (!qr.modules[x][y]) {
                ++x;
                continue;
            }
            int run = 1;
            // The bound is tested before the module is read, so a run that reaches the right edge
            // ends there.
            while (x + run < qr.symbol_size && qr.modules[x + run][y])
                ++run;
            // The path moves to the run's top left corner, goes right, down one and back. The
            // seven dark modules at the top left of a symbol give "M4 4h7v1h-7z".
            s << 'M' << x + kQrQuietZone << ' ' << y + kQrQuietZone << 'h' << run << "v1h-" << run << 'z';
            x += run;
        }
    s << "\"/>\n</svg>\n";
    // The stream buffers its output, and its destructor runs after the return value is formed, so
    // without the flush the end of the SVG could be missing.
    s.flush();
    return svg;
}

} // namespace

// Parses, loads the data, encodes, then writes the symbol and a summary line. Returns 0 on
// success, 1 when reading, encoding or writing fails, and parse()'s status when the run ends
// there.
int run_qr_command(const QStringList &args)
{
    Options o;
    int status = 0;
    if (!parse(args, &o, &status))
        return status;

    QByteArray data = o.text;
    if (!o.file.isEmpty()) {
        QFile f(o.file);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot open %1: %2").arg(o.file, f.errorString()), 1);
        data = f.readAll();
    }

    static const char kLevels[] = "LMQH";
    auto qr = std::make_unique<QrCodeEncoder>();  // too large for a comfortable stack frame here
    if (!qr->encode(o.level, o.version, o.extend, o.mask, data.constData(), data.size())) {
        // Tested before the size messages, which would otherwise claim that 0 bytes do not fit.
        if (data.isEmpty())
            return fail(QStringLiteral("nothing to encode: the text is empty"), 1);
        // Encodes again with larger versions allowed, just to learn which one would do; the symbol
        // itself is dropped. For example, 20 lower-case letters at level M exceed the 14 bytes of
        // version 1 and fit version 2, so the message names 2.
        if (!o.extend && qr->encode(o.level, o.version, true, o.mask, data.constData(), data.size()))
            return fail(QStringLiteral("the text needs version %1, larger than %2 (leave out --no-extend)")
                            .arg(qr->version).arg(o.version), 1);
        return fail(QStringLiteral("%1 bytes do not fit version 40 at level %2")
                        .arg(data.size()).arg(QLatin1Char(kLevels[o.level])), 1);
    }

    QTextStream out(stdout);
    if (o.out == QLatin1String("-")) {
        // One buffer serves all rows, since the inner loop overwrites each of its characters. This
        // form has no quiet zone, and the scale does not apply.
        QByteArray row(qr->symbol_size, '.');
        for (int y = 0; y < qr->symbol_size; ++y) {
            for (int x = 0; x < qr->symbol_size; ++x)
                row[x] = qr->modules[x][y] ? '#' : '.';
            out << row << '\n';
        }
    } else {
        const bool svg = o.out.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
        QString error;
        const bool written = write_whole_file(o.out, [&](QIODevice &f) {
            if (svg) {
                const QByteArray text = svg_of(*qr, o.scale);
                // A short write returns false, so that a partly written picture is reported as a
                // failure and not as success.
                return f.write(text) == text.size();
            }
            // The format is named because the image is saved to a device, not to a file name whose
            // ending could tell it.
            return qr_code_image(*qr, o.scale).save(&f, "PNG");
        }, &error);
        if (!written)
            return fail(QStringLiteral("cannot write %1: %2").arg(o.out, error), 1);
    }
    // Version and mask are read back from the encoder, as it may have settled on others than the
    // options held. With "-" this line follows the rows on the same stream, so a reader of the
    // symbol must stop before it.
    out << "version " << qr->version << ", mask " << qr->mask << ", level " << kLevels[o.level] << '\n';
    return 0;
}
