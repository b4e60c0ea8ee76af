// Drives the real window against a running pexo-sim and saves what it shows:
// connected through the relay, in Russian and in English. Used by
// scripts/screenshot; not a test.
// Usage: pexo-window-screenshot RELAY_PORT OUTPUT_DIR
#include "mainwindow.h"

#include "connection_window.h"
#include "select_device_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

bool save(MainWindow &w, const QString &path)
{
    QTest::qWait(1500);  // a few state polls
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: pexo-window-screenshot RELAY_PORT OUTPUT_DIR\n");
        return 2;
    }
    const int port = QString::fromLocal8Bit(argv[1]).toInt();
    const QDir out(QString::fromLocal8Bit(argv[2]));
    MainWindow w;
    w.show();

    // The device list: the first entry.
    QTimer picker;
    QObject::connect(&picker, &QTimer::timeout, [&] {
        auto *d = qobject_cast<select_device_dialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        picker.stop();
        d->findChild<QListWidget *>()->setCurrentRow(0);
        QTimer::singleShot(0, d->findChild<QPushButton *>(QStringLiteral("ok")), &QAbstractButton::click);
    });
    picker.start(20);

    w.findChild<QCommandLinkButton *>(QStringLiteral("ConnectToDevice"))->click();
    connection_window *cw = w.connection();
    cw->findChild<QRadioButton *>(QStringLiteral("radioButton_tcp_connect"))->click();
    cw->findChild<QLineEdit *>(QStringLiteral("lineEdit_address"))->setText(QStringLiteral("127.0.0.1"));
    cw->findChild<QSpinBox *>(QStringLiteral("spinBox_port"))->setValue(port);
    cw->findChild<QCommandLinkButton *>(QStringLiteral("commandLinkButton_connect"))->click();

    auto *download = w.findChild<QCommandLinkButton *>(QStringLiteral("DownloadSettings"));
    if (!QTest::qWaitFor([&] { return download->isVisible() && w.device_data().device_type() != 0; }, 15000)) {
        std::fprintf(stderr, "the window did not connect to the simulator\n");
        return 1;
    }
    bool ok = save(w, out.filePath(QStringLiteral("window-ru.png")));
    w.findChild<QComboBox *>(QStringLiteral("LanguageCombo"))->setCurrentIndex(1);
    ok = save(w, out.filePath(QStringLiteral("window-en.png"))) && ok;
    w.findChild<QTabWidget *>(QStringLiteral("sysStateTabs"))->setCurrentIndex(4);
    ok = save(w, out.filePath(QStringLiteral("window-en-can.png"))) && ok;
    return ok ? 0 : 1;
}
