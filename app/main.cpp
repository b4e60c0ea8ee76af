#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Where the user's settings (the CAN-LOG login among them) are kept.
    QCoreApplication::setOrganizationName(QStringLiteral("Pexo"));
    QCoreApplication::setApplicationName(QStringLiteral("pexo-configurator"));
    MainWindow window;
    window.show();
    return app.exec();
}
