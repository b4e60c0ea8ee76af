/*
 * Composes a small device label as a picture and sends it to a printer or a PDF file. The model
 * number picks a background picture and one of two sizes in millimetres, and every position and
 * font size is worked out from those millimetres and the requested resolution. Composing layers
 * the picture, the QR code, the issue text and the identifier on one image; printing then scales
 * that finished image onto the page. Failures come back as a null image or false, with the message
 * for the user left in error_, which composing and printing each clear on entry.
 */
#include "label_printer.h"

#include "qr_code_encoder.h"

#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTranslator>

#include <algorithm>
#include <cmath>

// The label pictures are compiled into this library; an archive member that
// nothing references would be dropped by the linker, so register them here.
static void init_label_pictures()
{
    // Q_INIT_RESOURCE declares an extern function, so it must be expanded outside any namespace;
    // keep this helper out of the anonymous one below.
    Q_INIT_RESOURCE(label_pictures);
}

namespace {

// Ties a model number to its background and size. Numbers need not be contiguous: 7 has no entry,
// so it gets the small size and no picture.
struct ModelEntry {
    int model;
    const char *picture;
    LabelPrinter::Kind kind;
};

// The picture path goes through the translation lookup, so that a language can
// carry a picture of its own.
const ModelEntry kModels[] = {
    {0, QT_TRANSLATE_NOOP("LabelPrinter", ":/labels/RK-24.png"), LabelPrinter::Small},
    {1, QT_TRANSLATE_NOOP("LabelPrinter", ":/labels/RK-23.png"), LabelPrinter::Small},
    {2, QT_TRANSLATE_NOOP("LabelPrinter", ":/labels/RK-22.png"), LabelPrinter::Small},
    {3, QT_TRANSLATE_NOOP("LabelPrinter", ":/labels/RK-21.png"), LabelPrinter::Small},
    {4, QT_TRANSLATE_NOOP("LabelPrinter", ":/labels/RK-25.png"), LabelPrinter::Wide},
    {5, QT_TRANSLATE_NOOP("LabelPrinter", ":/labels/RK-31.png"), LabelPrinter::Small},
    {6, QT_TRANSLATE_NOOP("LabelPrinter", ":/labels/RK-32.png"), LabelPrinter::Wide},
    {8, QT_TRANSLATE_NOOP("LabelPrinter", ":/labels/LIRAT-E3.png"), LabelPrinter::Small},
};

// Indexed by month number less one, so the order matters. The Russian text is also the key for the
// translation lookup: changing a name here loses its translations until the catalogues follow.
const char *const kMonths[] = {
    QT_TRANSLATE_NOOP("LabelPrinter", "Январь"),  QT_TRANSLATE_NOOP("LabelPrinter", "Февраль"),
    QT_TRANSLATE_NOOP("LabelPrinter", "Март"),    QT_TRANSLATE_NOOP("LabelPrinter", "Апрель"),
    QT_TRANSLATE_NOOP("LabelPrinter", "Май"),     QT_TRANSLATE_NOOP("LabelPrinter", "Июнь"),
    QT_TRANSLATE_NOOP("LabelPrinter", "Июль"),    QT_TRANSLATE_NOOP("LabelPrinter", "Август"),
    QT_TRANSLATE_NOOP("LabelPrinter", "Сентябрь"), QT_TRANSLATE_NOOP("LabelPrinter", "Октябрь"),
    QT_TRANSLATE_NOOP("LabelPrinter", "Ноябрь"),  QT_TRANSLATE_NOOP("LabelPrinter", "Декабрь"),
};

// Geometry in millimetres: rectangles are left, top, width, height.
struct MmRect {
    double left, top, width, height;
};
struct MmGeometry {
    double width, height;
    MmRect qr, identifier, issue;
    // Multiplied by dots per millimetre to give a starting point size. At 203 dpi that is 7.99
    // dots, so 1.8 gives 14 points and 1.1 gives 8; fitting may still lower them.
    double identifier_font, issue_font;  // points per dot a millimetre
};
const MmGeometry kSmall = {29, 19, {0.5, 8, 10, 10}, {0.8, 5.5, 28, 3}, {11.5, 15, 16, 3}, 1.8, 1.1};
const MmGeometry kWide = {48, 29, {5, 12, 14, 14}, {1, 8, 46, 4}, {24, 22, 23, 5}, 2.5, 1.5};

// Millimetres to whole pixels, truncated toward zero.
int px(double mm, double dots_per_mm)
{
    return int(mm * dots_per_mm);
}

// Each of the four values is truncated on its own, so a far edge can fall a pixel short of its own
// conversion. At 203 dpi the small label's QR square starts at 3 and is 79 wide, ending at 82,
// while 10.5 mm converts to 83.
QRect px_rect(const MmRect &r, double dots_per_mm)
{
    return QRect(px(r.left, dots_per_mm), px(r.top, dots_per_mm), px(r.width, dots_per_mm),
                 px(r.height, dots_per_mm));
}

// The label's font at `points`, or smaller if need be, so that `text` fits
// `rect` whole: a long month or identifier is printed smaller, not cut off.
QFont fitted_font(int points, const QRect &rect, int flags, const QString &text, QPaintDevice *device)
{
    QFont font(QStringLiteral("Arial"));
    // The loop has no condition of its own: size 1 is accepted whether or not the text fits, which
    // guarantees an end. Starting sizes below 1 are raised to 1, since a font needs a positive
    // point size.
    for (int size = std::max(1, points);; --size) {
        font.setPointSize(size);
        const QRect needed = QFontMetrics(font, device).boundingRect(rect, flags, text);
        // A pixel to spare: antialiased ink reaches past the advance.
        if (size == 1 || (needed.width() < rect.width() && needed.height() < rect.height()))
            return font;
    }
}

// 96 dots per inch.
constexpr int kTextDotsPerMeter = 3780;

// Beyond this a label image would take hundreds of megabytes.
constexpr int kMaxDpi = 4800;

} // namespace

LabelPrinter::LabelPrinter(TLabelPrinterSettings settings, QObject *parent)
    : QObject(parent), settings_(std::move(settings))
{
    init_label_pictures();
}

LabelPrinter::Kind LabelPrinter::model_kind(int model)
{
    for (const ModelEntry &m : kModels)
        if (m.model == model)
            return m.kind;
    // An unlisted model is treated as a small label; it is not an error.
    return Small;
}

QString LabelPrinter::model_picture(int model)
{
    for (const ModelEntry &m : kModels)
        if (m.model == model)
            return tr(m.picture);
    // An empty path tells compose_front_label to draw no background at all.
    return QString();
}

LabelPrinter::Geometry LabelPrinter::geometry(Kind kind, int dpi)
{
    // Example for the small label at 203 dpi: 29 by 19 mm becomes 231 by 151 pixels.
    const MmGeometry &g = kind == Wide ? kWide : kSmall;
    const double dots_per_mm = dpi / 25.4;
    Geometry out;
    out.size = QSize(px(g.width, dots_per_mm), px(g.height, dots_per_mm));
    out.qr = px_rect(g.qr, dots_per_mm);
    out.identifier = px_rect(g.identifier, dots_per_mm);
    out.issue = px_rect(g.issue, dots_per_mm);
    out.identifier_points = int(g.identifier_font * dots_per_mm);
    out.issue_points = int(g.issue_font * dots_per_mm);
    return out;
}

QSizeF LabelPrinter::label_size_mm(Kind kind)
{
    const MmGeometry &g = kind == Wide ? kWide : kSmall;
    return QSizeF(g.width, g.height);
}

QImage LabelPrinter::qr_image(const QString &qr_text)
{
    const QByteArray bytes = qr_text.toLocal8Bit();
    QrCodeEncoder qr;
    // Empty text and text the encoder refuses both end in a null image, which the caller must
    // check for.
    if (bytes.isEmpty() || !qr.encode(QrCodeEncoder::M, 0, true, -1, bytes.constData(), bytes.size()))
        return QImage();
    // One module of quiet zone, not the standard four: the label has no room,
    // and its white paper around the square serves the scanner.
    const int side = qr.symbol_size + 2;
    // One bit per pixel, one pixel per module: a symbol of 21 modules gives a 23 by 23 image.
    // Enlarging is left to whoever draws it.
    QImage image(side, side, QImage::Format_Mono);
    image.setColorCount(2);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    // A new QImage holds undefined pixels, so the fill is needed; it also makes the border white,
    // as the loop below sets only dark modules.
    image.fill(0);
    for (int y = 0; y < qr.symbol_size; ++y)
        for (int x = 0; x < qr.symbol_size; ++x)
            if (qr.modules[x][y])
                image.setPixel(x + 1, y + 1, 1);
    return image;
}

QString LabelPrinter::issue_text(const QDate &date)
{
    // An invalid date has month 0, which would index before the table, so January stands in. Its
    // year prints as 0000.
    const int month = date.isValid() ? date.month() : 1;
    const QString year = QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
    return tr("Выпущено: %1 %2\nСделано в России").arg(tr(kMonths[month - 1]), year);
}

// Finds one size that fits all twelve months in Russian, English and the current language, so
// labels of one year look alike whatever the month or language. Each fit starts from the size the
// previous one reached, so the size only goes down. The rectangle and alignment must match those
// used when the text is drawn.
int LabelPrinter::issue_points(const Geometry &g, int year, QPaintDevice *device)
{
    // Must stay identical to the literal in issue_text: it is the lookup key, and a difference
    // would measure another text than the one printed.
    static const char *const kIssue = QT_TRANSLATE_NOOP("LabelPrinter", "Выпущено: %1 %2\nСделано в России");
    // English from the built-in catalogue, whichever language is shown now.
    QTranslator english;
    const bool has_english = english.load(QStringLiteral(":/QtLanguage_en.qm"));
    // Falls back to the Russian source when the catalogue does not load or lacks the entry, so a
    // missing translation never measures as empty text.
    auto in_english = [&](const char *source) {
        const QString t = has_english ? english.translate("LabelPrinter", source) : QString();
        return t.isEmpty() ? QString::fromUtf8(source) : t;
    };
    const QString y = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    int points = g.issue_points;
    for (const char *month : kMonths) {
        const QString texts[] = {QString::fromUtf8(kIssue).arg(QString::fromUtf8(month), y),
                                 in_english(kIssue).arg(in_english(month), y),
                                 tr(kIssue).arg(tr(month), y)};
        for (const QString &text : texts)
            points = fitted_font(points, g.issue, Qt::AlignLeft | Qt::AlignTop, text, device).pointSize();
    }
    return points;
}

QImage LabelPrinter::compose_front_label(QString text, QString qr_text, int dpi, int model)
{
    qDebug().noquote() << QStringLiteral("Composing front label for DevEUI: \"%1\" ...").arg(text);
    error_.clear();
    if (dpi < 1 || dpi > kMaxDpi) {
        qDebug() << "Label resolution out of range:" << dpi;
        error_ = tr("Разрешение %1 точек на дюйм вне пределов 1..%2").arg(dpi).arg(kMaxDpi);
        return QImage();
    }
    const Geometry g = geometry(model_kind(model), dpi);
    QImage label(g.size, QImage::Format_ARGB32_Premultiplied);
    if (label.isNull()) {
        error_ = tr("Не хватает памяти для этикетки");
        return label;
    }
    label.fill(Qt::transparent);
    // Font points become pixels at 96 per inch whatever the screen: a label
    // must not grow with the display's scaling.
    label.setDotsPerMeterX(kTextDotsPerMeter);
    // Must be set before any text is measured, because fitted_font takes its metrics from this
    // image. 3780 dots per metre is 96 per inch, so 14 points come to about 18.7 pixels.
    label.setDotsPerMeterY(kTextDotsPerMeter);

    // Encoded before anything is painted: text that does not encode yields no label, not one
    // without its code.
    const QImage qr = qr_image(qr_text);
    if (qr.isNull()) {
        qDebug() << "Can't encode QR code";
        error_ = qr_text.isEmpty() ? tr("Идентификатор для QR-кода пуст")
                                   : tr("Идентификатор «%1» не помещается в QR-код").arg(qr_text);
        return QImage();
    }

    QPainter painter(&label);
    const QString picture_path = model_picture(model);
    if (!picture_path.isEmpty()) {
        const QImage picture(picture_path);
        if (picture.isNull()) {
            // A missing picture is only logged; the label is still composed, on a transparent
            // ground.
            qDebug().noquote() << QStringLiteral("Label picture missing: %1").arg(picture_path);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // Stretched to the whole label without keeping its proportions, and drawn first
            // because everything else lies on top.
            painter.drawImage(label.rect(), picture, picture.rect());
        }
    }
    // Modules stay sharp-edged: a blurred edge is what a scanner misreads.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(g.qr, qr, qr.rect());

    painter.setPen(Qt::black);
    // The date is read once, so the printed text and the year used for sizing agree even across
    // midnight.
    const QDate issued = issue_date_.isValid() ? issue_date_ : QDate::currentDate();
    const QString issue = issue_text(issued);
    const int issue_flags = Qt::AlignLeft | Qt::AlignTop;
    QFont issue_font(QStringLiteral("Arial"));
    issue_font.setPointSize(issue_points(g, issued.year(), &label));
    painter.setFont(issue_font);
    painter.drawText(g.issue, issue_flags, issue);

    const QString identifier = tr("IMEI: %1").arg(text);
    const int identifier_flags = Qt::AlignLeft;
    // Fitted to this one text, so unlike the issue text its size may differ from label to label.
    painter.setFont(fitted_font(g.identifier_points, g.identifier, identifier_flags, identifier, &label));
    painter.drawText(g.identifier, identifier_flags, identifier);
    painter.end();

    qDebug() << "Composing finished";
    return label;
}

bool LabelPrinter::print_label_image(TLabelPrinterSettings settings, QImage image)
{
    error_.clear();
    if (image.isNull()) {
        error_ = tr("Нет изображения этикетки");
        return false;
    }
    // Written as a negated "greater than" so that NaN is refused along with zero and negative
    // sizes.
    if (!(settings.width_mm > 0 && settings.height_mm > 0)) {
        error_ = tr("Не задан размер этикетки");
        return false;
    }
    QPrinter printer(QPrinter::ScreenResolution);
    // A file name takes precedence: the printer name is then neither checked nor used.
    if (!settings.output_file.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(settings.output_file);
    } else {
        // An unknown name would silently turn the printer into a PDF writer
        // with nowhere to write.
        if (settings.printer_name.isEmpty() || QPrinterInfo::printerInfo(settings.printer_name).isNull()) {
            error_ = tr("Принтер «%1» не найден").arg(settings.printer_name);
            return false;
        }
        printer.setPrinterName(settings.printer_name);
    }
    const QSizeF size(settings.width_mm, settings.height_mm);
    // ExactMatch keeps the label's own dimensions; the default matching may replace them with a
    // nearby standard size.
    printer.setPageSize(QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer.setFullPage(true);
    printer.setPageMargins(
        QMarginsF(settings.margin_left, settings.margin_top, settings.margin_right, settings.margin_bottom),
        QPageLayout::Millimeter);

    QPainter painter;
    if (!painter.begin(&printer)) {
        error_ = settings.output_file.isEmpty() ? tr("Не удалось начать печать на принтере «%1»").arg(settings.printer_name)
                                                : tr("Не удалось записать файл %1").arg(settings.output_file);
        return false;
    }
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    // The largest size of the image's shape that fits the page. A 231 by 151 image on a 400 by 200
    // page becomes 305 by 200, placed at the top left with the rest blank.
    const QSize scaled = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(QRect(page.topLeft(), scaled));
    // With the window set to the image's own pixels, drawing at 0, 0 fills exactly the viewport
    // above.
    painter.setWindow(image.rect());
    painter.drawImage(0, 0, image);
    if (!painter.end()) {
        error_ = tr("Не удалось завершить печать");
        return false;
    }
    return true;
}

bool LabelPrinter::print_front_label(QString text, QString qr_text, int dpi, int model)
{
    const QImage label = compose_front_label(text, qr_text, dpi, model);
    // A blank page would pass for a printed label on the line.
    if (label.isNull())
        return false;
    // Reached only with a real image: print_label_image clears error_, so passing a null one on
    // would replace the reason composing failed with a general message.
    return print_label_image(settings_, label);
}
