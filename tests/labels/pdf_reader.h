// Reads printed pages back with poppler's command-line tools, the way someone
// checking a proof would: how many pages, how large, and what is on them.
#pragma once

#include <QSizeF>
#include <QString>

struct PdfInfo {
    int pages = 0;
    QSizeF page_mm;  // the first page
};

// False with a reason when pdfinfo cannot read the file.
bool pdf_info(const QString &pdf, PdfInfo *info, QString *error);

// Renders the first page of `pdf` as a PNG at `dpi` into `png`.
bool pdf_render_first_page(const QString &pdf, const QString &png, int dpi, QString *error);
