// Saves large settings images over one path, one after another, until it is
// killed: the writer for the test that kills it at random moments. Saves
// through the same call as the window and pexo-tool.
#include "saver_images.h"
#include "settings_file.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: settings_saver FILE\n";
        return 2;
    }
    QByteArray images[kSaverImages];
    for (int k = 0; k < kSaverImages; ++k)
        images[k] = saver_image(k);
    QTextStream out(stdout);
    out << "ready" << Qt::endl;
    for (int i = 1;; ++i) {
        QString error;
        if (!save_settings_file(args.at(1), images[i % kSaverImages], &error)) {
            QTextStream(stderr) << "settings_saver: " << error << '\n';
            return 1;
        }
    }
}
