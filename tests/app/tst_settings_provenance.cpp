// Settings that know their tracker, through the real window against pexo-sim
// with two trackers of different IMEIs and types on one relay: one tracker's
// settings go to another only when the user says so, naming both; settings of
// a type that lacks what the tracker uses never go; the title, the status and
// the log view say whose values they show once another tracker is connected.
// What reached each tracker is counted by the simulator itself.
#include "window_rig.h"

#include "dispatcher_barrier.h"
#include "tool/sim_process.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>

namespace {

// The window against a pexo-sim process: tracker A of type 36, tracker B of type 40.
struct SimWindow {
    SimWindow()
    {
        test_data_home();
        fresh_config_home();
        counts_path = counts_dir.filePath(QStringLiteral("counts.json"));
        QVERIFY(start_sim(sim, {"--type", "36:tracker A", "--type", "40:tracker B", "--counts", counts_path}, &banner));
        QCOMPARE(banner.imeis.size(), 2);
        imei_a = banner.imeis.at(0);
        imei_b = banner.imeis.at(1);
        window.reset(new MainWindow);
        window->show();
        QCoreApplication::sendPostedEvents();
    }
    ~SimWindow()
    {
        window.reset();
        stop_sim(sim);
    }
    template <typename T> T *find(const char *name) { return window->findChild<T *>(QLatin1String(name)); }
    bool online() { return find<QCommandLinkButton>("DownloadSettings")->isVisible(); }
    QString status() { return window->findChild<StatusLine *>()->text(); }

    // Connected to the tracker of `imei` through the relay, its IMEI read.
    bool connect_to(const QString &imei)
    {
        script.add(pick_device(imei));
        find<QCommandLinkButton>("ConnectToDevice")->click();
        connection_window *cw = window->connection();
        if (!cw->isVisible())
            return false;
        cw->findChild<QRadioButton *>(QStringLiteral("radioButton_tcp_connect"))->click();
        cw->findChild<QLineEdit *>(QStringLiteral("lineEdit_address"))->setText(QStringLiteral("127.0.0.1"));
        cw->findChild<QSpinBox *>(QStringLiteral("spinBox_port"))->setValue(banner.port);
        cw->findChild<QCommandLinkButton *>(QStringLiteral("commandLinkButton_connect"))->click();
        return QTest::qWaitFor([&] { return online() && window->device_session().identity().imei == imei; },
                               kWait);
    }
    void disconnect_device()
    {
        find<QCommandLinkButton>("ConnectToDevice")->click();
        QVERIFY(QTest::qWaitFor([&] { return !online(); }, kWait));
    }
    bool download_settings()
    {
        find<QCommandLinkButton>("SystemSettings")->click();
        QSignalSpy views(window.get(), &MainWindow::update_set_views);
        find<QCommandLinkButton>("DownloadSettings")->click();
        return QTest::qWaitFor([&] { return views.count() >= 1; }, kWait)
               && QTest::qWaitFor([&] { return find<QCommandLinkButton>("UploadSettings")->isEnabled(); }, kWait);
    }
    // Everything asked of the engine so far has been served and its reports heard.
    void settle()
    {
        wait_dispatcher_idle(window->engine());
        QCoreApplication::sendPostedEvents();
    }
    // What reached the tracker of `imei`, as the simulator counts it.
    int count(const QString &imei, const char *what)
    {
        QFile f(counts_path);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        return QJsonDocument::fromJson(f.readAll()).object().value(imei).toObject().value(QLatin1String(what)).toInt(-1);
    }

    QProcess sim;
    SimBanner banner;
    QTemporaryDir counts_dir;
    QString counts_path;
    QString imei_a, imei_b;
    std::unique_ptr<MainWindow> window;
    ModalScript script;
};

// The question before another tracker's settings go: its text and default
// button recorded, answered with `answer`.
struct Question {
    QString title, text;
    bool no_is_default = false;
    bool asked = false;
};
ModalScript::Step answer_question(Question *seen, QMessageBox::StandardButton answer)
{
    return [seen, answer](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        seen->asked = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->no_is_default = box->defaultButton() == box->button(QMessageBox::No);
        QTimer::singleShot(0, box->button(answer), &QAbstractButton::click);
    };
}

} // namespace

class TestSettingsProvenance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qInstallMessageHandler(collect_log); }

    // Tracker A read, A gone, tracker B on the same relay, "Сохранить": the
    // question names both, No by default; No writes nothing, Yes writes.
    void another_trackers_settings_ask_first_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("written");
        QTest::newRow("no") << int(QMessageBox::No) << 0;
        QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
    }
    void another_trackers_settings_ask_first()
    {
        QFETCH(int, answer);
        QFETCH(int, written);
        SimWindow w;
        QVERIFY(w.connect_to(w.imei_a));
        QVERIFY(w.download_settings());
        w.disconnect_device();
        QVERIFY(w.connect_to(w.imei_b));
        // The pages still show A's values, and say so.
        QVERIFY2(w.window->windowTitle().endsWith(QStringLiteral(" - настройки трекера ") + w.imei_a),
                 qPrintable(w.window->windowTitle()));
        QVERIFY(QTest::qWaitFor([&] { return w.status().contains(w.imei_a); }, kWait));
        QCOMPARE(w.status(), QStringLiteral("Подключен трекер %1 (тип 40); на страницах настройки трекера %2 (тип 36)")
                                 .arg(w.imei_b, w.imei_a));
        // "Изменения…" still has A's settings to compare with.
        QVERIFY(w.window->settings_baseline());

        Question q;
        w.script.add(answer_question(&q, QMessageBox::StandardButton(answer)));
        w.find<QCommandLinkButton>("UploadSettings")->click();
        QVERIFY(q.asked);
        QCOMPARE(q.title, QStringLiteral("Подтверждение"));
        QCOMPARE(q.text, QStringLiteral("Настройки прочитаны из трекера %1 (тип 36). Записать их в трекер %2 (тип 40)?")
                             .arg(w.imei_a, w.imei_b));
        QVERIFY(q.no_is_default);
        if (written == 0) {
            w.settle();
            QCOMPARE(w.count(w.imei_b, "settings_applied"), 0);
            QCOMPARE(w.status(), QStringLiteral("Настройки не переданы"));
        } else {
            QVERIFY(QTest::qWaitFor([&] { return w.count(w.imei_b, "settings_applied") == 1; }, 3 * kWait));
            QVERIFY(QTest::qWaitFor([&] { return w.status().startsWith(QStringLiteral("Настройки переданы")); },
                                    3 * kWait));
            // Once written they are B's: no question and no other name any more.
            QVERIFY2(!w.window->windowTitle().contains(w.imei_a), qPrintable(w.window->windowTitle()));
        }
        w.settle();
        QCOMPARE(w.count(w.imei_a, "settings_applied"), 0);
        QCOMPARE(w.count(w.imei_b, "settings_applied"), written);
        w.script.clear();
    }

    // Settings read from a type-40 tracker, or a type-40 file, over a type-36
    // tracker: refused, nothing written, nothing loaded.
    void another_type_refused()
    {
        SimWindow w;
        QVERIFY(w.connect_to(w.imei_b));
        QVERIFY(w.download_settings());
        w.disconnect_device();
        QVERIFY(w.connect_to(w.imei_a));
        QVERIFY2(w.window->windowTitle().endsWith(QStringLiteral(" - настройки трекера ") + w.imei_b),
                 qPrintable(w.window->windowTitle()));

        BoxSeen refused;
        w.script.add(press_box(&refused));
        w.find<QCommandLinkButton>("UploadSettings")->click();
        QCOMPARE(refused.title, QStringLiteral("Ошибка"));
        QCOMPARE(refused.text, QStringLiteral("Настройки предназначены для устройств типа 40, а трекер %1 — типа 36: "
                                              "части его настроек в них нет, и они были бы записаны нулями. "
                                              "Настройки не переданы.")
                                   .arg(w.imei_a));
        w.settle();
        QCOMPARE(w.count(w.imei_a, "settings_applied"), 0);

        // A's own settings on the pages, then a type-40 file offered over them.
        QVERIFY(w.download_settings());
        const QByteArray shown = w.window->device_data().build_settings_blob();
        DeviceData forty;
        forty.apply_device_type(40);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("type40.psf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(forty.build_settings_blob());
        f.close();
        BoxSeen file_refused;
        w.script.add(choose_file(path));
        w.script.add(press_box(&file_refused));
        QMetaObject::invokeMethod(w.window.get(), "on_SettingsFromFile_clicked");
        QCOMPARE(file_refused.title, QStringLiteral("Ошибка"));
        QVERIFY2(file_refused.text.startsWith(
                     QStringLiteral("Файл «type40.psf» записан для устройств типа 40, а подключено устройство типа 36")),
                 qPrintable(file_refused.text));
        QCOMPARE(w.window->device_data().build_settings_blob(), shown);
        // The tracker's own settings go without a question.
        w.find<QCommandLinkButton>("UploadSettings")->click();
        QVERIFY(QTest::qWaitFor([&] { return w.count(w.imei_a, "settings_applied") == 1; }, 3 * kWait));
        QVERIFY(w.script.unexpected.isEmpty());
        w.settle();
        QCOMPARE(w.count(w.imei_b, "settings_applied"), 0);
    }

    // The log view holds its own tracker's log: saved under its IMEI while
    // that tracker is gone, and cleared once another tracker is connected.
    void the_log_belongs_to_its_tracker()
    {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        SimWindow w;
        QVERIFY(w.connect_to(w.imei_a));
        auto *view = w.find<QPlainTextEdit>("LOGOutput");
        w.find<QPushButton>("GetLOG")->click();
        QVERIFY(QTest::qWaitFor([&] { return !view->toPlainText().isEmpty(); }, kWait));
        QVERIFY(QTest::qWaitFor([&] { return w.find<QPushButton>("GetLOG")->isEnabled(); }, kWait));
        w.disconnect_device();

        QString offered;
        w.script.add([&](QWidget *d) {
            auto *dialog = qobject_cast<QFileDialog *>(d);
            QVERIFY(dialog);
            offered = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        });
        w.find<QPushButton>("SaveLOG")->click();
        QCOMPARE(offered, w.imei_a + QLatin1Char('_') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                              + QStringLiteral(".log"));

        QVERIFY(w.connect_to(w.imei_b));
        QVERIFY(view->toPlainText().isEmpty());
        QVERIFY(QDir::setCurrent(previous));
    }
};

QTEST_MAIN(TestSettingsProvenance)
#include "tst_settings_provenance.moc"
