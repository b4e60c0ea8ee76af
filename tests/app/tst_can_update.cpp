// The CAN co-processor update from the window: the service exchange, the
// "CANPRO" upload to a simulated tracker behind the relay, and the update
// percentage followed until the co-processor reports 100.
#include "window_rig.h"

#include "../settings_ui/typing.h"

#include "can_credentials.h"
#include "can_loader.h"
#include "device_data.h"
#include "param_dictionary.h"
#include "pexo_config.h"
#include "sim_tracker.h"
#include "update_service_sim.h"
#include "usb_handler.h"
#include "status_line.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QTemporaryDir>

#include <cstring>
#include <mutex>

namespace {

// Runs the real main window through CAN co-processor updates against a local update service and a
// simulated tracker, checking both what the window shows and what the tracker received. Each test
// builds its own CanRig, which points the window at the service and records the information label
// at every can_info. A test then usually keeps a password, waits for ready(), queues answers for
// the coming dialogs and only then presses the update button, because the dialogs open as a result
// of that click. Progress is followed through the status text, the tracker's counters and the
// growing list of labels.
const QString kLogin = QStringLiteral("installer");
// Mixes Cyrillic and Latin letters, so the encoding matters: the rig registers the password in the
// local 8-bit encoding and the login in UTF-8. The plain ASCII login reads the same in both.
const QString kPassword = QStringLiteral("Пароль-s3cret");

// The window's CAN information label.
QLabel *info_label(MainWindow *w, const QString &start = QStringLiteral("Информация о CAN-процессоре:"))
{
    // The "CAN" tab filled, shown or not.
    w->build_all_pages();
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->text().startsWith(start))
            return l;
    return nullptr;
}

QPushButton *update_button(MainWindow *w)
{
    w->build_all_pages();
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Обновить ПО CAN-процессора") && b->window() == w)
            return b;
    return nullptr;
}

ModalScript::Step choose_way(const char *button)
{
    // The lambda keeps the bare pointer, so `button` must outlive the step; the callers pass
    // string literals. A failed check leaves only the lambda: the test is marked as failed but its
    // body goes on.
    return [button](QWidget *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Варианты обновления"));
        auto *b = w->findChild<QPushButton *>(QLatin1String(button));
        QVERIFY(b);
        // Clicking from a zero timer lets the step return before the dialog starts to close.
        QTimer::singleShot(0, b, &QAbstractButton::click);
    };
}

// The percentage line of the label, as a number; -1 when there is none.
int shown_percent(const QString &text)
{
    const QString key = QStringLiteral("Процент обновления ПО CAN процессора: ");
    const int at = text.indexOf(key);
    // Takes the text between the key and the next line break: "...: 37\n..." gives 37. Text that
    // is no whole number gives 0, not -1, so -1 means only that the line is missing.
    return at < 0 ? -1 : text.mid(at + key.size()).section(QLatin1Char('\n'), 0, 0).toInt();
}

struct CanRig : Rig {
    CanRig() : Rig({36})
    {
        service.set_account(kLogin.toUtf8(), kPassword.toLocal8Bit());
        // Started before the configuration is filled in, since the port is then asked of the
        // running service.
        service.start();
        Can_service_config config = Can_service_config::defaults();
        config.address = QStringLiteral("127.0.0.1");
        config.port = service.port();
        window->set_can_service(config);
        // The window takes ownership of the store; the raw pointer stays behind so that tests can
        // look into it, and is good only while the window keeps this store.
        auto owned = std::make_unique<Session_secret_store>();
        store = owned.get();
        window->set_secret_store(std::move(owned));
        script.ignored << QStringLiteral("can_service_progress");
        // Every can_info the window gets, with the label as the window left it.
        QObject::connect(window->engine(), &usb_handler::can_info, window.get(), [this](TCan_boot_inf) {
            // An entry is added even when no label is found, as after a language change, so the
            // size of the list is the number of readings. Slots run in the order they were
            // connected, which is why this is connected after the window has been built.
            labels << (info_label(window.get()) ? info_label(window.get())->text() : QString());
        });
    }
    // Connected, the CAN tab shown, the co-processor's first information in.
    bool ready()
    {
        if (!connect_to(QString::fromLatin1(kImei36)))
            return false;
        find<QCommandLinkButton>("SystemSettings")->click();
        QTabWidget *tabs = find<QTabWidget>("sysSettingsTabs");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QLatin1String("CAN"))
                tabs->setCurrentIndex(i);
        // Any reading since the rig was built satisfies this wait, so tests that count readings
        // clear the list afterwards.
        return QTest::qWaitFor([&] { return !labels.isEmpty(); }, kWait);
    }
    // Writes to the default settings and the window's own secret store, so the window finds the
    // pair as if an earlier run had kept it. Without this call the login form opens and needs a
    // step of its own in the script.
    void remember(const QString &password)
    {
        QSettings settings;
        Can_credentials credentials(&settings, store);
        credentials.set_login(kLogin);
        credentials.remember_password(kLogin, password);
    }
    SimTrackerStats tracker_stats()
    {
        SimTrackerStats s;
        // The counters are copied inside host.run() and returned by value, so the test never holds
        // a reference into the tracker's live state.
        host.run([&] { s = host.tracker(0)->stats(); });
        return s;
    }
    // Sets the percentages the tracker reports, one per reading. They may have fractions, while
    // the label shows whole numbers: 37.5 appears as 37.
    void steps(const QVector<double> &percentages)
    {
        host.run([&] { host.tracker(0)->set_can_update_steps(percentages); });
    }
    // No CAN information read for a while: polling has stopped.
    bool quiet_for(int ms)
    {
        // qWait keeps the event loop running, so a late reading would still be recorded. `ms` must
        // be longer than the polling interval for the silence to mean anything, and the list must
        // not be cleared meanwhile.
        const int before = labels.size();
        QTest::qWait(ms);
        return labels.size() == before;
    }

    Update_service_sim service;
    Session_secret_store *store = nullptr;
    QStringList labels;
};

} // namespace

class TestCanUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(config_.isValid());
        use_user_folder(config_.path());
        qInstallMessageHandler(collect_log);
        QVERIFY(QDir::setCurrent(config_.path()));
    }
    void init()
    {
        QSettings().clear();
        std::lock_guard<std::mutex> lock(g_log_mutex);
        g_log.clear();
    }

    void button_while_disconnected()
    {
        CanRig rig;
        QPushButton *button = update_button(rig.window.get());
        QVERIFY(button);
        button->click();
        // Gives a dialog or a connection time to appear, since both checks below are for things
        // that must not happen.
        QTest::qWait(300);
        QVERIFY(rig.script.unexpected.isEmpty());
        QCOMPARE(rig.service.connection_count(), 0);
    }

    // The image goes to the tracker; the label follows the percentage read by
    // read until 100, and one more read shows the new version.
    void good_update()
    {
        CanRig rig;
        rig.remember(kPassword);
        QVERIFY(rig.ready());
        QVERIFY(rig.labels.last().contains(QStringLiteral("Версия процессора: X03-5a-23\n")));
        rig.steps({0.0, 37.5, 80.0, 100.0});
        // Drops the readings made while connecting, so the first entry from here on belongs to the
        // update.
        rig.labels.clear();
        rig.script.add(choose_way("reflash"));
        update_button(rig.window.get())->click();
        // Five readings: one for each of the four percentages and one more with the new version.
        QVERIFY(QTest::qWaitFor([&] { return rig.labels.size() >= 5; }, 15000));
        QVERIFY(rig.script.done());
        QVERIFY(rig.script.unexpected.isEmpty());

        const SimTrackerStats stats = rig.tracker_stats();
        QCOMPARE(stats.canpro_accepted, 1);
        // The image starts at byte 24, after 8 leading bytes and a 16-byte name field: the 6
        // letters of "CANPRO" and 10 zero bytes.
        QCOMPARE(stats.last_canpro.mid(24), rig.service.last_image());
        QCOMPARE(stats.last_canpro.mid(8, 16), QByteArray("CANPRO", 6) + QByteArray(10, '\0'));

        QList<int> percents;
        for (const QString &l : qAsConst(rig.labels))
            percents << shown_percent(l);
        QCOMPARE(percents.mid(0, 4), (QList<int>{0, 37, 80, 100}));
        QVERIFY(rig.labels.at(4).contains(QStringLiteral("Версия процессора: X03-5a-24\n")));
        // The reading after 100 must be the last; a poll still running would add a sixth entry.
        QVERIFY(rig.quiet_for(2500));
        QCOMPARE(rig.labels.size(), 5);
        QCOMPARE(rig.window->statusBar()->findChild<QLabel *>(QStringLiteral("activity"))->text(),
                 QStringLiteral("Настройки загружены"));
        QCOMPARE(rig.status(), QStringLiteral("ПО CAN-процессора передано на устройство"));

        // Nothing of the password reached the log.
        std::lock_guard<std::mutex> lock(g_log_mutex);
        // The lock is declared after the rig and so released before the rig is torn down, when
        // other threads may still log through the same mutex.
        for (const QString &line : qAsConst(g_log))
            QVERIFY2(!line.contains(kPassword), qPrintable(line));
    }

    // A refused PIN before the connection is not what the status says after
    // an update that succeeded, in either language; the history keeps both.
    void refused_pin_then_update()
    {
        CanRig rig;
        rig.remember(kPassword);
        const QByteArray wrong = QByteArray(pexo_config::default_pin) == "4321" ? "1234" : "4321";
        QMetaObject::invokeMethod(rig.window->engine(), "on_device_pin", Qt::DirectConnection,
                                  Q_ARG(QString, QString::fromLatin1(wrong)));
        rig.script.add(pick_device(QString::fromLatin1(kImei36)));
        rig.script.add(enter_pin(QString::fromLatin1(pexo_config::default_pin)));
        rig.open_relay();
        QVERIFY(QTest::qWaitFor([&] { return rig.online(); }, kWait));
        QVERIFY(rig.wait_type_pages());
        rig.find<QCommandLinkButton>("SystemSettings")->click();
        QTabWidget *tabs = rig.find<QTabWidget>("sysSettingsTabs");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QLatin1String("CAN"))
                tabs->setCurrentIndex(i);
        QVERIFY(QTest::qWaitFor([&] { return !rig.labels.isEmpty(); }, kWait));
        rig.steps({0.0, 50.0, 100.0});
        rig.labels.clear();
        rig.script.add(choose_way("reflash"));
        update_button(rig.window.get())->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.labels.size() >= 4; }, 15000));
        QVERIFY(QTest::qWaitFor([&] { return update_button(rig.window.get())->isEnabled(); }, kWait));
        QCOMPARE(rig.status(), QStringLiteral("ПО CAN-процессора передано на устройство"));
        rig.set_language(1);
        QCOMPARE(rig.status(), QStringLiteral("CAN processor firmware sent to the device"));
        rig.set_language(0);
        QCOMPARE(rig.status(), QStringLiteral("ПО CAN-процессора передано на устройство"));
        const QString history = rig.window->findChild<StatusLine *>()->history_text();
        QVERIFY2(history.indexOf(QStringLiteral("Ошибка авторизации"))
                     < history.indexOf(QStringLiteral("ПО CAN-процессора передано на устройство")),
                 qPrintable(history));
        QVERIFY2(history.contains(QStringLiteral("Ошибка авторизации")), qPrintable(history));
    }

    // A first reading of 100 is an old update's: polling goes on, until the
    // device goes.
    void first_reading_of_100_then_disconnect()
    {
        CanRig rig;
        rig.remember(kPassword);
        QVERIFY(rig.ready());
        rig.steps({100.0});
        rig.labels.clear();
        rig.script.add(choose_way("reflash"));
        update_button(rig.window.get())->click();
        // Three readings of 100 show that the value alone does not end polling; in good_update it
        // ended because lower percentages had come first.
        QVERIFY(QTest::qWaitFor([&] { return rig.labels.size() >= 3; }, 15000));
        for (const QString &l : qAsConst(rig.labels))
            QCOMPARE(shown_percent(l), 100);
        rig.disconnect_device();
        QVERIFY(rig.quiet_for(2500));
    }

    void upload_failure_stops_polling()
    {
        CanRig rig;
        rig.remember(kPassword);
        QVERIFY(rig.ready());
        QueuedSpy failed(rig.window->engine(), &usb_handler::can_upd_fail);
        SimFaults refuse;
        refuse.set(SimFault::ErrorResult);
        // Set only after ready(), so that connecting and the first reading work normally and the
        // refusal meets the upload.
        rig.host.run([&] { rig.host.tracker(0)->set_faults(refuse); });
        rig.script.add(choose_way("reflash"));
        update_button(rig.window.get())->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.status() == QStringLiteral("Ошибка передачи ПО на устройство"); },
                                kWait));
        // The status text can change before the spy has its signal, so the count is waited for as
        // well.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kWait);
        // With the tracker answering again, the silence checked below can only come from polling
        // having stopped, not from refused reads.
        rig.host.run([&] { rig.host.tracker(0)->set_faults(SimFaults()); });
        rig.labels.clear();
        QVERIFY(rig.quiet_for(2500));
        QCOMPARE(rig.tracker_stats().canpro_accepted, 0);
    }

    void service_failures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("service_down");
        QTest::addColumn<QString>("text");
        // The fault travels through the table as an int and is cast back in the test, which spares
        // registering the enum as a meta type.
        const int none = int(Update_service_sim::Fault::None);
        QTest::newRow("wrong password") << none << QStringLiteral("wrong") << false
                                        << QStringLiteral("Ошибка авторизации, неправильный логин или пароль");
        QTest::newRow("no firmware") << int(Update_service_sim::Fault::EmptyList) << kPassword << false
                                     << QStringLiteral("Для данного процессора обновления отсутствуют");
        QTest::newRow("no session") << int(Update_service_sim::Fault::NoSemicolon) << kPassword << false
                                    << QStringLiteral("Ошибка ID CAN-процессора");
        QTest::newRow("not found") << int(Update_service_sim::Fault::WrongStatus) << kPassword << false
                                   << QStringLiteral("Ошибка подключения к серверу CAN-LOG");
        QTest::newRow("service down") << none << kPassword << true
                                      << QStringLiteral("Ошибка подключения к серверу CAN-LOG");
    }

    void service_failures()
    {
        QFETCH(int, fault);
        QFETCH(QString, password);
        QFETCH(bool, service_down);
        QFETCH(QString, text);
        CanRig rig;
        rig.remember(password);
        rig.service.set_fault(Update_service_sim::Fault(fault));
        QVERIFY(rig.ready());
        // Stopped only after ready(), so the device is connected and just the exchange with the
        // service fails.
        if (service_down)
            rig.service.stop();
        QueuedSpy operations(rig.window->engine(), &usb_handler::operation_done);
        rig.labels.clear();
        rig.script.add(choose_way("reflash"));
        update_button(rig.window.get())->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.status() == text; }, kWait));
        QVERIFY(rig.quiet_for(1500));
        // No firmware operation may have ended, not even with an error: the failure has to come
        // before anything is sent to the device.
        for (const QList<QVariant> &op : qAsConst(operations))
            QVERIFY(op.at(0).toInt() != usb_handler::OP_CAN_FIRMWARE);
        QCOMPARE(rig.tracker_stats().canpro_accepted, 0);
        // A refused password is not offered again.
        QString kept;
        // read() tells whether an entry exists. The "wrong password" row expects false because the
        // refused password was dropped; the other rows used the right one and expect it kept.
        QCOMPARE(rig.store->read(QStringLiteral("canlog/") + kLogin, &kept), password == kPassword);
    }

    // No password kept: the user is asked, and may have it remembered.
    void login_asked()
    {
        CanRig rig;
        QVERIFY(rig.ready());
        rig.script.add(choose_way("reflash"));
        rig.script.add([](QWidget *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Авторизация"));
            // Typed rather than set with setText, because the form takes over only what the user
            // edits.
            type_into(w->findChild<QLineEdit *>(QStringLiteral("login")), kLogin);
            type_into(w->findChild<QLineEdit *>(QStringLiteral("password")), kPassword);
            w->findChild<QCheckBox *>(QStringLiteral("remember"))->setChecked(true);
            QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection);
        });
        update_button(rig.window.get())->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.tracker_stats().canpro_accepted == 1; }, kWait));
        QString kept;
        QVERIFY(rig.store->read(QStringLiteral("canlog/") + kLogin, &kept));
        QCOMPARE(kept, kPassword);
        QCOMPARE(QSettings().value(QStringLiteral("canlog/login")).toString(), kLogin);
        // The button waits for the transfer to end.
        QVERIFY(QTest::qWaitFor([&] { return update_button(rig.window.get())->isEnabled(); }, kWait));
        // The password is in no settings file.
        QSettings settings;
        for (const QString &key : settings.allKeys())
            QVERIFY(!settings.value(key).toString().contains(kPassword));

        // Cancelled: nothing is asked of the service.
        rig.store->remove(QStringLiteral("canlog/") + kLogin);
        // The password is gone from the store but the login is still in the settings, so the form
        // opens again. The count is taken here to be compared after the cancel.
        const int connections = rig.service.connection_count();
        rig.script.add(choose_way("reflash"));
        rig.script.add([](QWidget *w) { QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection); });
        update_button(rig.window.get())->click();
        QVERIFY(QTest::qWaitFor([&] {
            // done() turns true as soon as the last step is taken, before the window has dealt
            // with the cancel, so the status text is awaited too.
            return rig.script.done() && rig.status() == QStringLiteral("Обновление ПО CAN-процессора отменено");
        }, kWait));
        QCOMPARE(rig.service.connection_count(), connections);
    }

    // Raising the version: the user picks from the service's list, and that
    // version is asked for.
    void raise_version_from_the_list()
    {
        CanRig rig;
        rig.remember(kPassword);
        // The first three fields make the name offered: "3;90;31;;" becomes X3-90-31, and its last
        // number is sent as soft=31. The third line does not have this form and must not be
        // offered.
        rig.service.set_firmware_list("3;90;24;;\n3;90;31;;\nnot a firmware line\n");
        QVERIFY(rig.ready());
        QStringList offered;
        rig.script.add(choose_way("raise"));
        rig.script.add([&offered](QWidget *w) {
            auto *d = qobject_cast<QInputDialog *>(w);
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QStringLiteral("Выбор прошивки"));
            offered = d->comboBoxItems();
            d->setTextValue(QStringLiteral("X3-90-31"));
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        });
        update_button(rig.window.get())->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.tracker_stats().canpro_accepted == 1; }, kWait));
        QCOMPARE(offered, (QStringList{QStringLiteral("X3-90-24"), QStringLiteral("X3-90-31")}));
        QVERIFY(rig.service.requests().last().contains("&soft=31&"));
        QVERIFY(QTest::qWaitFor([&] { return update_button(rig.window.get())->isEnabled(); }, kWait));

        // Closing the choice asks nothing of anyone.
        const int connections = rig.service.connection_count();
        // The list is now the first dialog to be refused, so this single step is enough.
        rig.script.add([](QWidget *w) { QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection); });
        update_button(rig.window.get())->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.script.done(); }, kWait));
        QCOMPARE(rig.service.connection_count(), connections);
    }

    // The lines of the label: version and date in hexadecimal, the program and
    // frame interval only once the tracker's settings have told them.
    void information_lines()
    {
        CanRig rig;
        QVERIFY(rig.ready());
        host_settings(rig, 1234, 5);
        // The bytes are shown by their hexadecimal digits: model 0x1A reads "1a", and day 0x31
        // reads 31, not 49.
        TCan_boot_inf info{};
        info.hard = 3;
        info.model = 0x1A;
        info.soft = 0x05;
        info.fw_year = 0x19;
        info.fw_month = 0x07;
        info.fw_day = 0x31;
        info.valid = 1;
        // Handed straight to the window, and the text is read before the event loop runs again, so
        // a reading from the tracker cannot replace it in between.
        rig.window->if_can_info(info);
        QString text = info_label(rig.window.get())->text();
        QVERIFY2(text.contains(QStringLiteral("Версия процессора: X03-1a-05\n")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Дата прошивки: 31.07.19\n")));
        QVERIFY(!text.contains(QStringLiteral("Текущий номер программы")));

        QVERIFY(rig.download_settings());
        QVERIFY(QTest::qWaitFor([&] {
            return info_label(rig.window.get())->text().contains(QStringLiteral("Текущий номер программы: 1234\n"));
        }, kWait));
        text = info_label(rig.window.get())->text();
        QVERIFY(text.contains(QStringLiteral("Текущий интервал между кадрами: 5\n")));
        QVERIFY(text.indexOf(QStringLiteral("Дата прошивки")) < text.indexOf(QStringLiteral("Текущий номер")));
        QVERIFY(text.indexOf(QStringLiteral("Текущий интервал")) < text.indexOf(QStringLiteral("Процент обновления")));

        rig.set_language(1);
        QLabel *english = nullptr;
        // The single `=` is meant: it stores the label found, and the pointer then serves as the
        // condition.
        QVERIFY(QTest::qWaitFor([&] { return (english = info_label(rig.window.get(), QStringLiteral("CAN processor"))); },
                                kWait));
        // The co-processor's own reading replaces the one given above when it comes in.
        QVERIFY2(QTest::qWaitFor([&] { return english->text().contains(QStringLiteral("Processor version: X03-5a-23\n")); },
                                 kWait),
                 qPrintable(english->text()));
        text = english->text();
        QVERIFY(text.contains(QStringLiteral("Current program number: 1234\n")));
        rig.set_language(0);
    }

private:
    static void host_settings(CanRig &rig, quint16 program, quint8 interval)
    {
        QByteArray record;
        // Low byte of the program first, then its high byte, then the interval: 1234 is 0x04D2, so
        // with interval 5 the bytes are D2 04 05. Only these three are replaced, and the rest of
        // the setting stays as it was.
        record.append(char(program & 0xFF)).append(char(program >> 8)).append(char(interval));
        rig.host.run([&] {
            DeviceData &d = rig.host.tracker(0)->data();
            QByteArray now = d.setting(3370, 0);
            now.replace(0, 3, record);
            d.set_setting(3370, 0, now);
        });
    }

    QTemporaryDir config_;
};

QTEST_MAIN(TestCanUpdate)
#include "tst_can_update.moc"
