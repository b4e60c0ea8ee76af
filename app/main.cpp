#include "mainwindow.h"

#include "pexo_config.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // Answered before the application needs a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("pexo-configurator %s\n", pexo_config::version);
            return 0;
        }
    }
    QApplication app(argc, argv);
    // Where the user's settings (the CAN-LOG login among them) are kept.
    QCoreApplication::setOrganizationName(QStringLiteral("Pexo"));
    QCoreApplication::setApplicationName(QStringLiteral("pexo-configurator"));
    MainWindow window;
    window.show();
    return app.exec();
}
