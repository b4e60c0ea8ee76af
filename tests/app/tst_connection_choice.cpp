// Choosing how to reach the tracker, through the real window: the serial
// ports listed with the tracker's first and marked, a port without the USB
// identifiers (a pseudo-terminal) reached by its name, and the link, the port
// and the relay device remembered for the next run.
#include "window_rig.h"

#include "serial_port_choice.h"
#include "sim_pty_port.h"

#include <QComboBox>
#include <QListWidget>

namespace {

TSerialPortEntry port(const QString &name, quint16 vendor = 0, quint16 product = 0)
{
    TSerialPortEntry e;
    e.port_name = name;
    e.has_usb_ids = vendor != 0;
    e.vendor_id = vendor;
    e.product_id = product;
    return e;
}

SerialPortSource ports_of(const QList<TSerialPortEntry> &list)
{
    return [list] { return list; };
}

QComboBox *port_combo(Rig &rig)
{
    return rig.window->connection()->findChild<QComboBox *>(QStringLiteral("comboBox_serial_port"));
}

QStringList items(QComboBox *combo)
{
    QStringList t;
    for (int i = 0; i < combo->count(); ++i)
        t << combo->itemText(i);
    return t;
}

// ConnectToDevice, USB, the port typed by name, "Соединиться".
void connect_usb_by_name(Rig &rig, const QString &name)
{
    rig.find<QCommandLinkButton>("ConnectToDevice")->click();
    connection_window *cw = rig.window->connection();
    QVERIFY(cw->isVisible());
    cw->findChild<QRadioButton *>(QStringLiteral("radioButton_usb_connect"))->click();
    QVERIFY(port_combo(rig)->isEnabled());
    port_combo(rig)->setEditText(name);
    cw->findChild<QCommandLinkButton *>(QStringLiteral("commandLinkButton_connect"))->click();
    QVERIFY(!cw->isVisible());
}

} // namespace

class TestConnectionChoice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qInstallMessageHandler(collect_log);
        QVERIFY(dir_.isValid());
        QVERIFY(QDir::setCurrent(dir_.path()));
    }

    // Every port the system has, the tracker's first, marked, and chosen when
    // nothing was chosen before; in English too.
    void ports_listed_tracker_first()
    {
        Rig rig({36});
        SerialPortChoice *choice = rig.window->connection()->port_choice();
        choice->set_system_ports(ports_of({port(QStringLiteral("ttyS0")), port(QStringLiteral("ttyUSB0"), 0x1a86, 0x7523),
                                           port(QStringLiteral("ttyACM0"), 0x0483, 0x5740),
                                           port(QStringLiteral("ttyACM1"), 0x0483, 0x5741)}));
        rig.find<QCommandLinkButton>("ConnectToDevice")->click();
        QComboBox *combo = port_combo(rig);
        QCOMPARE(items(combo), (QStringList{QStringLiteral("ttyACM0 — трекер Pexo"), QStringLiteral("ttyS0"),
                                            QStringLiteral("ttyUSB0"), QStringLiteral("ttyACM1")}));
        QVERIFY(combo->itemData(0, Qt::FontRole).value<QFont>().bold());
        QVERIFY(!combo->itemData(1, Qt::FontRole).value<QFont>().bold());
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(choice->chosen(), QStringLiteral("ttyACM0"));
        // Any port by choosing it, or by typing its name.
        combo->setCurrentIndex(2);
        QCOMPARE(choice->chosen(), QStringLiteral("ttyUSB0"));
        combo->setEditText(QStringLiteral("COM7"));
        QCOMPARE(choice->chosen(), QStringLiteral("COM7"));
        // USB only: the relay's fields and the port are offered one at a time.
        rig.window->connection()->findChild<QRadioButton *>(QStringLiteral("radioButton_tcp_connect"))->click();
        QVERIFY(!combo->isEnabled());
        rig.window->connection()->findChild<QPushButton *>(QStringLiteral("pushButton_cancel"))->click();

        rig.set_language(1);
        rig.find<QCommandLinkButton>("ConnectToDevice")->click();
        QCOMPARE(combo->itemText(0), QStringLiteral("ttyACM0 — Pexo tracker"));
        auto *label = qobject_cast<QLabel *>(rig.window->connection()->port_choice()->findChild<QLabel *>());
        QCOMPARE(label->text(), QStringLiteral("USB port:"));
        rig.window->connection()->findChild<QPushButton *>(QStringLiteral("pushButton_cancel"))->click();
        rig.set_language(0);
    }

    // A tracker on a port that reports no USB identifiers (the simulator's
    // pseudo-terminal) is reached by typing the port's name; the window keeps
    // the link and the port for the next run.
    void port_without_identifiers_by_name()
    {
#ifdef Q_OS_WIN
        QSKIP("its port is a pseudo-terminal of pexo-sim's, and Windows has none");
#endif
        Rig rig({36});
        const QString pty = rig.host.start_pty();
        QVERIFY(!pty.isEmpty());
        // As the system lists ports: the pseudo-terminal is not among them.
        rig.window->connection()->port_choice()->set_system_ports(ports_of({port(QStringLiteral("ttyS0"))}));
        connect_usb_by_name(rig, pty);
        QVERIFY(QTest::qWaitFor([&] { return rig.online(); }, kWait));
        QVERIFY(rig.wait_type_pages());
        QCOMPARE(rig.host.tracker(0)->stats().pins_accepted, 1);
        QCOMPARE(rig.host.relay_stats().connect_requests, 0);
        rig.disconnect_device();

        // The next run: USB, the same port.
        rig.window.reset(new MainWindow);
        rig.window->show();
        rig.window->connection()->port_choice()->set_system_ports(ports_of({port(QStringLiteral("ttyS0"))}));
        rig.find<QCommandLinkButton>("ConnectToDevice")->click();
        connection_window *cw = rig.window->connection();
        QVERIFY(cw->findChild<QRadioButton *>(QStringLiteral("radioButton_usb_connect"))->isChecked());
        QCOMPARE(cw->port_choice()->chosen(), pty);
        cw->findChild<QCommandLinkButton *>(QStringLiteral("commandLinkButton_connect"))->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.online(); }, kWait));
        QCOMPARE(rig.host.tracker(0)->stats().pins_accepted, 2);
    }

    // Through the relay: the next run starts on the relay, with its address,
    // and offers the device chosen last.
    void relay_device_remembered()
    {
        Rig rig({36, 37});
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei37)));
        rig.disconnect_device();

        rig.window.reset(new MainWindow);
        rig.window->show();
        rig.find<QCommandLinkButton>("ConnectToDevice")->click();
        connection_window *cw = rig.window->connection();
        QVERIFY(cw->findChild<QRadioButton *>(QStringLiteral("radioButton_tcp_connect"))->isChecked());
        QCOMPARE(cw->findChild<QLineEdit *>(QStringLiteral("lineEdit_address"))->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(cw->findChild<QSpinBox *>(QStringLiteral("spinBox_port"))->value(), int(rig.port));
        QString offered;
        rig.script.add([&offered](QWidget *w) {
            auto *d = qobject_cast<select_device_dialog *>(w);
            QVERIFY(d);
            auto *list = d->findChild<QListWidget *>();
            offered = list->currentItem() ? list->currentItem()->text() : QString();
            QTimer::singleShot(0, d->findChild<QPushButton *>(QStringLiteral("ok")), &QAbstractButton::click);
        });
        cw->findChild<QCommandLinkButton *>(QStringLiteral("commandLinkButton_connect"))->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.online(); }, kWait));
        QCOMPARE(offered, QString::fromLatin1(kImei37 + ": simulated"));
        QVERIFY(rig.window->windowTitle().endsWith(offered));
        QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(TestConnectionChoice)
#include "tst_connection_choice.moc"
