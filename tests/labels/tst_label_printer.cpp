// Front labels: their size and layout at a resolution, the QR code a scanner
// reads off them, the issue text in both languages, the model pictures, and the
// page that reaches a PDF printer.
#include "label_printer.h"
#include "pdf_reader.h"
#include "private_cups.h"
#include "zbar_reader.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

const QString kImei = QStringLiteral("356938035643809");

// The label as it comes out of the printer: on white paper.
QImage on_paper(const QImage &label)
{
    QImage paper(label.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter p(&paper);
    p.drawImage(0, 0, label);
    return paper;
}

// The smallest rectangle holding every pixel of `area` that is not transparent.
QRect opaque_bounds(const QImage &image, const QRect &area)
{
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Runs of rows that hold a dark pixel within `area`: the lines of text there.
int dark_row_runs(const QImage &image, const QRect &area)
{
    int runs = 0;
    bool in_run = false;
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y) {
        bool dark = false;
        for (int x = area.left(); x <= area.right() && !dark; ++x)
            dark = qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 128;
        if (dark && !in_run)
            ++runs;
        in_run = dark;
    }
    return runs;
}

} // namespace

class LabelPrinterTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void label_layout_data();
    void label_layout();
    void identifier_becomes_a_small_symbol();
    void issue_text_data();
    void issue_text();
    void issue_text_keeps_its_size();
    void texts_are_whole_data();
    void texts_are_whole();
    void model_pictures_data();
    void model_pictures();
    void background_data();
    void background();
    void identifier_that_cannot_be_encoded_data();
    void identifier_that_cannot_be_encoded();
    void printed_page_data();
    void printed_page();
    void unknown_printer_is_reported();
    void printed_through_a_print_queue();

private:
    QTemporaryDir dir_;
    PrivateCups cups_;
    QString no_cups_;
};

void LabelPrinterTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Before anything here talks to CUPS: libcups keeps the first server it finds.
    if (cups_.start(&no_cups_))
        qputenv("CUPS_SERVER", cups_.server().toLatin1());
}

void LabelPrinterTest::label_layout_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("qr");
    // Millimetres times dots per millimetre, each truncated.
    QTest::newRow("small, 600 dpi") << 8 << 600 << QSize(685, 448) << QRect(11, 188, 236, 236);
    QTest::newRow("small RK-24, 600 dpi") << 0 << 600 << QSize(685, 448) << QRect(11, 188, 236, 236);
    QTest::newRow("wide RK-25, 600 dpi") << 4 << 600 << QSize(1133, 685) << QRect(118, 283, 330, 330);
    QTest::newRow("wide RK-32, 300 dpi") << 6 << 300 << QSize(566, 342) << QRect(59, 141, 165, 165);
    QTest::newRow("small, 203 dpi") << 5 << 203 << QSize(231, 151) << QRect(3, 63, 79, 79);
}

// The label has its size in pixels, the QR square sits at its rectangle, and a
// scanner reads the identifier off the label.
void LabelPrinterTest::label_layout()
{
    QFETCH(int, model);
    QFETCH(int, dpi);
    QFETCH(QSize, size);
    QFETCH(QRect, qr);
    LabelPrinter printer(TLabelPrinterSettings{});
    const QImage label = printer.compose_front_label(kImei, kImei, dpi, model);
    QCOMPARE(label.size(), size);
    QCOMPARE(LabelPrinter::geometry(LabelPrinter::model_kind(model), dpi).qr, qr);

    // Its quiet zone, one module wide, and the three finder patterns inside it.
    const QImage paper = on_paper(label);
    const double m = qr.width() / 23.0;
    auto at = [&](double x, double y) { return paper.pixel(qr.left() + int(x * m), qr.top() + int(y * m)); };
    for (double edge : {0.5, 22.5}) {
        QCOMPARE(at(edge, 11.5), qRgb(255, 255, 255));
        QCOMPARE(at(11.5, edge), qRgb(255, 255, 255));
    }
    QCOMPARE(at(1.5, 1.5), qRgb(0, 0, 0));
    QCOMPARE(at(21.5, 1.5), qRgb(0, 0, 0));
    QCOMPARE(at(1.5, 21.5), qRgb(0, 0, 0));
    // The square is opaque to its edges (its quiet zone is white, not
    // transparent): on a label without picture it is exactly the rectangle.
    if (LabelPrinter::model_kind(model) == LabelPrinter::Small) {
        const QImage bare = printer.compose_front_label(kImei, kImei, dpi, 99);
        const QRect around = qr.adjusted(-qr.left(), -2, 6, 0) & bare.rect();
        QCOMPARE(opaque_bounds(bare, around), qr);
    }

    const QString png = dir_.filePath(QStringLiteral("label-%1-%2.png").arg(model).arg(dpi));
    QVERIFY(paper.save(png));
    QByteArray decoded;
    QString error;
    QVERIFY2(zbar_decode(png, &decoded, &error), qPrintable(error));
    QCOMPARE(QString::fromLatin1(decoded), kImei);
}

void LabelPrinterTest::identifier_becomes_a_small_symbol()
{
    // Version 1 (21 modules) and one module of quiet zone on each side.
    const QImage qr = LabelPrinter::qr_image(kImei);
    QCOMPARE(qr.size(), QSize(23, 23));
    QCOMPARE(qr.depth(), 1);
    for (int i = 0; i < 23; ++i) {
        QCOMPARE(qr.pixel(i, 0), qRgb(255, 255, 255));
        QCOMPARE(qr.pixel(0, i), qRgb(255, 255, 255));
        QCOMPARE(qr.pixel(i, 22), qRgb(255, 255, 255));
        QCOMPARE(qr.pixel(22, i), qRgb(255, 255, 255));
    }
    // The finder pattern's corner is the first module.
    QCOMPARE(qr.pixel(1, 1), qRgb(0, 0, 0));
}

void LabelPrinterTest::issue_text_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("January 2024") << false << QDate(2024, 1, 15)
                                  << QStringLiteral("Выпущено: Январь 2024\nСделано в России");
    QTest::newRow("December 2031") << false << QDate(2031, 12, 31)
                                   << QStringLiteral("Выпущено: Декабрь 2031\nСделано в России");
    QTest::newRow("January 2024, English") << true << QDate(2024, 1, 1)
                                           << QStringLiteral("Issued: January 2024\nMade in Russia");
    QTest::newRow("May 2025, English") << true << QDate(2025, 5, 31) << QStringLiteral("Issued: May 2025\nMade in Russia");
}

// The month's name in the language of the moment and the four-digit year, and
// on the label two lines of text from the issue rectangle's left edge.
void LabelPrinterTest::issue_text()
{
    QFETCH(bool, english);
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/QtLanguage_en.qm")));
    if (english)
        QCoreApplication::installTranslator(&translator);
    const QString issue = LabelPrinter::issue_text(date);

    LabelPrinter printer(TLabelPrinterSettings{});
    printer.set_issue_date(date);
    const QImage label = printer.compose_front_label(kImei, kImei, 600, 99);
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(issue, text);

    const LabelPrinter::Geometry g = LabelPrinter::geometry(LabelPrinter::Small, 600);
    QCOMPARE(dark_row_runs(label, QRect(g.issue.left(), g.issue.top(), g.issue.width(), label.height() - g.issue.top())),
             2);
    const QRect ink = opaque_bounds(label, QRect(g.qr.right() + 1, g.issue.top(), label.width() - g.qr.right() - 1,
                                                 label.height() - g.issue.top()));
    QVERIFY2(ink.left() >= g.issue.left() && ink.left() < g.issue.left() + 10, qPrintable(QString::number(ink.left())));
}

// The issue text is printed at one size on a kind of label: the second line
// ("Сделано в России", the same every month) ends on the same row for a
// short month and a long one; and the size is the same in either language.
void LabelPrinterTest::issue_text_keeps_its_size()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/QtLanguage_en.qm")));
    for (int model : {4, 99}) {
        const LabelPrinter::Geometry g = LabelPrinter::geometry(LabelPrinter::model_kind(model), 600);
        const QRect issue(g.issue.left(), g.issue.top(), g.issue.width(), g.size.height() - g.issue.top());
        QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
        device.setDotsPerMeterX(3780);
        device.setDotsPerMeterY(3780);
        const int russian_points = LabelPrinter::issue_points(g, 2024, &device);
        for (bool english : {false, true}) {
            QList<int> bottoms;
            if (english)
                QCoreApplication::installTranslator(&translator);
            QCOMPARE(LabelPrinter::issue_points(g, 2024, &device), russian_points);
            for (int month : {5, 9, 2, 12}) {
                LabelPrinter printer(TLabelPrinterSettings{});
                printer.set_issue_date(QDate(2024, month, 1));
                const QImage label = printer.compose_front_label(kImei, kImei, 600, model);
                int bottom = -1;
                for (int y = issue.top(); y <= issue.bottom(); ++y)
                    for (int x = issue.left(); x <= issue.right(); ++x)
                        if (qAlpha(label.pixel(x, y)) > 64 && qGray(label.pixel(x, y)) < 160)
                            bottom = y;
                bottoms << bottom;
            }
            QCoreApplication::removeTranslator(&translator);
            QVERIFY2(std::all_of(bottoms.cbegin(), bottoms.cend(), [&](int b) { return b == bottoms.first(); }),
                     qPrintable(QStringLiteral("model %1: %2").arg(model).arg(
                         [&] { QStringList s; for (int b : bottoms) s << QString::number(b); return s.join(','); }())));
        }
    }
}

void LabelPrinterTest::texts_are_whole_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("imei");
    QTest::addColumn<QDate>("date");
    // Small labels without picture (nothing else is ink near the texts'
    // edges), wide ones with theirs (white there).
    for (int model : {99, 4})
        for (int dpi : {203, 600})
            for (bool english : {false, true})
                for (int month : {1, 5, 9, 12}) {
                    const QByteArray tag = (model == 4 ? "wide" : "small") + QByteArray(english ? " en " : " ru ")
                                           + QByteArray::number(dpi) + " dpi, month " + QByteArray::number(month);
                    QTest::newRow(tag.constData()) << english << model << dpi << kImei << QDate(2024, month, 1);
                }
    QTest::newRow("small, 20-digit identifier") << false << 99 << 600 << QStringLiteral("35693803564380935693")
                                                << QDate(2024, 9, 1);
    QTest::newRow("wide, 20-digit identifier") << false << 4 << 600 << QStringLiteral("35693803564380935693")
                                               << QDate(2024, 9, 1);
}

// No text is cut off at the edge of its rectangle, whatever the month and the
// language: a clipped "Made in Russia" or a missing digit spoils the label.
void LabelPrinterTest::texts_are_whole()
{
    QFETCH(bool, english);
    QFETCH(int, model);
    QFETCH(int, dpi);
    QFETCH(QString, imei);
    QFETCH(QDate, date);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/QtLanguage_en.qm")));
    if (english)
        QCoreApplication::installTranslator(&translator);
    LabelPrinter printer(TLabelPrinterSettings{});
    printer.set_issue_date(date);
    const QImage label = printer.compose_front_label(imei, imei, dpi, model);
    QCoreApplication::removeTranslator(&translator);
    QVERIFY(!label.isNull());
    const LabelPrinter::Geometry g = LabelPrinter::geometry(LabelPrinter::model_kind(model), dpi);
    // The identifier's rectangle reaches into the QR square's.
    auto ink = [&](int x, int y) {
        return !g.qr.contains(x, y) && qAlpha(label.pixel(x, y)) > 64 && qGray(label.pixel(x, y)) < 160;
    };
    // Text clipped at a rectangle leaves ink on its last column or row.
    for (const QRect &r : {g.identifier, g.issue}) {
        const QString where = QStringLiteral("rectangle at %1,%2").arg(r.left()).arg(r.top());
        QVERIFY2(dark_row_runs(label, r) > 0, qPrintable(where + QStringLiteral(": no text")));
        for (int y = r.top(); y <= r.bottom(); ++y)
            QVERIFY2(!ink(r.right(), y), qPrintable(where + QStringLiteral(": cut at the right, row %1").arg(y)));
        for (int x = r.left(); x <= r.right(); ++x)
            QVERIFY2(!ink(x, r.bottom()), qPrintable(where + QStringLiteral(": cut at the bottom, column %1").arg(x)));
    }
}

void LabelPrinterTest::model_pictures_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QSize>("size");
    const QSize small(1134, 756), wide(1814, 1058);
    QTest::newRow("0") << 0 << QStringLiteral(":/labels/RK-24.png") << small;
    QTest::newRow("1") << 1 << QStringLiteral(":/labels/RK-23.png") << small;
    QTest::newRow("2") << 2 << QStringLiteral(":/labels/RK-22.png") << small;
    QTest::newRow("3") << 3 << QStringLiteral(":/labels/RK-21.png") << small;
    QTest::newRow("4") << 4 << QStringLiteral(":/labels/RK-25.png") << wide;
    QTest::newRow("5") << 5 << QStringLiteral(":/labels/RK-31.png") << small;
    QTest::newRow("6") << 6 << QStringLiteral(":/labels/RK-32.png") << wide;
    QTest::newRow("8") << 8 << QStringLiteral(":/labels/LIRAT-E3.png") << small;
    QTest::newRow("7: none") << 7 << QString() << small;
    QTest::newRow("-1: none") << -1 << QString() << small;
}

// Each model's picture is in the program, at its kind's size, with transparency.
void LabelPrinterTest::model_pictures()
{
    QFETCH(int, model);
    QFETCH(QString, picture);
    QFETCH(QSize, size);
    LabelPrinter printer(TLabelPrinterSettings{});  // makes the pictures available
    QCOMPARE(LabelPrinter::model_picture(model), picture);
    const bool wide = size.width() > 1134;
    QCOMPARE(LabelPrinter::model_kind(model), wide ? LabelPrinter::Wide : LabelPrinter::Small);
    if (picture.isEmpty())
        return;
    const QImage image(picture);
    QCOMPARE(image.size(), size);
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
}

void LabelPrinterTest::background_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("alpha");
    QTest::newRow("LIRAT-E3: its picture") << 8 << 255;
    QTest::newRow("RK-32: its picture") << 6 << 255;
    QTest::newRow("unknown model: nothing") << 42 << 0;
}

// Away from the code and the texts, a label shows its picture, or nothing at
// all (the paper) for a model without one.
void LabelPrinterTest::background()
{
    QFETCH(int, model);
    QFETCH(int, alpha);
    LabelPrinter printer(TLabelPrinterSettings{});
    const QImage label = printer.compose_front_label(kImei, kImei, 600, model);
    QVERIFY(!label.isNull());
    QCOMPARE(qAlpha(label.pixel(label.width() * 95 / 100, label.height() * 60 / 100)), alpha);
    QCOMPARE(qAlpha(label.pixel(label.width() / 2, label.height() - 20)), alpha);
}

void LabelPrinterTest::identifier_that_cannot_be_encoded_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("3000 letters") << QString(3000, QLatin1Char('a'));
}

void LabelPrinterTest::identifier_that_cannot_be_encoded()
{
    QFETCH(QString, text);
    LabelPrinter printer(TLabelPrinterSettings{});
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Composing front label for DevEUI: \".*\" ...$")));
    QTest::ignoreMessage(QtDebugMsg, "Can't encode QR code");
    QVERIFY(printer.compose_front_label(text, text, 600, 8).isNull());
    QVERIFY(!printer.error().isEmpty());
    // Nothing is printed rather than a blank label.
    TLabelPrinterSettings settings;
    settings.width_mm = 29;
    settings.height_mm = 19;
    settings.output_file = dir_.filePath(QStringLiteral("never.pdf"));
    LabelPrinter to_file(settings);
    QVERIFY(!to_file.print_front_label(text, text, 600, 8));
    QVERIFY(!QFile::exists(settings.output_file));
}

void LabelPrinterTest::printed_page_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<double>("margin");
    QTest::newRow("small label, 29 x 19") << 8 << QSizeF(29, 19) << 0.0;
    QTest::newRow("wide label, 48 x 29") << 4 << QSizeF(48, 29) << 0.0;
    QTest::newRow("wide label on 29 x 19, margins") << 6 << QSizeF(29, 19) << 1.0;
}

// One page of the label's size in millimetres, with the label on it as a
// scanner reads it.
void LabelPrinterTest::printed_page()
{
    QFETCH(int, model);
    QFETCH(QSizeF, page);
    QFETCH(double, margin);
    TLabelPrinterSettings settings;
    settings.width_mm = page.width();
    settings.height_mm = page.height();
    settings.margin_left = settings.margin_right = settings.margin_top = settings.margin_bottom = margin;
    settings.printer_name = QStringLiteral("label");
    settings.output_file = dir_.filePath(QStringLiteral("page-%1.pdf").arg(QTest::currentDataTag()));
    LabelPrinter printer(settings);
    QVERIFY2(printer.print_front_label(kImei, kImei, 600, model), qPrintable(printer.error()));

    PdfInfo info;
    QString error;
    QVERIFY2(pdf_info(settings.output_file, &info, &error), qPrintable(error));
    QCOMPARE(info.pages, 1);
    QVERIFY2(qAbs(info.page_mm.width() - page.width()) < 0.1 && qAbs(info.page_mm.height() - page.height()) < 0.1,
             qPrintable(QStringLiteral("%1 x %2 mm").arg(info.page_mm.width()).arg(info.page_mm.height())));
    const QString png = settings.output_file + QStringLiteral(".png");
    QVERIFY2(pdf_render_first_page(settings.output_file, png, 600, &error), qPrintable(error));
    QByteArray decoded;
    QVERIFY2(zbar_decode(png, &decoded, &error), qPrintable(error));
    QCOMPARE(QString::fromLatin1(decoded), kImei);
}

void LabelPrinterTest::unknown_printer_is_reported()
{
    TLabelPrinterSettings settings;
    settings.width_mm = 29;
    settings.height_mm = 19;
    settings.printer_name = QStringLiteral("no such printer here");
    LabelPrinter printer(settings);
    QVERIFY(!printer.print_front_label(kImei, kImei, 600, 8));
    QVERIFY(printer.error().contains(settings.printer_name));
}

// The page goes through a real print queue: the printer gets one page of the
// label's size, with the code a scanner reads.
void LabelPrinterTest::printed_through_a_print_queue()
{
    if (!no_cups_.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no private print queue: %1").arg(no_cups_)));
    TLabelPrinterSettings settings;
    settings.width_mm = 29;
    settings.height_mm = 19;
    settings.printer_name = QString::fromLatin1(PrivateCups::kQueue);
    LabelPrinter printer(settings);
    QVERIFY2(printer.print_front_label(kImei, kImei, 600, 8), qPrintable(printer.error()));
    QVERIFY(cups_.wait_for_jobs(1));
    const QString job = cups_.jobs().constLast();
    PdfInfo info;
    QString error;
    QVERIFY2(pdf_info(job, &info, &error), qPrintable(error));
    QCOMPARE(info.pages, 1);
    // The queue's page is in whole points.
    QVERIFY2(qAbs(info.page_mm.width() - 29) < 0.2 && qAbs(info.page_mm.height() - 19) < 0.2,
             qPrintable(QStringLiteral("%1 x %2 mm").arg(info.page_mm.width()).arg(info.page_mm.height())));
    const QString png = dir_.filePath(QStringLiteral("queue-page.png"));
    QVERIFY2(pdf_render_first_page(job, png, 600, &error), qPrintable(error));
    QByteArray decoded;
    QVERIFY2(zbar_decode(png, &decoded, &error), qPrintable(error));
    QCOMPARE(QString::fromLatin1(decoded), kImei);
}

QTEST_MAIN(LabelPrinterTest)
#include "tst_label_printer.moc"
