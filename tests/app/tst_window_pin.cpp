// The PIN dialog and the first values of a connection, through the real window
// against simulated trackers: OK takes only four characters and says why,
// Cancel leaves the window as it was, and a value nobody has read yet shows
// "---" rather than a zero the tracker never sent.
#include "window_rig.h"

#include "pexo_config.h"
#include "status_line.h"
#include "usb_handler.h"

#include <QTreeView>

namespace {

QString shown_value(QTreeView *view, const QString &label)
{
    const QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString() == label)
            return m->index(r, 1).data().toString();
    return QStringLiteral("<no row>");
}

void show_state_tab_of(Rig &rig, QTreeView *view)
{
    QTabWidget *tabs = rig.state_tabs();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(view))
            tabs->setCurrentIndex(i);
}

QByteArray wrong_pin()
{
    return QByteArray(pexo_config::default_pin) == "4321" ? "1234" : "4321";
}

} // namespace

class TestWindowPin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qInstallMessageHandler(collect_log);
        QVERIFY(dir_.isValid());
        QVERIFY(QDir::setCurrent(dir_.path()));
    }

    // What OK does with what is typed: four characters of any kind connect;
    // fewer or more are refused with the count, and Cancel then sends nothing:
    // the status says again what it said before the dialog, and the next
    // connection is refused only for the PIN it was given.
    void pin_of_four_characters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing") << QString() << QStringLiteral("Пин-код — четыре символа, введено: 0");
        QTest::newRow("three") << QStringLiteral("123") << QStringLiteral("Пин-код — четыре символа, введено: 3");
        QTest::newRow("five") << QStringLiteral("12345") << QStringLiteral("Пин-код — четыре символа, введено: 5");
        QTest::newRow("three Cyrillic") << QStringLiteral("ПИН") << QStringLiteral("Пин-код — четыре символа, введено: 3");
    }
    void pin_of_four_characters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        Rig rig({36});
        QMetaObject::invokeMethod(rig.window->engine(), "on_device_pin", Qt::DirectConnection,
                                  Q_ARG(QString, QString::fromLatin1(wrong_pin())));
        QSignalSpy starts(rig.window.get(), &MainWindow::Start_device_connection);
        QSignalSpy pins(rig.window.get(), &MainWindow::device_pin);
        QString said, status_while_open, status_before;
        rig.script.add(pick_device(QStringLiteral("3569")));
        rig.script.add([&](QWidget *w) {
            status_while_open = rig.status();
            refuse_pin(typed, &said)(w);
        });
        rig.open_relay();
        QVERIFY(QTest::qWaitFor([&] { return rig.script.done() && !QApplication::activeModalWidget(); }, kWait));
        QCOMPARE(said, reason);
        QCOMPARE(status_while_open, QStringLiteral("Введите пин-код устройства"));
        // As it was: not connected, the engine's refusal said again, nothing sent.
        QCOMPARE(rig.status(), QStringLiteral("Ошибка авторизации"));
        QVERIFY(!rig.online());
        QCOMPARE(rig.find<QCommandLinkButton>("ConnectToDevice")->text(), QStringLiteral("Соединиться"));
        QCOMPARE(starts.count(), 1);  // the one from the selection
        QCOMPARE(pins.count(), 0);

        // The next connection: refused once (the PIN the engine had), then the
        // right one; had the cancelled dialog sent anything, the tracker would
        // have seen a third PIN.
        QMetaObject::invokeMethod(rig.window->engine(), "on_device_pin", Qt::DirectConnection,
                                  Q_ARG(QString, QString::fromLatin1(wrong_pin())));
        rig.script.add(pick_device(QStringLiteral("3569")));
        // Four characters of any kind are taken and sent as they are.
        const QString letters = QStringLiteral("Жa") + QString::fromLatin1(pexo_config::default_pin).mid(2);
        rig.script.add(enter_pin(letters));
        rig.script.add(enter_pin(QString::fromLatin1(pexo_config::default_pin)));
        rig.open_relay();
        QVERIFY(QTest::qWaitFor([&] { return rig.online(); }, kWait));
        QCOMPARE(pins.count(), 2);
        QCOMPARE(pins.at(0).at(0).toString(), letters);
        QCOMPARE(rig.host.tracker(0)->stats().pins_rejected, 3);
        QCOMPARE(rig.host.tracker(0)->stats().pins_accepted, 1);
        QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
    }

    // The PIN dialog in English says the same.
    void pin_dialog_in_english()
    {
        Rig rig({36});
        rig.set_language(1);
        QMetaObject::invokeMethod(rig.window->engine(), "on_device_pin", Qt::DirectConnection,
                                  Q_ARG(QString, QString::fromLatin1(wrong_pin())));
        QString title, said;
        rig.script.add(pick_device(QStringLiteral("3569")));
        rig.script.add([&](QWidget *w) {
            title = w->windowTitle();
            auto *d = qobject_cast<QInputDialog *>(w);
            QVERIFY(d);
            d->setTextValue(QStringLiteral("12"));
            said = d->findChild<QLabel *>(QStringLiteral("pin_reason"))->text();
            QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
        });
        rig.open_relay();
        QVERIFY(QTest::qWaitFor([&] { return rig.script.done() && !QApplication::activeModalWidget(); }, kWait));
        QCOMPARE(title, QStringLiteral("Enter the PIN"));
        QCOMPARE(said, QStringLiteral("The PIN has four characters; typed: 2"));
        rig.set_language(0);
    }

    // Values of a state page not read yet on this connection show "---", on
    // the first connection and after another tracker connects; once read, the
    // tracker's values.
    void values_wait_for_their_first_read()
    {
        Rig rig({36, 37});
        auto *nav = rig.built<QTreeView>("StateNavView");
        auto *net = rig.built<QTreeView>("StateNetView");
        for (const QString &tracker : {QString::fromLatin1(kImei36), QString::fromLatin1(kImei37)}) {
            QVERIFY(rig.connect_to(tracker));
            // The device's type rebuilt the pages: filled again, not shown.
            rig.window->build_page(nav);
            rig.window->build_page(net);
            // Polling reads the visible tab's group only: the system page's.
            rig.state_tabs()->setCurrentIndex(0);
            QueuedSpy done(rig.window->engine(), &usb_handler::operation_done);
            QVERIFY(QTest::qWaitFor([&] {
                return std::count_if(done.begin(), done.end(), [](const QList<QVariant> &a) {
                           return a.at(0).toInt() == usb_handler::OP_STATE;
                       }) >= 2;
            }, kWait));
            for (const QString &label : {QStringLiteral("Широта:"), QStringLiteral("Долгота:")})
                QCOMPARE(shown_value(nav, label), QStringLiteral("---"));
            for (const QString &label : {QStringLiteral("MCC:"), QStringLiteral("LAC:")})
                QCOMPARE(shown_value(net, label), QStringLiteral("---"));
            QVERIFY(shown_value(rig.built<QTreeView>("StateSysView"), QStringLiteral("IMEI:")) == tracker);

            show_state_tab_of(rig, nav);
            QVERIFY(QTest::qWaitFor([&] { return shown_value(nav, QStringLiteral("Широта:")) != QStringLiteral("---"); },
                                    kWait));
            show_state_tab_of(rig, net);
            QVERIFY(QTest::qWaitFor([&] { return shown_value(net, QStringLiteral("MCC:")) != QStringLiteral("---"); },
                                    kWait));
            bool number = false;
            shown_value(net, QStringLiteral("MCC:")).remove(QChar(0xa0)).remove(QLatin1Char(' ')).toInt(&number);
            QVERIFY(number);
            rig.disconnect_device();
            QCOMPARE(shown_value(nav, QStringLiteral("Широта:")), QStringLiteral("---"));
        }
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(TestWindowPin)
#include "tst_window_pin.moc"
