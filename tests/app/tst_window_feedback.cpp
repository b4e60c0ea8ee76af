// What the window tells and offers a user around the engine's work: results
// that outlive the polling, transfers named on the progress bar, failures that
// cannot be missed, questions before commands that cannot be undone, nothing
// offered without a device, and value columns that fit their values.
#include "window_rig.h"

#include "device_data.h"
#include "sim_tracker.h"
#include "usb_handler.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <mutex>

namespace {

QPushButton *button_named(MainWindow *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QList<QWidget *> device_widgets(MainWindow *w)
{
    // On every page, those not shown yet too.
    w->build_all_pages();
    QList<QWidget *> found;
    for (QWidget *c : w->findChildren<QWidget *>())
        if (c->property(kNeedsDeviceProperty).toBool())
            found << c;
    return found;
}

// The text a state view shows in its value column for the row labelled `label`.
QString shown_value(QTreeView *view, const QString &label)
{
    const QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString() == label)
            return m->index(r, 1).data().toString();
    return QStringLiteral("<no row>");
}

} // namespace

class TestWindowFeedback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qInstallMessageHandler(collect_log);
        QVERIFY(dir_.isValid());
        use_user_folder(dir_.filePath(QStringLiteral("config")));
        QVERIFY(QDir::setCurrent(dir_.path()));
    }

    // A finished download says so until the user does something else, however
    // many polling passes follow; while it runs, the bar names it and no second
    // transfer can start.
    void result_outlives_polling()
    {
        Rig rig({36});
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        auto *bar = rig.window->statusBar()->findChild<QProgressBar *>();
        auto *activity = rig.window->statusBar()->findChild<QLabel *>(QStringLiteral("activity"));
        QVERIFY(bar && activity);
        rig.find<QCommandLinkButton>("DownloadSettings")->click();
        QVERIFY(bar->isTextVisible());
        QVERIFY(bar->format().startsWith(QStringLiteral("Загрузка настроек")));
        QVERIFY(!rig.find<QCommandLinkButton>("UploadSettings")->isEnabled());
        QVERIFY(!rig.find<QCommandLinkButton>("DownloadSettings")->isEnabled());
        QVERIFY(!rig.find<QPushButton>("SettingsFromFile")->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return rig.status() == QStringLiteral("Настройки загружены"); }, kWait));
        QVERIFY(QTest::qWaitFor([&] { return rig.find<QCommandLinkButton>("UploadSettings")->isEnabled(); }, kWait));
        QVERIFY(!bar->isTextVisible());

        rig.find<QCommandLinkButton>("SystemState")->click();
        activity->clear();
        // A polling pass shows its texts beside the result.
        QVERIFY(QTest::qWaitFor([&] { return !activity->text().isEmpty(); }, kWait));
        QTest::qWait(2200);  // two more polling passes
        QCOMPARE(rig.status(), QStringLiteral("Настройки загружены"));
    }

    // A firmware the tracker refuses is reported in a message, with the
    // tracker's reason in the window's language, and the status keeps the
    // engine's text.
    void refused_firmware_is_reported_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("ru") << 0 << "Обновление прошивки"
                            << "Передать прошивку «refused.pbf» (%1 байт) в устройство %2?\n"
                               "На время обновления связь с устройством прервётся."
                            << "Ошибка" << "Ошибка загрузки прошивки"
                            << "Устройство отклонило файл: подпись не подходит. Файл повреждён или предназначен не "
                               "для этого устройства.";
        QTest::newRow("en") << 1 << "Firmware update"
                            << "Upload the firmware “refused.pbf” (%1 bytes) to the device %2?\n"
                               "The connection to the device is interrupted during the update."
                            << "Error" << "Ошибка загрузки прошивки"  // Russian in every language
                            << "The device refused the file: its signature does not fit (damaged, or for another "
                               "device).";
    }
    void refused_firmware_is_reported()
    {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, asked);
        QFETCH(QString, error);
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        Rig rig({36});
        rig.set_language(language);
        // The co-processor's information is read after connecting; the fault
        // below is for the firmware, so that read must be over first.
        QueuedSpy done(rig.window->engine(), &usb_handler::operation_done);
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        QVERIFY(QTest::qWaitFor([&] {
            return std::any_of(done.begin(), done.end(), [](const QList<QVariant> &args) {
                return args.at(0).toInt() == usb_handler::OP_CAN_INFO;
            });
        }, kWait));
        const QString path = dir_.filePath(QStringLiteral("refused.pbf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3000, 'f'));  // unsigned: the tracker refuses its signature
        file.close();
        BoxSeen question, box;
        rig.script.add(choose_file(path));
        rig.script.add([&question](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            question.title = box->windowTitle();
            question.text = box->text();
            QTimer::singleShot(0, box->button(QMessageBox::Yes), &QAbstractButton::click);
        });
        rig.script.add(press_box(&box));
        rig.find<QCommandLinkButton>("UpdateFirmware")->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.script.done() && !box.text.isEmpty(); }, kWait));
        // Asked first, naming the file, its size and the device.
        QCOMPARE(question.title, title);
        QCOMPARE(question.text,
                 asked.arg(QLocale().toString(3000), QString::fromLatin1(kImei36 + ": simulated")));
        QCOMPARE(box.title, error);
        // Said why, where the device said it.
        QCOMPARE(box.text, failure + QStringLiteral("\n") + reason);
        QTest::qWait(1500);
        QCOMPARE(rig.status(), failure);
        QVERIFY(rig.script.unexpected.isEmpty());
        QVERIFY(rig.find<QCommandLinkButton>("UpdateFirmware")->isEnabled());
    }

    void commands_that_cannot_be_undone_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("row");  // the row whose reset it is, or empty
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("ends_connection");
        const int command = usb_handler::OP_COMMAND, counter = usb_handler::OP_COUNTER_RESET;
        QTest::newRow("factory reset, no") << "Сброс к заводским настройкам" << "" << false << command << true;
        QTest::newRow("factory reset, yes") << "Сброс к заводским настройкам" << "" << true << command << true;
        QTest::newRow("restart, yes") << "Рестарт блока" << "" << true << command << true;
        QTest::newRow("black box, no") << "Очистка черного ящика" << "" << false << command << true;
        QTest::newRow("odometer, no") << "Сбросить" << "Одометр GPS" << false << counter << false;
        QTest::newRow("odometer, yes") << "Сбросить" << "Одометр GPS" << true << counter << false;
    }

    void commands_that_cannot_be_undone()
    {
        QFETCH(QString, button);
        QFETCH(QString, row);
        QFETCH(bool, yes);
        QFETCH(int, operation);
        QFETCH(bool, ends_connection);
        Rig rig({36});
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        QPushButton *b = nullptr;
        if (row.isEmpty()) {
            b = button_named(rig.window.get(), button);
        } else {
            // The "Сбросить" beside the row.
            rig.state_tabs()->setCurrentIndex(1);
            auto *view = rig.built<QTreeView>("StateNavView");
            const QAbstractItemModel *m = view->model();
            for (int r = 0; r < m->rowCount() && !b; ++r)
                if (m->index(r, 0).data().toString().startsWith(row))
                    b = qobject_cast<QPushButton *>(view->indexWidget(m->index(r, 3)));
        }
        QVERIFY(b);
        QVERIFY(b->isEnabled());
        QueuedSpy done(rig.window->engine(), &usb_handler::operation_done);
        QString question;
        rig.script.add([&question, yes](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            question = box->text();
            QTimer::singleShot(0, box->button(yes ? QMessageBox::Yes : QMessageBox::No), &QAbstractButton::click);
        });
        b->click();
        QVERIFY(rig.script.done());
        // The device is named, and so is what a counter reset clears.
        QVERIFY2(question.contains(QString::fromLatin1(kImei36)), qPrintable(question));
        if (!row.isEmpty())
            QVERIFY2(question.contains(QStringLiteral("«") + row + QStringLiteral("»")), qPrintable(question));
        auto ran = [&] {
            for (const QList<QVariant> &d : qAsConst(done))
                if (d.at(0).toInt() == operation)
                    return true;
            return false;
        };
        if (!yes) {
            QTest::qWait(1500);
            QVERIFY(!ran());
            QVERIFY(rig.online());
            return;
        }
        QVERIFY(QTest::qWaitFor(ran, kWait));
        if (ends_connection) {
            QVERIFY(QTest::qWaitFor([&] { return !rig.online(); }, kWait));
            QVERIFY2(rig.status().endsWith(QStringLiteral("устройство отключено")), qPrintable(rig.status()));
            QCOMPARE(shown_value(rig.built<QTreeView>("StateSysView"), QStringLiteral("IMEI:")), QStringLiteral("---"));
        }
    }

    // Buttons that ask something of the tracker work only with one connected.
    void device_widgets_follow_the_connection()
    {
        Rig rig({36});
        QList<QWidget *> widgets = device_widgets(rig.window.get());
        QVERIFY(widgets.size() > 10);
        for (QWidget *w : widgets)
            QVERIFY2(!w->isEnabled(), qPrintable(w->metaObject()->className()));
        QVERIFY(!rig.find<QPushButton>("GetLOG")->isEnabled());

        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        widgets = device_widgets(rig.window.get());  // the pages of the device's type
        for (QWidget *w : widgets)
            QVERIFY(w->isEnabled());
        QVERIFY(rig.find<QPushButton>("GetLOG")->isEnabled());
        QVERIFY(QTest::qWaitFor([&] {
            return shown_value(rig.built<QTreeView>("StateSysView"), QStringLiteral("IMEI:")) == QString::fromLatin1(kImei36);
        }, kWait));

        rig.disconnect_device();
        for (QWidget *w : device_widgets(rig.window.get()))
            QVERIFY(!w->isEnabled());
        QCOMPARE(shown_value(rig.built<QTreeView>("StateSysView"), QStringLiteral("IMEI:")), QStringLiteral("---"));
        QCOMPARE(rig.status(), QStringLiteral("Устройство отключено"));
    }

    // Every value fits its column once it has arrived, and columns never
    // narrow, so the buttons beside them stay where they are.
    void values_fit_their_columns()
    {
        Rig rig({36});
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        QTabWidget *tabs = rig.state_tabs();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QTreeView *view = nullptr;
            for (QTreeView *v : tabs->currentWidget()->findChildren<QTreeView *>())
                if (v->isVisible())
                    view = v;
            if (!tabs->currentWidget()->inherits("QTreeView") && !view)
                continue;
            if (!view)
                view = qobject_cast<QTreeView *>(tabs->currentWidget());
            QVERIFY(view);
            view->expandAll();
            QList<int> widths;
            // Two polls: the values fit after each, and the column never narrows.
            for (int pass = 0; pass < 2; ++pass) {
                QueuedSpy polled(rig.window->engine(), &usb_handler::state_updated);
                QVERIFY(polled.wait(kWait));
                QTest::qWait(50);
                const int value_column = 1;
                const int wanted = static_cast<QAbstractItemView *>(view)->sizeHintForColumn(value_column);
                QVERIFY2(view->header()->sectionSize(value_column) >= wanted,
                         qPrintable(tabs->tabText(i) + QStringLiteral(": %1 < %2")
                                                           .arg(view->header()->sectionSize(value_column))
                                                           .arg(wanted)));
                widths << view->header()->sectionSize(value_column);
            }
            QVERIFY2(widths.at(0) <= widths.at(1), qPrintable(tabs->tabText(i)));
        }
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(TestWindowFeedback)
#include "tst_window_feedback.moc"
