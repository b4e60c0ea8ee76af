// Renders every SVG source of this folder into the PNG the resources use
// (same name, same size as the drawing). Run through render.sh.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    int failures = 0;
    for (const QString &name : dir.entryList({QStringLiteral("*.svg")}, QDir::Files)) {
        QSvgRenderer svg(dir.filePath(name));
        if (!svg.isValid()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
            ++failures;
            continue;
        }
        QImage image(svg.defaultSize(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        const QString png = dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".png"));
        if (!image.save(png))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
