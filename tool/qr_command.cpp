// pexo-tool qr: a QR Code symbol of a text or a file, as PNG, SVG or text.
#include "commands.h"

#include "qr_code_encoder.h"
#include "qr_code_image.h"
#include "whole_file.h"

#include <QFile>
#include <QTextStream>

#include <memory>

namespace {

const char kUsage[] =
    "usage: pexo-tool qr [--level L|M|Q|H] [--version N] [--no-extend] [--mask M] [--scale S]\n"
    "                    (TEXT | --file PATH) -o OUT\n"
    "Encodes the bytes of TEXT as given (or of the file at PATH) and prints the version and\n"
    "mask used. OUT ending in .png: a picture, S pixels a module (default 8), with a quiet zone\n"
    "of four modules; .svg: the same as SVG; '-': one line per row on standard output,\n"
    "'#' dark and '.' light. --version N (1..40) sets the version, or the smallest larger one\n"
    "that fits unless --no-extend; --mask M (0..7) forces the data mask. Default level M.\n";

// Status 2 is for a wrong command line, the default; run_qr_command passes 1 when reading,
// encoding or writing fails.
int fail(const QString &message, int status = 2)
{
    QTextStream err(stderr);
    err << "pexo-tool qr: " << message << '\n';
    return status;
}

// Passed to the encoder as they stand: version 0 means that none was asked for, mask -1 that none
// is forced. level is a position in "LMQH", the order that parse() and kLevels share, so the
// encoder's level constants have to be numbered the same way.
struct Options {
    int level = QrCodeEncoder::M;
    int version = 0;
    bool extend = true;
    int mask = -1;
    int scale = 8;
    QByteArray text;
    // Tells an empty TEXT from none at all: an empty one passes parse() and is refused when
    // encoding fails.
    bool have_text = false;
    QString file;
    QString out;
    bool help = false;
};

// An integer option value in [lo, hi].
bool take_number(const QStringList &args, int &i, int lo, int hi, int *value, QString *error)
{
    // Remembered before i moves on to the value, so that the messages can name the option.
    const QString option = args.at(i);
    if (++i >= args.size()) {
        *error = QStringLiteral("%1 needs a value").arg(option);
        return false;
    }
    bool ok = false;
    *value = args.at(i).toInt(&ok);
    // On a refusal *value has already been overwritten, with 0 for text that is no number; the
    // callers give up then and do not use it.
    if (!ok || *value < lo || *value > hi) {
        *error = QStringLiteral("%1 takes %2..%3, not '%4'").arg(option).arg(lo).arg(hi).arg(args.at(i));
        return false;
    }
    return true;
}

// Fills *o from left to right and checks the combinations after the loop. --help returns before
// those checks, so it needs neither a text nor an output.
bool parse(const QStringList &args, Options *o, QString *error)
{
    bool options_done = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool option = !options_done && a.startsWith(QLatin1Char('-')) && a.size() > 1;
        if (!option) {
            if (o->have_text) {
                *error = QStringLiteral("one TEXT only (quote it if it has spaces)");
                return false;
            }
            // The symbol holds bytes, not characters, so the text is turned back into the local
            // encoding of the command line.
            o->text = a.toLocal8Bit();
            o->have_text = true;
        } else if (a == QLatin1String("--")) {
            options_done = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o->help = true;
            return true;
        } else if (a == QLatin1String("--level")) {
            // A missing value becomes an empty string and gets the same message as a wrong one.
            // The length test is needed beside the search, which would find "MQ" at position 1.
            const QString value = i + 1 < args.size() ? args.at(++i) : QString();
            const int level = QStringLiteral("LMQH").indexOf(value.toUpper());
            if (value.size() != 1 || level < 0) {
                *error = QStringLiteral("--level takes L, M, Q or H, not '%1'").arg(value);
                return false;
            }
            o->level = level;
        } else if (a == QLatin1String("--version")) {
            if (!take_number(args, i, 1, QrCodeEncoder::kMaxVersion, &o->version, error))
                return false;
        } else if (a == QLatin1String("--mask")) {
            if (!take_number(args, i, 0, 7, &o->mask, error))
                return false;
        } else if (a == QLatin1String("--scale")) {
            if (!take_number(args, i, 1, 100, &o->scale, error))
                return false;
        } else if (a == QLatin1String("--no-extend")) {
            o->extend = false;
        } else if (a == QLatin1String("--file") || a == QLatin1String("-o")) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("%1 needs a path").arg(a);
                return false;
            }
            (a == QLatin1String("-o") ? o->out : o->file) = args.at(++i);
        } else {
            *error = QStringLiteral("unknown option '%1'").arg(a);
            return false;
        }
    }
    // Equal when both are given or neither is, so this refuses both cases. An empty --file path
    // counts as not given.
    if (o->have_text == !o->file.isEmpty()) {
        *error = QStringLiteral("give either TEXT or --file PATH");
        return false;
    }
    if (o->out.isEmpty()) {
        *error = QStringLiteral("-o OUT is missing (a .png or .svg file, or - for text)");
        return false;
    }
    if (o->out != QLatin1String("-") && !o->out.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)
        && !o->out.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        *error = QStringLiteral("OUT must end in .png or .svg, or be - for text: '%1'").arg(o->out);
        return false;
    }
    // Without a version there is nothing for --no-extend to hold to.
    if (o->version == 0 && !o->extend) {
        *error = QStringLiteral("--no-extend needs --version");
        return false;
    }
    return true;
}

// Draws in units of modules: the viewBox counts modules, while width and height carry the scale. A
// symbol of 21 modules with a quiet zone of 4 on each side has a side of 29, and at scale 8 the
// picture is 232 wide.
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
            // The loop over x has no step of its own: a light module moves it on by one, a dark
            // one by its whole run. modules is indexed by column first, then row.
            if (!qr.modules[x][y]) {
                ++x;
                continue;
            }
            int run = 1;
            while (x + run < qr.symbol_size && qr.modules[x + run][y])
                ++run;
            // Seven dark modules from the symbol's top left corner give "M4 4h7v1h-7z" with a
            // quiet zone of 4: right by 7, down by 1, back by 7 and closed.
            s << 'M' << x + kQrQuietZone << ' ' << y + kQrQuietZone << 'h' << run << "v1h-" << run << 'z';
            x += run;
        }
    s << "\"/>\n</svg>\n";
    // The stream buffers what it is given; without the flush, svg could be returned lacking its
    // end.
    s.flush();
    return svg;
}

} // namespace

int run_qr_command(const QStringList &args)
{
    Options o;
    QString error;
    if (!parse(args, &o, &error))
        return fail(error);
    if (o.help) {
        QTextStream(stdout) << kUsage;
        return 0;
    }

    QByteArray data = o.text;
    if (!o.file.isEmpty()) {
        QFile f(o.file);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot open %1: %2").arg(o.file, f.errorString()), 1);
        // Replaces the empty text. The bytes are encoded as read, with no conversion of encoding
        // or line ends.
        data = f.readAll();
    }

    static const char kLevels[] = "LMQH";
    auto qr = std::make_unique<QrCodeEncoder>();  // too large for a comfortable stack frame here
    if (!qr->encode(o.level, o.version, o.extend, o.mask, data.constData(), data.size())) {
        if (data.isEmpty())
            return fail(QStringLiteral("nothing to encode: the text is empty"), 1);
        // The second attempt, with larger versions allowed, serves the message alone: it finds the
        // version that would do. If that fails too, the data is too long for any version and the
        // message below applies.
        if (!o.extend && qr->encode(o.level, o.version, true, o.mask, data.constData(), data.size()))
            return fail(QStringLiteral("the text needs version %1, larger than %2 (leave out --no-extend)")
                            .arg(qr->version).arg(o.version), 1);
        return fail(QStringLiteral("%1 bytes do not fit version 40 at level %2")
                        .arg(data.size()).arg(QLatin1Char(kLevels[o.level])), 1);
    }

    QTextStream out(stdout);
    if (o.out == QLatin1String("-")) {
        // Text output has neither quiet zone nor scale: a symbol of 21 modules gives 21 lines of
        // 21 characters.
        QByteArray row(qr->symbol_size, '.');
        for (int y = 0; y < qr->symbol_size; ++y) {
            for (int x = 0; x < qr->symbol_size; ++x)
                row[x] = qr->modules[x][y] ? '#' : '.';
            out << row << '\n';
        }
    } else {
        // parse() has let through nothing but "-", .png and .svg, so what is not SVG here is PNG.
        const bool svg = o.out.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
        QString error;
        // The callback reports whether its part went well; a write that took fewer bytes than the
        // text has counts as a failure.
        const bool written = write_whole_file(o.out, [&](QIODevice &f) {
            if (svg) {
                const QByteArray text = svg_of(*qr, o.scale);
                return f.write(text) == text.size();
            }
            return qr_code_image(*qr, o.scale).save(&f, "PNG");
        }, &error);
        if (!written)
            return fail(QStringLiteral("cannot write %1: %2").arg(o.out, error), 1);
    }
    // With "-" this line follows the rows on the same standard output, so a script reading the
    // symbol has to stop before it. The version can be larger than the one asked for, and the mask
    // is the one used.
    out << "version " << qr->version << ", mask " << qr->mask << ", level " << kLevels[o.level] << '\n';
    return 0;
}
