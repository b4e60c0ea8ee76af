/*
 * Runs poppler's pdfinfo and pdftoppm as child processes and turns their results into page facts
 * or a PNG. Both public functions go through one helper, which blocks until the tool ends and
 * passes back its standard output or an error text. The callers then check that the tool delivered
 * what they need.
 */
#include "pdf_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Sets `out` only on success and `error` only on failure; both must be valid pointers.
bool run(const QString &program, const QStringList &args, QByteArray *out, QString *error)
{
    QProcess p;
    p.start(program, args);
    // The limit is 30 seconds; a tool that cannot start also lands here.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) {
        *error = QStringLiteral("%1 did not finish: %2").arg(program, p.errorString());
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (p.exitCode() != 0) {
        *error = QStringLiteral("%1 failed (exit %2): %3")
                     .arg(program)
                     .arg(p.exitCode())
                     .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        return false;
    }
    *out = p.readAllStandardOutput();
    return true;
}

} // namespace

bool pdf_info(const QString &pdf, PdfInfo *info, QString *error)
{
    QByteArray out;
    if (!run(QStringLiteral(PDFINFO_PATH), {pdf}, &out, error))
        return false;
    const QString text = QString::fromLocal8Bit(out);
    // Multiline mode lets ^ match at each line of the report, not just at its start.
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"),
                                                             QRegularExpression::MultilineOption).match(text);
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^Page size:\\s+([0-9.]+) x ([0-9.]+) pts"), QRegularExpression::MultilineOption)
            .match(text);
    // Both values must be found before `info` is touched, so a failure leaves it unchanged.
    if (!pages.hasMatch() || !size.hasMatch()) {
        *error = QStringLiteral("pdfinfo said: %1").arg(text);
        return false;
    }
    info->pages = pages.captured(1).toInt();
    // A point is 1/72 inch, so 612 pts becomes 215.9 mm.
    const double mm_per_point = 25.4 / 72.0;
    info->page_mm = QSizeF(size.captured(1).toDouble() * mm_per_point, size.captured(2).toDouble() * mm_per_point);
    return true;
}

bool pdf_render_first_page(const QString &pdf, const QString &png, int dpi, QString *error)
{
    // pdftoppm adds the extension itself.
    QString base = png;
    if (base.endsWith(QLatin1String(".png")))
        base.chop(4);
    QByteArray out;
    // -singlefile keeps the page number out of the file name, so the output is exactly base plus
    // ".png".
    if (!run(QStringLiteral(PDFTOPPM_PATH),
             {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"),
              QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, base},
             &out, error))
        return false;
    if (!QFileInfo::exists(base + QStringLiteral(".png"))) {
        *error = QStringLiteral("pdftoppm wrote no %1.png").arg(base);
        return false;
    }
    return true;
}
