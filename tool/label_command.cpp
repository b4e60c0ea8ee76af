// pexo-tool label: the front label of a device, as the configurator prints it,
// for production-line scripts: a PNG, a one-page PDF, or a page on a printer.
#include "commands.h"

#include "cli.h"

#include "label_printer.h"
#include "whole_file.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTranslator>

#include <cmath>

namespace {

const char kDescription[] =
    "Composes the front label of the device IMEI: the model's picture, the QR code of IMEI,\n"
    "the text \"IMEI: ...\" and the month of issue. FILE.png: the label at the resolution\n"
    "(--dpi, default 600); FILE.pdf: one page of the label's size in millimetres; --printer:\n"
    "one page on the printer of that system name. --model: 0 RK-24, 1 RK-23, 2 RK-22,\n"
    "3 RK-21, 4 RK-25 (wide), 5 RK-31, 6 RK-32 (wide), 8 LIRAT-E3 (default). --date: the\n"
    "month of issue (default the current month). --lang: the language of the texts (ru).\n";

constexpr int kMinDpi = 72;
constexpr int kMaxDpi = 2400;

int fail(const QString &message)
{
    QTextStream(stderr) << "pexo-tool label: " << message << '\n';
    return 1;
}

// The defaults stand for what is not given. An invalid date means none was asked for, and the
// composer is then left with its own. After parse succeeds exactly one of out and printer is
// non-empty, which the rest of the run relies on to choose its way.
struct Options {
    int model = 8;
    int dpi = 600;
    QDate date;
    bool english = false;
    QString imei;
    QString out;
    QString printer;
};

// False when the run ends here (help, or a usage error said): *status then.
bool parse(const QStringList &args, Options *o, int *status)
{
    QCommandLineParser p;
    p.addOption({QStringLiteral("model"), QStringLiteral("The model's picture: 0..6 or 8 (the default)."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("dpi"), QStringLiteral("The PNG's resolution (default 600)."), QStringLiteral("N")});
    p.addOption({QStringLiteral("date"), QStringLiteral("The month of issue (default this month)."),
                 QStringLiteral("YYYY-MM")});
    p.addOption(cli::lang_option());
    p.addOption(cli::output_option());
    p.addOption({QStringLiteral("printer"), QStringLiteral("Print one page on the printer NAME."),
                 QStringLiteral("NAME")});
    if (!cli::parse(p, QStringLiteral("label"), QStringLiteral("IMEI (-o FILE.png | -o FILE.pdf | --printer NAME)"),
                    QString::fromUtf8(kDescription), args, status))
        return false;
    auto refuse = [&](const QString &message) {
        *status = cli::usage_error(QStringLiteral("label"), message);
        return false;
    };
    QString error;
    if (p.isSet(QStringLiteral("model"))) {
        const QString value = p.value(QStringLiteral("model"));
        bool ok = false;
        o->model = value.toInt(&ok);
        // toInt gives 0 for text such as 'abc', and 0 is a model, so ok has to be looked at as
        // well; a number without a picture is refused too.
        if (!ok || LabelPrinter::model_picture(o->model).isEmpty())
            return refuse(QStringLiteral("--model takes 0..6 or 8, not '%1'").arg(value));
    }
    if (!cli::number(p, QStringLiteral("dpi"), kMinDpi, kMaxDpi, &o->dpi, &error))
        return refuse(error);
    if (p.isSet(QStringLiteral("date"))) {
        const QString value = p.value(QStringLiteral("date"));
        // A day is added to make a full date: 2024-05 is read as 2024-05-01, while 2024-13 gives
        // no valid date. The size test below holds the value to seven characters.
        o->date = QDate::fromString(value + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        if (value.size() != 7 || !o->date.isValid())
            return refuse(QStringLiteral("--date takes a month as YYYY-MM, not '%1'").arg(value));
    }
    int lang = 0;
    if (!cli::language(p, &lang, &error))
        return refuse(error);
    o->english = lang == 1;
    // An empty value, as a script's unset variable gives, would look below like an option not
    // given: --printer "" -o a.png would make a PNG and print nothing, without a word.
    for (const char *name : {"output", "printer"})
        if (p.isSet(QLatin1String(name)) && p.value(QLatin1String(name)).isEmpty())
            return refuse(QStringLiteral("--%1 needs a value").arg(QLatin1String(name)));
    o->out = p.value(QStringLiteral("output"));
    o->printer = p.value(QStringLiteral("printer"));
    const QStringList imeis = p.positionalArguments();
    if (imeis.size() > 1)
        return refuse(QStringLiteral("one IMEI only"));
    if (imeis.isEmpty())
        return refuse(QStringLiteral("the IMEI is missing"));
    o->imei = imeis.first();
    // Equal means both empty or both filled, so this one comparison refuses a run with no
    // destination and a run with two.
    if (o->out.isEmpty() == o->printer.isEmpty())
        return refuse(QStringLiteral("give either -o FILE.png, -o FILE.pdf or --printer NAME"));
    // The run later takes whatever does not end in .png for a PDF, so without this test a .jpg
    // name would receive a PDF's bytes.
    if (!o->out.isEmpty() && !o->out.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)
        && !o->out.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return refuse(QStringLiteral("the output must end in .png or .pdf: '%1'").arg(o->out));
    return true;
}

// The file appears whole or not at all.
bool save_whole(const QString &path, const QByteArray &bytes, QString *error)
{
    return write_whole_file(path, bytes, error);
}

} // namespace

// Refuses a bad IMEI first, then composes one picture, at the --dpi resolution, that serves all
// three outputs: the printer, a PNG or a PDF. Success says one line on standard output; failures
// after parsing go through fail and end with 1.
int run_label_command(const QStringList &args)
{
    Options o;
    QString error;
    int status = 0;
    if (!parse(args, &o, &status))
        return status;
    if (o.imei.trimmed().isEmpty())
        return fail(QStringLiteral("the IMEI is empty: there is nothing to put in the QR code"));
    // A trial code, made only to learn whether the text fits, so that the message can name the
    // cause before anything is composed.
    if (LabelPrinter::qr_image(o.imei).isNull())
        return fail(QStringLiteral("the IMEI (%1 bytes) does not fit in a QR code").arg(o.imei.toLocal8Bit().size()));

    // The composer's debug lines are for the configurator's log, not for
    // scripts reading standard error.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    // Declared at function level because installTranslator does not take it over: destroyed at the
    // end of the if block, it would be gone before the label's texts are composed.
    QTranslator translator;
    if (o.english) {
        if (!translator.load(QStringLiteral(":/QtLanguage_en.qm")))
            return fail(QStringLiteral("the English catalogue is missing from this build"));
        QCoreApplication::installTranslator(&translator);
    }

    const LabelPrinter::Kind kind = LabelPrinter::model_kind(o.model);
    const QSizeF size_mm = LabelPrinter::label_size_mm(kind);
    TLabelPrinterSettings settings;
    settings.width_mm = size_mm.width();
    settings.height_mm = size_mm.height();
    settings.printer_name = o.printer;
    LabelPrinter printer(settings);
    if (o.date.isValid())
        printer.set_issue_date(o.date);

    const QImage label = printer.compose_front_label(o.imei, o.imei, o.dpi, o.model);
    if (label.isNull())
        return fail(printer.error());

    QTextStream out(stdout);
    // Keeps the bare name of the picture: a path such as a/b.png is cut to b.png and then to b.
    const QString what = QStringLiteral("label of %1: %2, %3 x %4 mm")
                             .arg(o.imei, LabelPrinter::model_picture(o.model).section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0))
                             .arg(size_mm.width())
                             .arg(size_mm.height());
    if (!o.printer.isEmpty()) {
        if (!printer.print_label_image(settings, label))
            return fail(printer.error());
        out << what << ", sent to " << o.printer << '\n';
        return 0;
    }
    if (o.out.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        // The resolution goes with the picture, so that it prints at its size.
        QImage png = label;
        // QImage holds dots per metre as whole numbers: 600 / 0.0254 is 23622.05 and becomes
        // 23622; 72 gives 2834.6, which rounding takes to 2835 where a cast alone would give 2834.
        const int dots_per_meter = int(std::lround(o.dpi / 0.0254));
        png.setDotsPerMeterX(dots_per_meter);
        png.setDotsPerMeterY(dots_per_meter);
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            // Encoded in memory first, so a failure here leaves an existing output file untouched.
            if (!png.save(&buffer, "PNG"))
                return fail(QStringLiteral("cannot encode the PNG"));
        }
        if (!save_whole(o.out, bytes, &error))
            return fail(QStringLiteral("cannot write %1: %2").arg(o.out, error));
        out << what << ", " << label.width() << " x " << label.height() << " pixels at " << o.dpi << " dpi -> "
            << o.out << '\n';
        return 0;
    }
    // The PDF printer writes in place; it writes a scratch file, which then
    // replaces the output whole.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(QStringLiteral("cannot make a scratch folder: %1").arg(scratch.errorString()));
    // Set after the printer was made, so it takes effect through the settings passed to the call
    // below. The printer name is empty on this path.
    settings.output_file = scratch.filePath(QStringLiteral("label.pdf"));
    if (!printer.print_label_image(settings, label))
        return fail(printer.error());
    // Declared after scratch and so closed before it: the folder is deleted, with its page, at
    // whichever return ends the run, and Windows may refuse to delete a file still open.
    QFile pdf(settings.output_file);
    if (!pdf.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the printed page back: %1").arg(pdf.errorString()));
    if (!save_whole(o.out, pdf.readAll(), &error))
        return fail(QStringLiteral("cannot write %1: %2").arg(o.out, error));
    out << what << ", one page -> " << o.out << '\n';
    return 0;
}
