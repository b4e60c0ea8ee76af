// pexo-tool label as a production-line script runs it: the PNG at the asked
// resolution that a scanner reads, the one-page PDF of the label's size, the
// month and language asked for, and a refusal with a non-zero exit for every
// bad call.
#include "label_printer.h"
#include "pdf_reader.h"
#include "private_cups.h"
#include "run_tool.h"
#include "zbar_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {
// Fifteen digits, used as the argument, as the text expected on standard output and as the string
// the QR code must decode to.
const QString kImei = QStringLiteral("356938035643809");
}

class PexoToolLabelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void png_at_the_resolution_data();
    void png_at_the_resolution();
    void month_and_language_data();
    void month_and_language();
    void pdf_of_the_label_size_data();
    void pdf_of_the_label_size();
    void refusals_data();
    void refusals();
    void printed_on_a_print_queue_data();
    void printed_on_a_print_queue();

private:
    // Shared by the rows that should succeed, so each of them builds a file name of its own;
    // refusals() uses a fresh directory instead.
    QTemporaryDir dir_;
    PrivateCups cups_;
    // Why the private queue could not start. Empty means it is running; otherwise
    // printed_on_a_print_queue() skips with this text.
    QString no_cups_;
};

// A print queue that cannot start does not fail the run: the reason stays in no_cups_ and the file
// tests still go ahead.
void PexoToolLabelTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The tool finds the queue through the environment it inherits.
    if (cups_.start(&no_cups_))
        qputenv("CUPS_SERVER", cups_.server().toLatin1());
}

// Sizes are the label's millimetres turned into dots and cut down, not rounded: 29 mm at 600 dpi
// is 29 / 25.4 * 600 = 685.04, giving 685, and 19 mm is 448.8, giving 448. At 203 dpi the same
// label is 231.8 x 151.9, giving 231 x 151.
void PexoToolLabelTest::png_at_the_resolution_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("dpi");
    QTest::newRow("defaults: LIRAT-E3, 600 dpi") << QStringList() << QSize(685, 448) << 600;
    QTest::newRow("RK-24 at 600 dpi") << QStringList{"--model", "0", "--dpi", "600"} << QSize(685, 448) << 600;
    // No --dpi here, so this row also holds the default resolution for a model that is not the
    // default.
    QTest::newRow("wide RK-25 at 600 dpi") << QStringList{"--model", "4"} << QSize(1133, 685) << 600;
    QTest::newRow("wide RK-32 at 300 dpi") << QStringList{"--model", "6", "--dpi", "300"} << QSize(566, 342) << 300;
    QTest::newRow("RK-31 at 203 dpi") << QStringList{"--dpi", "203", "--model", "5"} << QSize(231, 151) << 203;
}

// Checks the pixels, the stored resolution and the readable code separately. PNG keeps whole dots
// per metre, so 600 dpi comes back as 23622 * 0.0254 = 599.9988 and has to be rounded before it is
// compared.
void PexoToolLabelTest::png_at_the_resolution()
{
    QFETCH(QStringList, options);
    QFETCH(QSize, size);
    QFETCH(int, dpi);
    // The row's name becomes the file name; the colon in "defaults: ..." is replaced because some
    // file systems do not accept it.
    const QString png = dir_.filePath(QStringLiteral("%1.png").arg(QTest::currentDataTag()).replace(QLatin1Char(':'), QLatin1Char('_')));
    const Run r = tool(QStringList{"label"} + options + QStringList{kImei, "-o", png});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(kImei));
    // A missing or unreadable file gives a null image of size 0 x 0, which the size comparison
    // below then reports.
    const QImage image(png);
    QCOMPARE(image.size(), size);
    // It prints at its size: the resolution is in the file.
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), dpi);
    QByteArray decoded;
    QString error;
    QVERIFY2(zbar_decode(png, &decoded, &error), qPrintable(error));
    QCOMPARE(QString::fromLatin1(decoded), kImei);
}

void PexoToolLabelTest::month_and_language_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("model");
    QTest::newRow("ru, small") << QStringLiteral("ru") << 8;
    QTest::newRow("en, small") << QStringLiteral("en") << 8;
    QTest::newRow("en, wide") << QStringLiteral("en") << 6;
}

// The label of January 2024 in the language asked is the one the configurator
// composes in that language.
void PexoToolLabelTest::month_and_language()
{
    QFETCH(QString, lang);
    QFETCH(int, model);
    const QString png = dir_.filePath(QStringLiteral("january-%1-%2.png").arg(lang).arg(model));
    const Run r = tool({"label", "--date", "2024-01", "--lang", lang, "--model", QString::number(model), kImei, "-o", png});
    QVERIFY2(r.status == 0, qPrintable(r.err));

    // Installed in this process only, for the expected image; the tool has its language from
    // --lang. The "ru" row installs nothing, as the untranslated strings are the ones it expects.
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/QtLanguage_en.qm")));
    if (lang == QLatin1String("en"))
        QCoreApplication::installTranslator(&english);
    LabelPrinter printer(TLabelPrinterSettings{});
    printer.set_issue_date(QDate(2024, 1, 1));
    // 600 has to match the tool's default resolution, since the run above passes no --dpi.
    const QImage expected = printer.compose_front_label(kImei, kImei, 600, model);
    // The same label a month later, composed while the same translator is installed, so that it
    // differs from the expected one by the month alone. Without it, a label that did not show the
    // month at all would pass.
    const QImage other_month = [&] {
        printer.set_issue_date(QDate(2024, 2, 1));
        return printer.compose_front_label(kImei, kImei, 600, model);
    }();
    // Only after both images are composed: removed earlier, the second would be in another
    // language and would differ for the wrong reason.
    QCoreApplication::removeTranslator(&english);
    // As the PNG holds it: not premultiplied.
    const QImage actual = QImage(png).convertToFormat(QImage::Format_ARGB32);
    // QImage compares equal only when the formats agree too, hence the conversion on both sides.
    QVERIFY(actual == expected.convertToFormat(QImage::Format_ARGB32));
    QVERIFY(actual != other_month.convertToFormat(QImage::Format_ARGB32));
}

void PexoToolLabelTest::pdf_of_the_label_size_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QSizeF>("page");
    QTest::newRow("LIRAT-E3: 29 x 19 mm") << 8 << QSizeF(29, 19);
    QTest::newRow("RK-22: 29 x 19 mm") << 2 << QSizeF(29, 19);
    QTest::newRow("RK-25: 48 x 29 mm") << 4 << QSizeF(48, 29);
}

void PexoToolLabelTest::pdf_of_the_label_size()
{
    QFETCH(int, model);
    QFETCH(QSizeF, page);
    const QString pdf = dir_.filePath(QStringLiteral("label-%1.pdf").arg(model));
    const Run r = tool({"label", "--model", QString::number(model), kImei, "-o", pdf});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    PdfInfo info;
    QString error;
    QVERIFY2(pdf_info(pdf, &info, &error), qPrintable(error));
    QCOMPARE(info.pages, 1);
    // A tenth of a millimetre leaves room for a page size in whole PDF points of 1/72 inch: 29 mm
    // is 82.2 points, and 82 points are 28.93 mm.
    QVERIFY2(qAbs(info.page_mm.width() - page.width()) < 0.1 && qAbs(info.page_mm.height() - page.height()) < 0.1,
             qPrintable(QStringLiteral("%1 x %2 mm").arg(info.page_mm.width()).arg(info.page_mm.height())));
    // The barcode reader takes an image, so the page is rendered first, to a PNG beside the PDF.
    const QString png = pdf + QStringLiteral(".png");
    QVERIFY2(pdf_render_first_page(pdf, png, 600, &error), qPrintable(error));
    QByteArray decoded;
    QVERIFY2(zbar_decode(png, &decoded, &error), qPrintable(error));
    QCOMPARE(QString::fromLatin1(decoded), kImei);
}

// Status 2 is for a command line that is wrong in itself, status 1 for a well-formed call whose
// label cannot be made or printed.
void PexoToolLabelTest::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Only a placeholder: refusals() moves arguments that start with "OUT." into the row's own
    // directory.
    const QString out = QStringLiteral("OUT.png");
    QTest::newRow("empty IMEI") << QStringList{"", "-o", out} << 1 << "IMEI is empty";
    QTest::newRow("blank IMEI") << QStringList{"  ", "-o", out} << 1 << "IMEI is empty";
    // The largest QR code holds 2953 bytes, so 3000 lower-case letters cannot fit at any size.
    QTest::newRow("IMEI too long for a QR code") << QStringList{QString(3000, QLatin1Char('a')), "-o", out} << 1
                                                << "does not fit";
    QTest::newRow("unknown printer") << QStringList{kImei, "--printer", "no such printer"} << 1 << "no such printer";
    QTest::newRow("nothing") << QStringList() << 2 << "usage:";
    QTest::newRow("no IMEI") << QStringList{"-o", out} << 2 << "IMEI is missing";
    QTest::newRow("two IMEIs") << QStringList{kImei, kImei, "-o", out} << 2 << "one IMEI only";
    QTest::newRow("no output") << QStringList{kImei} << 2 << "-o FILE.png";
    // No printer "p" is needed: the clash of the two outputs must be refused with 2, before the
    // name could fail with 1.
    QTest::newRow("file and printer") << QStringList{kImei, "-o", out, "--printer", "p"} << 2 << "either";
    QTest::newRow("JPEG") << QStringList{kImei, "-o", "OUT.jpg"} << 2 << ".png or .pdf";
    // The model numbers have a gap: 6 and 8 are accepted in other tests, 7 is not.
    QTest::newRow("model 7") << QStringList{"--model", "7", kImei, "-o", out} << 2 << "--model";
    QTest::newRow("model x") << QStringList{"--model", "x", kImei, "-o", out} << 2 << "--model";
    QTest::newRow("dpi 10") << QStringList{"--dpi", "10", kImei, "-o", out} << 2 << "--dpi";
    QTest::newRow("dpi 100000") << QStringList{"--dpi", "100000", kImei, "-o", out} << 2 << "--dpi";
    QTest::newRow("month 13") << QStringList{"--date", "2024-13", kImei, "-o", out} << 2 << "--date";
    QTest::newRow("date with a day") << QStringList{"--date", "2024-01-05", kImei, "-o", out} << 2 << "--date";
    QTest::newRow("language de") << QStringList{"--lang", "de", kImei, "-o", out} << 2 << "--lang";
    QTest::newRow("option without value") << QStringList{kImei, "-o"} << 2 << "needs a value";
    QTest::newRow("unknown option") << QStringList{"--colour", kImei, "-o", out} << 2 << "unknown option";
}

// A refusal says why on standard error, exits non-zero and writes nothing.
void PexoToolLabelTest::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    // A new directory for each row, so that the listing at the end sees only what this run left.
    QTemporaryDir here;
    for (QString &a : args)
        if (a.startsWith(QLatin1String("OUT.")))
            a = here.filePath(a);
    const Run r = tool(QStringList{"label"} + args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.err.contains(QLatin1String("pexo-tool label: ")), qPrintable(r.err));
    // Lists the directory rather than looking for the asked name, so a partial file under a
    // different name fails the row as well.
    QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

void PexoToolLabelTest::printed_on_a_print_queue_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QSizeF>("page");
    QTest::newRow("LIRAT-E3") << 8 << QSizeF(29, 19);
    QTest::newRow("RK-32") << 6 << QSizeF(48, 29);
}

// One page of the label's size reaches the named printer's queue.
void PexoToolLabelTest::printed_on_a_print_queue()
{
    QFETCH(int, model);
    QFETCH(QSizeF, page);
    if (!no_cups_.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no private print queue: %1").arg(no_cups_)));
    // The queue is shared by the rows and keeps earlier jobs, so the wait is for one more than
    // there were: the second row starts from at least one when the first has printed.
    const int before = cups_.jobs().size();
    const Run r = tool({"label", "--model", QString::number(model), kImei, "--printer", PrivateCups::kQueue});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QLatin1String(PrivateCups::kQueue)));
    // Printing goes on after the tool has exited, so the job has to be waited for before the last
    // one is read.
    QVERIFY(cups_.wait_for_jobs(before + 1));
    PdfInfo info;
    QString error;
    QVERIFY2(pdf_info(cups_.jobs().constLast(), &info, &error), qPrintable(error));
    QCOMPARE(info.pages, 1);
    QVERIFY2(qAbs(info.page_mm.width() - page.width()) < 0.2 && qAbs(info.page_mm.height() - page.height()) < 0.2,
             qPrintable(QStringLiteral("%1 x %2 mm").arg(info.page_mm.width()).arg(info.page_mm.height())));
}

// Needs a GUI application object, unlike the psf test, because month_and_language() composes label
// images in this process.
QTEST_MAIN(PexoToolLabelTest)
#include "tst_pexo_tool_label.moc"
