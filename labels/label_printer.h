// Front labels for the production line: the device model's picture, a QR code
// of the device identifier, the identifier and the month of issue, composed as
// an image at a given resolution and printed as one page on a label printer.
#pragma once

#include <QDate>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

// The label printer and the page it prints on, in millimetres.
struct TLabelPrinterSettings {
    double width_mm = -1.0;
    double height_mm = -1.0;
    double margin_top = 0;
    double margin_bottom = 0;
    double margin_left = 0;
    double margin_right = 0;
    QString printer_name;
    // When set, the page goes to this PDF file instead of the printer (the
    // page size and margins are the same): proofs and production-line scripts.
    QString output_file;
};

class LabelPrinter : public QObject
{
    Q_OBJECT

public:
    enum Kind { Small, Wide };

    // Where the parts of a label lie, in pixels, at one resolution.
    struct Geometry {
        QSize size;
        QRect qr;
        QRect identifier;
        QRect issue;
        int identifier_points = 0;
        int issue_points = 0;
    };

    explicit LabelPrinter(TLabelPrinterSettings settings, QObject *parent = nullptr);

    // The label kind and picture resource of a model; models missing from the
    // table are small labels without a picture (empty name).
    static Kind model_kind(int model);
    static QString model_picture(int model);
    static Geometry geometry(Kind kind, int dpi);
    // The label's size in millimetres.
    static QSizeF label_size_mm(Kind kind);

    // The QR code of `qr_text` (its local 8-bit bytes, level M) as a one-bit
    // image with a quiet zone of one module; null when it cannot be encoded.
    static QImage qr_image(const QString &qr_text);

    // The issue text for a date: the month's name in the current language and
    // the four-digit year, on the first of two lines.
    static QString issue_text(const QDate &date);
    // The issue text's size on labels of this geometry: the largest at which
    // every month of `year` fits, in Russian and in English, so that a label
    // does not change with the month or the language.
    static int issue_points(const Geometry &g, int year, QPaintDevice *device);

    // The month of issue printed on the label; the current month until set.
    void set_issue_date(const QDate &date) { issue_date_ = date; }

    // Composes the label and prints it; false when nothing was printed.
    bool print_front_label(QString text, QString qr_text, int dpi, int model);
    // The label image; null when the QR code cannot be made.
    QImage compose_front_label(QString text, QString qr_text, int dpi, int model);
    // Prints `image` as one page, scaled into the page keeping its aspect;
    // false when the printer (or the file) could not be opened.
    bool print_label_image(TLabelPrinterSettings settings, QImage image);

    // Why the last print failed, for the user.
    QString error() const { return error_; }

private:
    TLabelPrinterSettings settings_;
    QDate issue_date_;
    QString error_;
};
