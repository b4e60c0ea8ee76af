// The real main window, offscreen, against simulated trackers behind a relay
// server: connecting, the PIN dialog, page assembly per device type and
// language, the settings and log actions, a lost device.
#include "mainwindow.h"
#include "settings_blob.h"

#include "../link/sim_host.h"
#include "connection_window.h"
#include "device_data.h"
#include "pexo_config.h"
#include "select_device_dialog.h"
#include "text_codec.h"
#include "usb_handler.h"
#include "check_edit_widget.h"
#include "line_edit_widget.h"
#include "nrf_beacons_settings_widget.h"
#include "combo_widget.h"
#include "scenario_widget.h"
#include "server_settings_widget.h"
#include "translation_settings_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTemporaryDir>
#include <QMenu>
#include <QAction>
#include <QAbstractButton>
#include <QtTest>

#include <functional>
#include <mutex>

#include "window_rig.h"

#include "file_folders.h"

namespace {

// Expected tab titles are joined from these lists with + and compared as whole lists, so the order
// of entries matters as much as their wording. A title that moves on the window must move here and
// in the English twin too.
const QStringList kFixedRu = {QStringLiteral("Система"), QStringLiteral("Навигация"), QStringLiteral("Входы/выходы"),
                              QStringLiteral("Сеть")};
// The tests expect these four titles only for a device of type 36, between the fixed tabs and the
// last two. Type 36 thus shows 4 + 4 + 2 = 10 tabs, and type 37 shows 4 + 2 = 6.
const QStringList kCanRu = {QStringLiteral("CAN числовые"), QStringLiteral("CAN приборы"), QStringLiteral("CAN охрана"),
                            QStringLiteral("CAN спецтехника")};
// Same positions as kFixedRu: the language tests swap one list for the other and expect the tabs
// to stay in place.
const QStringList kFixedEn = {QStringLiteral("System"), QStringLiteral("Navigation"), QStringLiteral("Inputs/outputs"),
                              QStringLiteral("Network")};
const QStringList kCanEn = {QStringLiteral("CAN numeric"), QStringLiteral("CAN dashboard"), QStringLiteral("CAN security"),
                            QStringLiteral("CAN machinery")};

} // namespace

// The test functions build their own Rig, so windows and simulated trackers are not carried from
// one to the next. What they do share is process-wide: the current directory, the user settings
// folder and the message handler, all set in initTestCase. Qt Test runs the private slots in the
// order declared and calls a function once per row of its _data twin.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Leaves the temporary folder before dir_ is destroyed and removes it; some platforms refuse
    // to delete a directory that is a process's current one.
    void cleanupTestCase() { QDir::setCurrent(previous_); }
    void start_state();
    void features_follow_the_language_data();
    void features_follow_the_language();
    void device_selection();
    void description_in_russian();
    void empty_device_list();
    void pin_rejected_then_entered();
    void device_types_and_languages();
    void tab_to_group_data();
    void tab_to_group();
    void settings_buttons_and_files();
    void log_read_and_saved();
    void learning_modes_data();
    void learning_modes();
    void lost_device();
    void settings_edited_through_the_pages();
    void scenario_typed_in_reaches_the_tracker();
    void network_settings_through_the_pages();
    void usb_without_tracker();
    void pin_dialog_texts();
    void qt_dialogs_in_window_language_data();
    void qt_dialogs_in_window_language();
    void language_switch_keeps_status_and_title();
    void log_file_name_data();
    void log_file_name();
    void sections_kept_open();

private:
    // Holds the user settings folder and the files the tests write through QDir::current(). It is
    // removed with the test object.
    QTemporaryDir dir_;
    QString previous_;
};

void TestMainWindow::initTestCase()
{
    qInstallMessageHandler(collect_log);
    // Must be read before setCurrent below, or cleanupTestCase would return to the temporary
    // folder.
    previous_ = QDir::currentPath();
    QVERIFY(dir_.isValid());
    // The window's user settings (the production-line switch among them) start
    // empty here, whatever the developer's own are.
    use_user_folder(dir_.filePath(QStringLiteral("config")));
    // From here on QDir::current().filePath("saved.psf") and the like land in the temporary
    // folder, not where the test was started.
    QVERIFY(QDir::setCurrent(dir_.path()));
}

void TestMainWindow::start_state()
{
    Rig rig({36});
    QCOMPARE(rig.window->windowTitle(), QStringLiteral("Конфигуратор 1.19"));
    QCOMPARE(rig.status(), QStringLiteral("Соединение не установлено"));
    for (const char *name : {"UpdateFirmware", "DownloadSettings", "UploadSettings", "LabelButton", "PrinterSettingsBtn"})
        QVERIFY2(!rig.window->findChild<QWidget *>(QLatin1String(name))->isVisible(), name);
    QCOMPARE(rig.find<QCommandLinkButton>("ConnectToDevice")->text(), QStringLiteral("Соединиться"));
    // Before any device: the layout of type 36.
    const QStringList ext_radio = {QStringLiteral("Блок расширения"), QStringLiteral("Радиометки")};
    // The whole list is compared, 4 + 4 + 2 titles, so an extra, missing or reordered tab fails
    // here.
    QCOMPARE(tab_titles(rig.state_tabs()), kFixedRu + kCanRu + ext_radio);
    auto *lang = rig.find<QComboBox>("LanguageCombo");
    QCOMPARE(lang->count(), 2);
    // The item's data, not its position or text, carries the language number; 1 is the value the
    // other tests pass to set_language for English.
    QCOMPARE(lang->itemData(1).toInt(), 1);
    // No device: ticks and the firmware button do nothing but warn.
    BoxSeen box;
    // The answer to a modal box has to be queued before the action that opens it. The slot is
    // invoked in this thread and does not return until the box is closed, so there is no later
    // moment to answer it; for the same reason box is already filled on the line after the call.
    rig.script.add(press_box(&box));
    QMetaObject::invokeMethod(rig.window.get(), "on_UpdateFirmware_clicked");
    QCOMPARE(box.title, QStringLiteral("Загрузка невозможна"));
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

// Each feature's own widgets take the language the user switches to, and back.
void TestMainWindow::features_follow_the_language_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ru");
    QTest::addColumn<QString>("en");
    QTest::newRow("production line") << "ProductionLine" << "Производственная линия" << "Production line";
    QTest::newRow("new settings") << "NewSettings" << "Новые настройки для типа…" << "New settings for type…";
    QTest::newRow("file menu") << "FileMenu" << "Файл" << "File";
    QTest::newRow("recent files") << "RecentFiles" << "Последние файлы" << "Recent files";
    QTest::newRow("journal") << "JournalAction" << "Журнал заданий…" << "Job journal…";
    QTest::newRow("help menu") << "HelpMenu" << "Справка" << "Help";
    QTest::newRow("about") << "AboutAction" << "О программе" << "About";
    QTest::newRow("log folder") << "LogFolderAction" << "Открыть папку журнала отладки" << "Open the debug log folder";
}

void TestMainWindow::features_follow_the_language()
{
    QFETCH(QString, name);
    QFETCH(QString, ru);
    QFETCH(QString, en);
    Rig rig({36});
    // Finds the object by name afresh on each call, so a widget replaced by a language switch is
    // still read correctly. A menu gives its title, an action or a button its text. If nothing
    // fits, a null object included, the result is "(no NAME)", which makes the comparison fail
    // with a readable message rather than crash.
    const auto text = [&] {
        QObject *o = rig.window->findChild<QObject *>(name);
        if (auto *menu = qobject_cast<QMenu *>(o))
            return menu->title();
        if (auto *action = qobject_cast<QAction *>(o))
            return action->text();
        if (auto *button = qobject_cast<QAbstractButton *>(o))
            return button->text();
        return QStringLiteral("(no %1)").arg(name);
    };
    QCOMPARE(text(), ru);
    rig.set_language(1);
    QCOMPARE(text(), en);
    rig.set_language(0);
    QCOMPARE(text(), ru);
}

void TestMainWindow::device_selection()
{
    // The types are listed in the order the dialog is expected to show them: the type 37 tracker
    // is item 0 below.
    Rig rig({37, 36});
    // Counts the window's requests to give up a connection. Cancelling the device list must
    // produce exactly one.
    QSignalSpy stops(rig.window.get(), &MainWindow::Stop_device_connection);
    bool stayed_open = false;
    int after_filter = -1;
    // Runs while the dialog is open. A QVERIFY or QCOMPARE that fails in here records the failure
    // but returns only from this lambda, not from the test function, so the results needed later
    // are copied out to stayed_open and after_filter and checked again outside.
    rig.script.add([&](QWidget *w) {
        auto *d = qobject_cast<select_device_dialog *>(w);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Выберите устройство"));
        auto *list = d->findChild<QListWidget *>();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QString::fromLatin1(kImei37 + ": simulated"));
        // The filter text is replaced three times. Only the last two results are looked at: "3569"
        // must leave one of the two entries, and "no such device" must leave none.
        d->findChild<QLineEdit *>()->setText(QStringLiteral("SIMULATED 3569"));
        d->findChild<QLineEdit *>()->setText(QStringLiteral("3569"));
        after_filter = list->count();
        d->findChild<QLineEdit *>()->setText(QStringLiteral("no such device"));
        QCOMPARE(list->count(), 0);
        // With the list filtered down to nothing there is no device to return, so OK must leave
        // the dialog open. The visibility is read straight after the click, before the cancel
        // below can close it.
        d->findChild<QPushButton *>(QStringLiteral("ok"))->click();
        stayed_open = d->isVisible();
        // The zero timer lets this handler return before the dialog is closed under it.
        QTimer::singleShot(0, d->findChild<QPushButton *>(QStringLiteral("cancel")), &QAbstractButton::click);
    });
    rig.open_relay();
    // Both conditions are needed: the script being done only says the dialog was handled, while
    // the stop signal says the window acted on the cancel.
    QVERIFY(QTest::qWaitFor([&] { return rig.script.done() && stops.count() == 1; }, kWait));
    QCOMPARE(after_filter, 1);
    QVERIFY(stayed_open);
    QVERIFY(!rig.online());

    // Again, and this time a device is chosen: the title names it.
    QVERIFY(rig.connect_to(QStringLiteral("simulated")));
    // The title follows the connection news, which may come a moment after it.
    QTRY_COMPARE_WITH_TIMEOUT(rig.window->windowTitle(),
                              QStringLiteral("Конфигуратор 1.19 - ") + QString::fromLatin1(kImei37 + ": simulated"),
                              kWait);
    // The same button connects and disconnects, so its text is the visible sign of which of the
    // two a click will do.
    QCOMPARE(rig.find<QCommandLinkButton>("ConnectToDevice")->text(), QStringLiteral("Отключиться"));
    QVERIFY(rig.find<QCommandLinkButton>("UpdateFirmware")->isVisible());
    rig.disconnect_device();
    QTRY_COMPARE_WITH_TIMEOUT(rig.window->windowTitle(), QStringLiteral("Конфигуратор 1.19"), kWait);
    QCOMPARE(rig.find<QCommandLinkButton>("ConnectToDevice")->text(), QStringLiteral("Соединиться"));
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

void TestMainWindow::description_in_russian()
{
    // The relay sends its texts in UTF-8.
    Rig rig({36}, "Камаз №5");
    // An entry in the device list is the IMEI, a colon with a space, and the description sent by
    // the relay. The title further down must carry the same string.
    const QString entry = QString::fromLatin1(kImei36) + QStringLiteral(": Камаз №5");
    QStringList listed;
    int after_filter = -1;
    rig.script.add([&](QWidget *w) {
        auto *d = qobject_cast<select_device_dialog *>(w);
        QVERIFY(d);
        auto *list = d->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        // Typed in lower case against "Камаз", so the filter has to ignore case for Cyrillic
        // letters and not just for ASCII ones.
        d->findChild<QLineEdit *>()->setText(QStringLiteral("камаз"));
        after_filter = list->count();
        list->setCurrentRow(0);
        // If the filter wrongly hides the entry, OK would not close the dialog and the test would
        // sit until its time limit. Cancel is pressed in that case, so the run goes on to the
        // comparisons of listed and after_filter, which show what went wrong.
        const char *button = after_filter > 0 ? "ok" : "cancel";
        QTimer::singleShot(0, d->findChild<QPushButton *>(QLatin1String(button)), &QAbstractButton::click);
    });
    rig.open_relay();
    QVERIFY(QTest::qWaitFor([&] { return rig.script.done(); }, kWait));
    QCOMPARE(listed, QStringList{entry});
    QCOMPARE(after_filter, 1);
    QVERIFY(QTest::qWaitFor([&] { return rig.online(); }, kWait));
    QCOMPARE(rig.window->windowTitle(), QStringLiteral("Конфигуратор 1.19 - ") + entry);
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

void TestMainWindow::empty_device_list()
{
    // No trackers at all: the relay answers with an empty list. The script holds only a message
    // box, so the test expects no selection dialog, and the window must also stop the connection
    // by itself.
    Rig rig({});
    QSignalSpy stops(rig.window.get(), &MainWindow::Stop_device_connection);
    BoxSeen box;
    rig.script.add(press_box(&box));
    rig.open_relay();
    QVERIFY(QTest::qWaitFor([&] { return stops.count() == 1; }, kWait));
    QCOMPARE(box.title, QStringLiteral("Устройства не найдены"));
    QCOMPARE(box.text, QStringLiteral("В данный момент к серверу не подключено ни одно устройство"));
}

void TestMainWindow::pin_rejected_then_entered()
{
    Rig rig({36});
    // Picks a four-character PIN that is sure to differ from the configured default: if the
    // default is "4321" it takes "1234", otherwise "4321". Writing one literal here would break
    // the test as soon as the default were changed to it.
    const QByteArray wrong = QByteArray(pexo_config::default_pin) == "4321" ? "1234" : "4321";
    // The window starts from the default PIN; the engine is told another one
    // first so that the device refuses it and asks.
    QMetaObject::invokeMethod(rig.window->engine(), "on_device_pin", Qt::DirectConnection,
                              Q_ARG(QString, QString::fromLatin1(wrong)));
    QSignalSpy starts(rig.window.get(), &MainWindow::Start_device_connection);
    // A three-character PIN is not taken (the dialog says why); cancelled, it
    // sends nothing and does not reconnect.
    QString reason;
    // Script entries are used in the order added, so they must follow the order in which the
    // dialogs appear: first the device list, then the PIN request caused by the refusal.
    rig.script.add(pick_device(QStringLiteral("3569")));
    rig.script.add(refuse_pin(QStringLiteral("123"), &reason));
    rig.open_relay();
    QVERIFY(QTest::qWaitFor([&] { return rig.script.done(); }, kWait));
    // That nothing happens cannot be waited for as a condition, so a fixed pause gives an unwanted
    // reconnection time to show up in starts.
    QTest::qWait(200);
    QCOMPARE(starts.count(), 1);  // the one from the selection
    QVERIFY(!rig.online());
    // The single rejection is the wrong PIN the engine was given at the beginning. A count of 2
    // would mean the three-character text had been sent to the tracker.
    QCOMPARE(rig.host.tracker(0)->stats().pins_rejected, 1);
    QCOMPARE(reason, QStringLiteral("Пин-код — четыре символа, введено: 3"));

    // Connecting again: refused once more, then the right PIN over the relay.
    QMetaObject::invokeMethod(rig.window->engine(), "on_device_pin", Qt::DirectConnection,
                              Q_ARG(QString, QString::fromLatin1(wrong)));
    rig.script.add(pick_device(QStringLiteral("3569")));
    rig.script.add(enter_pin(QString::fromLatin1(pexo_config::default_pin)));
    rig.open_relay();
    QVERIFY(QTest::qWaitFor([&] { return rig.online(); }, kWait));
    // One start from the first selection, one from the second, and one that the accepted PIN
    // dialog causes: 1 + 1 + 1 = 3.
    QCOMPARE(starts.count(), 3);
    // The reconnection after the PIN is a new request, and it must still go by way of the relay
    // that the device was chosen from.
    QCOMPARE(starts.last().at(0).value<TDeviceToConnect>().via_relay, quint8(1));
    QCOMPARE(rig.host.tracker(0)->stats().pins_rejected, 2);
    QCOMPARE(rig.host.tracker(0)->stats().pins_accepted, 1);
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

void TestMainWindow::device_types_and_languages()
{
    Rig rig({37, 36});
    const QStringList ext_radio_ru = {QStringLiteral("Блок расширения"), QStringLiteral("Радиометки")};
    const QStringList ext_radio_en = {QStringLiteral("Extension unit"), QStringLiteral("NRF beacons")};
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei37)));
    // Being connected is not enough to read the tabs: they are assembled for the device's type
    // somewhat later, so the test waits for the expected list itself.
    QVERIFY(QTest::qWaitFor([&] { return tab_titles(rig.state_tabs()) == kFixedRu + ext_radio_ru; }, kWait));

    // Two round trips through English: exactly one of each tab, in the language of the moment.
    for (int round = 0; round < 2; ++round) {
        // Title, button, tabs and the separate connection window are all checked after the same
        // switch, since each of them holds its own texts.
        rig.set_language(1);
        QCOMPARE(tab_titles(rig.state_tabs()), kFixedEn + ext_radio_en);
        QCOMPARE(rig.window->windowTitle(),
                 QStringLiteral("Configurator 1.19 - ") + QString::fromLatin1(kImei37 + ": simulated"));
        QCOMPARE(rig.find<QCommandLinkButton>("ConnectToDevice")->text(), QStringLiteral("Disconnect"));
        QCOMPARE(rig.window->connection()->windowTitle(), QStringLiteral("Connection type"));
        rig.set_language(0);
        QCOMPARE(tab_titles(rig.state_tabs()), kFixedRu + ext_radio_ru);
    }

    // The language now changes while no device is connected, and the next device has a different
    // type, so the tabs are assembled directly in English and not translated from an existing
    // Russian set.
    rig.disconnect_device();
    rig.set_language(1);
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    QVERIFY(QTest::qWaitFor([&] { return tab_titles(rig.state_tabs()) == kFixedEn + kCanEn + ext_radio_en; }, kWait));
    rig.set_language(0);
    QCOMPARE(tab_titles(rig.state_tabs()), kFixedRu + kCanRu + ext_radio_ru);
    // Tabs removed by assembly are discarded with their pages, not left behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Objects given to deleteLater stay children of the window until their delete event is
    // handled, and inside a test function no event loop does that by itself. With those events
    // sent, exactly one object of each name may remain, however many times the tabs were assembled
    // above.
    QCOMPARE(rig.window->findChildren<QObject *>(QStringLiteral("page_parent")).size(), 1);
    QCOMPARE(rig.window->findChildren<QObject *>(QStringLiteral("model_owner")).size(), 1);
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

void TestMainWindow::tab_to_group_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QList<int>>("groups");
    // Position in the list is the tab index and the value is the state group it stands for. The
    // two agree up to 7 and then part: tab 8 is group 10 and tab 9 is group 12.
    const QList<int> groups = {0, 1, 2, 3, 4, 5, 6, 7, 10, 12};
    QTest::newRow("Russian") << 0 << groups;
    QTest::newRow("English") << 1 << groups;
}

void TestMainWindow::tab_to_group()
{
    QFETCH(int, language);
    QFETCH(QList<int>, groups);
    Rig rig({36});
    rig.set_language(language);
    QTabWidget *tabs = rig.state_tabs();
    // Also guards the loop below, which uses the tab index to read from groups.
    QCOMPARE(tabs->count(), groups.size());
    // From the last tab backwards, so every selection is a change.
    for (int i = tabs->count() - 1; i >= 0; --i) {
        tabs->setCurrentIndex(i);
        // The group number is read from the engine, not from the window, so this checks that the
        // selection was passed on. For index 9 the value must be 12, for 8 it must be 10, and for
        // 0 it must be 0.
        QCOMPARE(int(rig.window->engine()->current_state_group), groups.at(i));
    }
    rig.set_language(0);
}

void TestMainWindow::settings_buttons_and_files()
{
    Rig rig({36});
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    // The number of these signals tells whether the pages were told to read the settings again.
    // After the download the test works with differences from a remembered count, not with totals.
    QSignalSpy views(rig.window.get(), &MainWindow::update_set_views);

    // Nothing read yet: the upload is refused and nothing reaches the device.
    BoxSeen refused;
    rig.script.add(press_box(&refused));
    rig.find<QCommandLinkButton>("UploadSettings")->click();
    QCOMPARE(refused.text, QStringLiteral("Попытка передачи пустых настроек"));
    QCOMPARE(refused.title, QStringLiteral("Ошибка"));

    rig.find<QCommandLinkButton>("DownloadSettings")->click();
    // settings_updated reaches the pages as update_set_views.
    QVERIFY(QTest::qWaitFor([&] { return views.count() >= 1; }, kWait));
    // A reference to the window's own settings image, so later reads through data see whatever the
    // window has loaded since, and a write through it changes what the window would send or save.
    DeviceData &data = rig.window->device_data();
    QByteArray device_pin;
    // The tracker's own copy of record 3251 is taken as the reference, so the test does not depend
    // on which PIN the simulator starts with.
    rig.host.run([&] { device_pin = rig.host.tracker(0)->data().setting(3251, 0); });
    QCOMPARE(data.setting(3251, 0), device_pin);

    rig.find<QCommandLinkButton>("UploadSettings")->click();
    QVERIFY(QTest::qWaitFor([&] { return rig.host.tracker(0)->stats().settings_applied == 1; }, kWait));

    // To a file and back.
    const QString psf = QDir::current().filePath(QStringLiteral("saved.psf"));
    rig.script.add(choose_file(psf));
    QMetaObject::invokeMethod(rig.window.get(), "on_SettingsToFile_clicked");
    QVERIFY(rig.script.done());
    QFile saved(psf);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The file is the complete settings blob, byte for byte, including the 24 bytes in front of
    // the records that other checks cut off with mid(24).
    QCOMPARE(saved.readAll(), data.build_settings_blob());
    saved.close();

    // Offered: the IMEI and the date; a name typed without its extension gets it.
    QString offered;
    const QString bare = QDir::current().filePath(QStringLiteral("typed-without-extension"));
    // With no file of that name left over, the dialog has no overwrite question to ask, and
    // opening the file afterwards proves it was written now.
    QFile::remove(bare + QStringLiteral(".psf"));
    rig.script.add([&offered, bare](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        QVERIFY(d);
        // Has to be read before select_file puts another name in its place. The value(0) form
        // gives an empty string, not a crash, when the dialog offers nothing.
        offered = QFileInfo(d->selectedFiles().value(0)).fileName();
        select_file(d, bare);
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(rig.window.get(), "on_SettingsToFile_clicked");
    QCOMPARE(offered, QString::fromLatin1(kImei36) + QLatin1Char('_')
                          + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".psf"));
    QFile typed(bare + QStringLiteral(".psf"));
    QVERIFY(typed.open(QIODevice::ReadOnly));
    QCOMPARE(typed.readAll(), data.build_settings_blob());

    // The length of 5 takes in the literal's terminating zero: the record is four characters and a
    // zero byte. The image now differs from both the tracker and saved.psf, so getting device_pin
    // back below shows that the file really was loaded.
    QVERIFY(data.set_setting(3251, 0, QByteArray("9999", 5)));
    // A read-only file loads.
    QVERIFY(QFile::setPermissions(psf, QFile::ReadOwner | QFile::ReadUser));
    // Baseline for the rest of the function. A load that succeeds adds one and a refused or
    // cancelled load adds none, so the expected values run before + 1 after saved.psf, still + 1
    // after the type 38 file, and + 2 from the partial file to the end.
    const int before = views.count();
    // The PIN changed on the pages is neither sent nor saved: the window asks first.
    rig.script.add(answer_unsaved(QMessageBox::Discard));
    // The question about unsaved changes comes before the file dialog, so it is queued first. The
    // later loads queue no such answer: by then the image last came from a file, and the test
    // expects no question.
    rig.script.add(choose_file(psf));
    QMetaObject::invokeMethod(rig.window.get(), "on_SettingsFromFile_clicked");
    QCOMPARE(data.setting(3251, 0), device_pin);
    QCOMPARE(views.count(), before + 1);

    // A file of another device type, which lacks records this tracker uses,
    // changes nothing and names both types.
    {
        DeviceData other;
        other.apply_device_type(38);
        QVERIFY(other.set_setting(3251, 0, QByteArray("5678", 5)));
        const QString other_psf = QDir::current().filePath(QStringLiteral("type38.psf"));
        QFile f(other_psf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(other.build_settings_blob());
        // The file must be closed, and so flushed to disk, before the window is told to read it.
        f.close();
        // Makes sure the example is a real one: a type 38 file has to lack at least one record
        // that type 36 uses, or the refusal checked below would have no cause. The 24 leading
        // bytes are cut off because the function is given bare records.
        QVERIFY(data.missing_setting_records(other.build_settings_blob().mid(24)).size() > 0);
        const QByteArray shown = data.build_settings_blob();
        BoxSeen refused;
        rig.script.add(choose_file(other_psf));
        rig.script.add(press_box(&refused));
        QMetaObject::invokeMethod(rig.window.get(), "on_SettingsFromFile_clicked");
        QCOMPARE(refused.title, QStringLiteral("Ошибка"));
        // Only the beginning and the end of the message are fixed here; the part between them may
        // change without breaking the test.
        QVERIFY2(refused.text.startsWith(
                     QStringLiteral("Файл «type38.psf» записан для устройств типа 38, а подключено устройство типа 36")),
                 qPrintable(refused.text));
        QVERIFY(refused.text.endsWith(QStringLiteral("Настройки не загружены.")));
        // A refusal has to come before any record is applied. A file that was half loaded and then
        // rejected would show up as a difference here.
        QCOMPARE(data.build_settings_blob(), shown);
        QCOMPARE(views.count(), before + 1);
    }

    // A file of this type that lacks a record (an older firmware's) loads what
    // it has and names what it lacked.
    {
        DeviceData same;
        same.apply_device_type(36);
        QVERIFY(same.set_setting(3251, 0, QByteArray("5678", 5)));
        const QByteArray records = same.build_settings_blob().mid(24);
        int last = 0;
        // Walks the records to find where the last one starts. A record has a 6-byte head whose
        // bytes 4 and 5 hold the data length, low byte first, followed by the data. With 05 00
        // there the next record is 6 + 5 = 11 bytes on; with 10 01 the length is 272 and the step
        // 278. The condition keeps the head inside the array, and last ends as the offset of the
        // final record.
        for (int at = 0; at + 6 <= records.size();) {
            last = at;
            at += 6 + int(quint8(records.at(at + 4)) | (quint8(records.at(at + 5)) << 8));
        }
        const QString partial_psf = QDir::current().filePath(QStringLiteral("partial.psf"));
        QFile f(partial_psf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // left(last) drops just the final record. The shortened set is signed anew, so the file is
        // intact as a file, and the missing record is the only thing the window can report about
        // it.
        f.write(sign_settings_records(records.left(last)));
        f.close();
        BoxSeen partly;
        rig.script.add(choose_file(partial_psf));
        rig.script.add(press_box(&partly));
        QMetaObject::invokeMethod(rig.window.get(), "on_SettingsFromFile_clicked");
        // "5678" was set only in this file, so its arrival proves that the records present were
        // loaded despite the missing one.
        QCOMPARE(data.setting(3251, 0), QByteArray("5678", 5));
        QCOMPARE(views.count(), before + 2);
        QCOMPARE(partly.title, QStringLiteral("Настройки загружены не полностью"));
        // The 1 in the text is the single record cut off above.
        QVERIFY2(partly.text.startsWith(QStringLiteral("В файле «partial.psf» нет 1 настроек этого устройства")),
                 qPrintable(partly.text));
    }

    // A damaged file or one that is no settings file changes nothing and says why.
    const QByteArray whole = data.build_settings_blob();
    // Two different refusals: a file cut after 600 bytes still begins as a settings file but no
    // longer matches its signature, while a run of one repeated byte is not taken for a settings
    // file at all.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *text;
    } damaged[] = {
        {"cut.psf", whole.left(600), "Подпись файла «cut.psf» не совпадает с его содержимым"},
        {"noise.psf", QByteArray(3000, '\x5a'), "Файл «noise.psf» не является файлом настроек"},
    };
    for (const auto &r : damaged) {
        const QString path = QDir::current().filePath(QString::fromLatin1(r.name));
        QFile bad(path);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(r.bytes);
        bad.close();
        BoxSeen box;
        rig.script.add(choose_file(path));
        rig.script.add(press_box(&box));
        QMetaObject::invokeMethod(rig.window.get(), "on_SettingsFromFile_clicked");
        QCOMPARE(box.title, QStringLiteral("Ошибка"));
        QVERIFY2(box.text.startsWith(QString::fromUtf8(r.text)), qPrintable(box.text));
        QVERIFY(box.text.endsWith(QStringLiteral("Настройки не загружены.")));
        // whole was taken after the partial load, so it contains "5678"; a damaged file must leave
        // even that image as it was.
        QCOMPARE(data.build_settings_blob(), whole);
        QCOMPARE(views.count(), before + 2);
    }

    // Cancelling either dialog does nothing.
    rig.script.add([](QWidget *w) { ModalScript::close_later(w); });
    QMetaObject::invokeMethod(rig.window.get(), "on_SettingsFromFile_clicked");
    QCOMPARE(views.count(), before + 2);
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

void TestMainWindow::log_read_and_saved()
{
    Rig rig({36});
    // Long enough to come in several pieces, with Windows-1251 text.
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("%1 Запись журнала: напряжение в норме\n").arg(i, 3, 10, QLatin1Char('0'));
    // The log is given to the tracker before the window connects. A line has 39 characters, one
    // byte apiece in Windows-1251, so the 60 lines make 2340 bytes to transfer.
    rig.host.run([&] { rig.host.tracker(0)->set_log_file(encode_cp1251(text)); });
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    rig.find<QPushButton>("GetLOG")->click();
    auto *view = rig.find<QPlainTextEdit>("LOGOutput");
    QVERIFY(QTest::qWaitFor([&] { return view->toPlainText() == text; }, kWait));

    // Saved as UTF-8 over a longer file: exactly the new text remains.
    const QString log = QDir::current().filePath(QStringLiteral("device.log"));
    {
        QFile old(log);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old file is 500 bytes longer than the new text. In UTF-8 a line takes 68 bytes, 4080
        // in all, so the old file has 4580, and a save that did not truncate it would leave a tail
        // of x characters. The enclosing block closes the file before the window writes to it.
        old.write(QByteArray(text.toUtf8().size() + 500, 'x'));
    }
    rig.script.add(choose_file(log));
    // Because the file exists, the file dialog is followed by a question about replacing it, which
    // is answered second.
    rig.script.add(answer_yes());
    rig.find<QPushButton>("SaveLOG")->click();
    QVERIFY(rig.script.done());
    QFile saved(log);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), text.toUtf8());

    // Pieces go in front of what is shown; clearing empties the view.
    rig.find<QPushButton>("ClearLOGOutput")->click();
    QCOMPARE(view->toPlainText(), QString());
    // The handler is called directly with two one-letter pieces, so the result depends on nothing
    // but the insertion order: "Б" first, then "А" in front of it, gives "АБ".
    rig.window->if_log_data(encode_cp1251(QStringLiteral("Б")));
    rig.window->if_log_data(encode_cp1251(QStringLiteral("А")));
    QCOMPARE(view->toPlainText(), QStringLiteral("АБ"));
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

void TestMainWindow::learning_modes_data()
{
    // The slot is given by name and invoked through the meta-object, so the compiler does not
    // check it. After a rename in the window this table has to follow, or no box will appear and
    // the row fails.
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("mode_title");
    QTest::newRow("keys") << QByteArray("add_key")
                          << QStringLiteral("Для добавления ключей необходимо подключить устройство")
                          << QStringLiteral("Режим добавления ключей");
    QTest::newRow("sensors") << QByteArray("add_temp_sensor")
                             << QStringLiteral("Для добавления датчиков необходимо подключить устройство")
                             << QStringLiteral("Режим добавления датчиков");
}

void TestMainWindow::learning_modes()
{
    QFETCH(QByteArray, slot);
    QFETCH(QString, refusal);
    QFETCH(QString, mode_title);
    Rig rig({36});
    QSignalSpy views(rig.window.get(), &MainWindow::update_set_views);
    BoxSeen offline;
    rig.script.add(press_box(&offline));
    QMetaObject::invokeMethod(rig.window.get(), slot.constData());
    QCOMPARE(offline.title, QStringLiteral("Добавление невозможно"));
    QCOMPARE(offline.text, refusal);
    // Refused without a device, the mode must not make the pages read the settings again.
    QCOMPARE(views.count(), 0);

    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    // The mode stays on while the box is open; the pages re-read after OK.
    BoxSeen mode;
    // Starts at -1 so that a callback that never ran cannot be mistaken for a count of 0.
    int views_while_shown = -1;
    // The callback runs while the box is still open. It must see 0 signals, and once the slot has
    // returned after OK there must be exactly 1.
    rig.script.add(press_box(&mode, [&] { views_while_shown = views.count(); }));
    QMetaObject::invokeMethod(rig.window.get(), slot.constData());
    QCOMPARE(mode.title, mode_title);
    QCOMPARE(views_while_shown, 0);
    QCOMPARE(views.count(), 1);
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

void TestMainWindow::lost_device()
{
    Rig rig({36});
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    const QString connected_title = rig.window->windowTitle();
    QVERIFY(connected_title.endsWith(QString::fromLatin1(kImei36 + ": simulated")));
    QString title_while_shown, button_while_shown;
    BoxSeen box;
    // The values are copied while the box is on screen. The window is expected to keep the
    // connected title and the disconnect button until the user closes the box, and to go back to
    // the unconnected state only then, as the checks at the end show.
    rig.script.add(press_box(&box, [&] {
        title_while_shown = rig.window->windowTitle();
        button_while_shown = rig.find<QCommandLinkButton>("ConnectToDevice")->text();
    }));
    // The connections are dropped from the relay's side, with nothing pressed in the window, which
    // is what sets this apart from an ordinary disconnect.
    rig.host.run([&] { rig.host.relay()->close_all(); });
    QVERIFY(QTest::qWaitFor([&] { return rig.script.done() && rig.status() == QStringLiteral("Устройство отключено"); },
                            kWait));
    QCOMPARE(box.title, QStringLiteral("Ошибка"));
    QCOMPARE(box.text, QStringLiteral("Потеряно соединение с устройством, проверьте подключение"));
    QCOMPARE(title_while_shown, connected_title);
    QCOMPARE(button_while_shown, QStringLiteral("Отключиться"));
    QCOMPARE(rig.window->windowTitle(), QStringLiteral("Конфигуратор 1.19"));
    QCOMPARE(rig.find<QCommandLinkButton>("ConnectToDevice")->text(), QStringLiteral("Соединиться"));
    QVERIFY(!rig.online());
}

namespace {

// The setting-bound widget of type W labelled `text` on a settings view.
template <typename W>
W *labelled(QTreeView *view, const QString &text)
{
    // Matches the exact label text, so the caller has to pass it in the language the window is in
    // at that moment. The isVisibleTo test passes over widgets hidden inside the view, yet does
    // not require the view's own tab to be open. The result is null if nothing matches, and
    // callers must check it.
    for (W *w : view->findChildren<W *>())
        if (w->label() && w->label()->text() == text && w->isVisibleTo(view))
            return w;
    return nullptr;
}

// The widget of the first row of a section of a settings view.
template <typename W>
W *first_in_section(QTreeView *view, const QString &title)
{
    // The section title is looked for in column 0 of the top-level rows; the widget is then taken
    // from the first child row. The cast makes the result null if that row holds a widget of
    // another type, just as when the section is not found.
    const QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString() == title)
            return qobject_cast<W *>(view->indexWidget(m->index(0, 0, m->index(r, 0))));
    return nullptr;
}

// Returns the settings as the simulated tracker now holds them, without the 24 bytes in front, so
// that two images can be compared record for record. The blob is built inside host.run and is used
// only after that call has returned.
QByteArray device_records(SimHost &host)
{
    QByteArray blob;
    host.run([&] { blob = host.tracker(0)->data().build_settings_blob(); });
    return blob.mid(24);
}

} // namespace

// Values changed on four pages through their widgets reach the tracker with an
// upload, survive a language switch on the way, and come back into a fresh
// window; nothing else changes.
void TestMainWindow::settings_edited_through_the_pages()
{
    Rig rig({36});
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    QVERIFY(rig.download_settings());
    // As downloaded, with the values the pages keep in range (a stop time below
    // 10 s, say) already normalised.
    const QByteArray before = rig.window->device_data().build_settings_blob().mid(24);

    auto *track = labelled<check_edit_widget>(rig.built<QTreeView>("SetTrackView"),
                                              QStringLiteral("Записывать трек по расстоянию, м:"));
    QVERIFY(track);
    // Clicked only if it is off: an unconditional click would switch the setting off on a tracker
    // that already has it on.
    if (!track->check_box()->isChecked())
        track->check_box()->click();
    track->spin_box()->setValue(4321);
    auto *pin = labelled<line_edit_widget>(rig.built<QTreeView>("SetSecurityView"),
                                           QStringLiteral("Пин-код доступа к устройству:"));
    QVERIFY(pin);
    // Selecting everything first makes the typed characters replace the old value; otherwise they
    // would be added to it.
    pin->editor()->selectAll();
    QTest::keyClicks(pin->editor(), QStringLiteral("8642"));
    auto *stop = first_in_section<check_edit_widget>(rig.built<QTreeView>("SetSensorsView"),
                                                     QStringLiteral("Датчик движения GPS"));
    QVERIFY(stop);
    stop->spin_box()->setValue(99);
    auto *tags = rig.built<QWidget>("RadioTagSettings")->findChild<NRFBeaconsSettingsWidget *>();
    QVERIFY(tags);
    line_edit_widget *tag = tags->findChildren<line_edit_widget *>().first();
    tag->editor()->selectAll();
    QTest::keyClicks(tag->editor(), QStringLiteral("1a2b3c4d"));

    // The pages are rebuilt twice on the way; the image keeps the edits.
    rig.set_language(1);
    rig.set_language(0);
    // The widget is looked up again because the switches rebuilt the pages; track and the other
    // pointers taken before them must not be used from here on.
    QCOMPARE(labelled<check_edit_widget>(rig.built<QTreeView>("SetTrackView"),
                                         QStringLiteral("Записывать трек по расстоянию, м:"))->spin_box()->value(),
             4321);

    // The upload is recognised by this counter going up by one, so the test makes no assumption
    // about its earlier value.
    const int applied = rig.host.tracker(0)->stats().settings_applied;
    rig.find<QCommandLinkButton>("UploadSettings")->click();
    QVERIFY(QTest::qWaitFor([&] { return rig.host.tracker(0)->stats().settings_applied == applied + 1; }, kWait));

    // Builds the image the tracker should now have: the records as downloaded plus the four edits
    // and nothing more. Comparing complete images catches a page that changes some other record by
    // the way.
    DeviceData expected;
    expected.apply_device_type(36);
    expected.apply_setting_records(before);
    // 4321 is 0x10E1, stored low byte first as e1 10, at byte 2 of the record.
    QVERIFY(expected.write_setting_part(expected.find_setting(3101, 0), 2, QByteArray::fromHex("e110")));
    QVERIFY(expected.set_setting(3251, 0, QByteArray("8642", 5)));
    // 99 is 0x63, stored in two bytes as 63 00.
    QVERIFY(expected.set_setting(3360, 0, QByteArray::fromHex("6300")));
    // The tag typed as 1a2b3c4d is stored as a four-byte number with the low byte first, hence 4d
    // 3c 2b 1a. The editor of the fresh window is expected to show it in capitals.
    QVERIFY(expected.set_setting(5035, 0, QByteArray::fromHex("4d3c2b1a")));
    QCOMPARE(device_records(rig.host), expected.build_settings_blob().mid(24));

    // A fresh window reads them back from the tracker.
    // Once the window knows the upload ended, the pages count as sent.
    QTRY_VERIFY_WITH_TIMEOUT(rig.find<QCommandLinkButton>("UploadSettings")->isEnabled(), kWait);
    rig.disconnect_device();
    // The new window starts without the old one's settings image, so the values checked below can
    // only have come from the tracker. Widgets taken from the old window no longer exist after
    // this.
    rig.window.reset(new MainWindow);
    rig.window->show();
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    QVERIFY(rig.download_settings());
    QCOMPARE(labelled<line_edit_widget>(rig.built<QTreeView>("SetSecurityView"),
                                        QStringLiteral("Пин-код доступа к устройству:"))->editor()->text(),
             QStringLiteral("8642"));
    QCOMPARE(rig.window->device_data().setting(3360, 0), QByteArray::fromHex("6300"));
    QCOMPARE(rig.built<QWidget>("RadioTagSettings")->findChild<NRFBeaconsSettingsWidget *>()->findChildren<line_edit_widget *>().first()
                 ->editor()->text(),
             QStringLiteral("1A2B3C4D"));
}

// The widgets of scenario k (0-based) on the scenarios page.
struct ScenarioRow {
    // Row 0 of the model is not a scenario, so scenario k sits in row k + 1; with k = 3 that is
    // row 4. Column 1 holds the condition and column 2 the actions. Both are fetched only after
    // the tab is opened and the row scrolled into view, so keep that order. Either can stay null,
    // and the caller must check them before using action().
    ScenarioRow(QTreeView *view, int k)
    {
        // Its tab opened, as a user does.
        auto *tabs = view->window()->findChild<QTabWidget *>(QStringLiteral("sysSettingsTabs"));
        tabs->setCurrentWidget(view->parentWidget());
        const QAbstractItemModel *m = view->model();
        view->scrollTo(m->index(k + 1, 1));
        if (QWidget *frame = view->indexWidget(m->index(k + 1, 1)))
            condition = frame->findChild<scenario_widget *>();
        actions = view->indexWidget(m->index(k + 1, 2));
    }
    template <typename W>
    W *action(const QString &text) const
    {
        // The action widgets have no other key here than their label, so the text must match
        // exactly and be in the window's current language. A widget with the right label but
        // another type than W is not found.
        for (W *w : actions->findChildren<W *>())
            if (w->label() && w->label()->text() == text)
                return w;
        return nullptr;
    }
    scenario_widget *condition = nullptr;
    QWidget *actions = nullptr;
};

// A scenario typed into the scenarios page reaches the tracker byte for byte
// with an upload and comes back with the next download into a fresh window.
void TestMainWindow::scenario_typed_in_reaches_the_tracker()
{
    Rig rig({36});
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    QVERIFY(rig.download_settings());
    const QByteArray before = rig.window->device_data().build_settings_blob().mid(24);

    const int k = 3;
    ScenarioRow row(rig.built<QTreeView>("SetScenariesView"), k);
    QVERIFY(row.condition && row.actions);
    scenario_widget *w = row.condition;
    // Switching the box off leaves the condition with one sensor; the expected record below has
    // zeros for the second.
    if (w->and_box()->isChecked())
        w->and_box()->click();
    // Items are chosen by their data and not by position, so reordering the list does not affect
    // the test. The constant is unsigned like the data it is read back as further down.
    w->sensor(1)->setCurrentIndex(w->sensor(1)->findData(103u));
    w->condition(1)->setCurrentIndex(w->condition(1)->findData(uint(scenario_widget::Greater)));
    // 60.25 has an exact binary form, so it can be compared without a tolerance: as a four-byte
    // float it is 0x42710000, stored as 00 00 71 42.
    w->value(1)->setValue(60.25);
    row.action<combo_widget>(QStringLiteral("Отправить СМС на номер"))->combo_box()->setCurrentIndex(2);
    line_edit_widget *text = row.action<line_edit_widget>(QStringLiteral("Текст СМС:"));
    text->editor()->selectAll();
    // Inserted as a string because QTest's key typing handles only ASCII text.
    text->editor()->insert(QStringLiteral("Скорость"));
    check_edit_widget *photo = row.action<check_edit_widget>(QStringLiteral("Сделать фото"));
    if (!photo->check_box()->isChecked())
        photo->check_box()->click();

    const int applied = rig.host.tracker(0)->stats().settings_applied;
    rig.find<QCommandLinkButton>("UploadSettings")->click();
    QVERIFY(QTest::qWaitFor([&] { return rig.host.tracker(0)->stats().settings_applied == applied + 1; }, kWait));

    // Sensor 103, value 60.25, "greater", no second sensor; SMS to phone 2 with
    // the text in Windows-1251; a photo. Everything else as downloaded.
    DeviceData expected;
    expected.apply_device_type(36);
    expected.apply_setting_records(before);
    // Starts from the downloaded record, so the bytes not replaced below, 15 to 19 for instance,
    // must come back as they were.
    QByteArray record = expected.setting(4001, k);
    // The groups add up to 2 + 4 + 1 + 1 + 2 + 4 + 1 = 15 bytes, matching the length replaced, so
    // nothing behind them shifts. 67 00 is 103 with the low byte first, and the next four bytes
    // are the float 60.25.
    record.replace(0, 15, QByteArray::fromHex("6700" "00007142" "01" "00" "0000" "00000000" "00"));
    record[20] = 2;
    // The text field is 20 bytes from byte 21: eight letters at one byte each in Windows-1251 and
    // twelve zeros. The sum has to stay 20, or the photo flag at byte 41 would move.
    record.replace(21, 20, encode_cp1251(QStringLiteral("Скорость")) + QByteArray(12, '\0'));
    record[41] = 1;
    QVERIFY(expected.set_setting(4001, k, record));
    // Compared as hex so that a failure prints readable text and not raw bytes.
    QCOMPARE(device_records(rig.host).toHex(), expected.build_settings_blob().mid(24).toHex());

    // Once the window knows the upload ended, the pages count as sent.
    QTRY_VERIFY_WITH_TIMEOUT(rig.find<QCommandLinkButton>("UploadSettings")->isEnabled(), kWait);
    rig.disconnect_device();
    rig.window.reset(new MainWindow);
    rig.window->show();
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    QVERIFY(rig.download_settings());
    QCOMPARE(rig.window->device_data().setting(4001, k).toHex(), record.toHex());
    ScenarioRow again(rig.built<QTreeView>("SetScenariesView"), k);
    QVERIFY(again.condition);
    QCOMPARE(again.condition->sensor(1)->currentData().toUInt(), 103u);
    QCOMPARE(again.condition->value(1)->value(), 60.25);
    QCOMPARE(again.action<line_edit_widget>(QStringLiteral("Текст СМС:"))->editor()->text(), QStringLiteral("Скорость"));
}

namespace {

ServerSettingsWidget *server_widget(Rig &rig, int server)
{
    // Looks for the server by its number among the widgets of the connection view. A widget that
    // is hidden, by itself or through a parent below the window, is passed over; null means none
    // was found.
    for (ServerSettingsWidget *w : rig.built<QTreeView>("SetConnectionView")->findChildren<ServerSettingsWidget *>())
        if (w->server() == server && w->isVisibleTo(rig.window.get()))
            return w;
    return nullptr;
}

// The transmission page, shown as a user opens its tab.
TranslationSettingsWidget *transmission_page(Rig &rig)
{
    // The page is made current and the pending events are handled before its widget is taken, so
    // the caller gets the page as it is after being shown. The cast gives null if the scroll area
    // holds something else.
    rig.find<QTabWidget>("sysSettingsTabs")->setCurrentWidget(rig.find<QWidget>("tab"));
    QApplication::processEvents();
    return qobject_cast<TranslationSettingsWidget *>(rig.find<QScrollArea>("TranslationScrollArea")->widget());
}

} // namespace

// A server address and a transmission period typed into the network pages
// reach the tracker byte for byte with an upload, the parameter names follow a
// language switch on the way, and both come back into a fresh window.
void TestMainWindow::network_settings_through_the_pages()
{
    const quint16 input = 1081;  // pulse input 1
    Rig rig({36});
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    QVERIFY(rig.download_settings());
    const QByteArray before = rig.window->device_data().build_settings_blob().mid(24);

    // The number 1 is also the index of the record the address is expected in, find_setting(3001,
    // 1) below.
    ServerSettingsWidget *server = server_widget(rig, 1);
    QVERIFY(server);
    server->address()->editor()->selectAll();
    QTest::keyClicks(server->address()->editor(), QStringLiteral("track.example.ru:21000"));
    TranslationSettingsWidget *transmission = transmission_page(rig);
    QVERIFY(transmission && transmission->rows_built());
    // The row has to be brought into view before its label and cells are asked for; the test does
    // this ahead of every new row it reads, and again after a rebuild.
    transmission->show_row(input);
    QVERIFY(transmission->name_label(input));
    QCOMPARE(transmission->name_label(input)->text(), QStringLiteral("Импульсный вход 1"));
    check_edit_widget *period = transmission->cell(input, 2);
    QVERIFY(period);
    if (!period->check_box()->isChecked())
        period->check_box()->click();
    period->spin_box()->selectAll();
    QTest::keyClicks(period->spin_box(), QStringLiteral("900"));

    rig.set_language(1);
    // Fetched again after the language switch, since the earlier pointer belongs to the page as it
    // was before.
    transmission = transmission_page(rig);
    QVERIFY(transmission && transmission->rows_built());
    transmission->show_row(9);
    QVERIFY(transmission->name_label(9));
    QCOMPARE(transmission->name_label(9)->text(), QStringLiteral("Uptime"));
    transmission->show_row(input);
    QVERIFY(transmission->name_label(input));
    QCOMPARE(transmission->name_label(input)->text(), QStringLiteral("Pulse input 1"));
    QCOMPARE(transmission->cell(input, 2)->spin_box()->value(), 900);
    rig.set_language(0);

    const int applied = rig.host.tracker(0)->stats().settings_applied;
    rig.find<QCommandLinkButton>("UploadSettings")->click();
    QVERIFY(QTest::qWaitFor([&] { return rig.host.tracker(0)->stats().settings_applied == applied + 1; }, kWait));
    DeviceData expected;
    expected.apply_device_type(36);
    expected.apply_setting_records(before);
    // The address takes the first 32 bytes of the record. It has 22 characters, so leftJustified
    // adds 10 zeros; without them the tail of a longer old address would remain in the expected
    // image.
    QVERIFY(expected.write_setting_part(expected.find_setting(3001, 1), 0,
                                        QByteArray("track.example.ru:21000").leftJustified(32, '\0')));
    // 900 is 0x0384, stored low byte first as 84 03. It goes in at byte 1, and byte 0 of the
    // record stays as downloaded.
    QVERIFY(expected.write_setting_part(expected.find_setting(3004, input), 1, QByteArray::fromHex("8403")));
    QCOMPARE(device_records(rig.host), expected.build_settings_blob().mid(24));

    // Once the window knows the upload ended, the pages count as sent.
    QTRY_VERIFY_WITH_TIMEOUT(rig.find<QCommandLinkButton>("UploadSettings")->isEnabled(), kWait);
    rig.disconnect_device();
    rig.window.reset(new MainWindow);
    rig.window->show();
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    QVERIFY(rig.download_settings());
    QCOMPARE(server_widget(rig, 1)->address()->editor()->text(), QStringLiteral("track.example.ru:21000"));
    transmission = transmission_page(rig);
    QVERIFY(transmission);
    transmission->show_row(input);
    QVERIFY(transmission->cell(input, 2));
    QCOMPARE(transmission->cell(input, 2)->spin_box()->value(), 900);
    // Goes beyond the two edited fields: the image in the fresh window must equal the expected one
    // in every record, so neither the upload nor the new download may alter anything else.
    QCOMPARE(rig.window->device_data().build_settings_blob().mid(24), expected.build_settings_blob().mid(24));
}



// USB with no tracker plugged in says so, and what to check.
void TestMainWindow::usb_without_tracker()
{
    Rig rig({36});
    // Created before the clicks, so a result that comes back quickly is not missed.
    QueuedSpy done(rig.window->engine(), &usb_handler::operation_done);
    rig.find<QCommandLinkButton>("ConnectToDevice")->click();
    rig.window->connection()->findChild<QCommandLinkButton *>(QStringLiteral("commandLinkButton_connect"))->click();
    QVERIFY(QTest::qWaitFor([&] {
        // Searches all results collected so far, because the engine may report other operations as
        // well; only the end of the connect attempt counts.
        for (const QList<QVariant> &d : done)
            if (d.at(0).toInt() == usb_handler::OP_CONNECT)
                return true;
        return false;
    }, kWait));
    // Lets the window handle the same news and update its status bar before the text is read.
    QCoreApplication::processEvents();
    const QString status = rig.status();
    // Checks only for the words a user needs, so the sentence around them can be reworded freely.
    for (const char *word : {"USB", "кабель", "драйвер", "dialout"})
        QVERIFY2(status.contains(QString::fromUtf8(word)), qPrintable(status));
    QVERIFY(!rig.online());
}

// The first PIN dialog shows no error: the user has not tried a PIN yet. After a
// wrong one it says so and names the device.
void TestMainWindow::pin_dialog_texts()
{
    Rig rig({36});
    const QByteArray wrong = QByteArray(pexo_config::default_pin) == "4321" ? "1234" : "4321";
    // The tracker does not take the default PIN.
    QMetaObject::invokeMethod(rig.window->engine(), "on_device_pin", Qt::DirectConnection,
                              Q_ARG(QString, QString::fromLatin1(wrong)));
    const QString device = QString::fromLatin1(kImei36 + ": simulated");
    QString first_label, first_status, second_label, second_status;
    // Makes a handler for one PIN dialog. The handler runs long after answer() has returned, so it
    // copies the two pointers and the PIN; capturing these parameters by reference would leave it
    // with dangling references. The label and the status are noted before the PIN is entered, as
    // they are what the user sees when asked.
    auto answer = [&](QString *label, QString *status, const QString &pin) {
        return [&rig, label, status, pin](QWidget *w) {
            auto *d = qobject_cast<QInputDialog *>(w);
            QVERIFY(d);
            QTest::qWait(100);  // whatever the engine says after its request
            *label = d->labelText();
            *status = rig.status();
            d->setTextValue(pin);
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        };
    };
    rig.script.add(pick_device(QStringLiteral("3569")));
    // The first dialog is answered with the wrong PIN on purpose, as that is what brings up the
    // second one.
    rig.script.add(answer(&first_label, &first_status, QString::fromLatin1(wrong)));
    rig.script.add(answer(&second_label, &second_status, QString::fromLatin1(pexo_config::default_pin)));
    rig.open_relay();
    QVERIFY(QTest::qWaitFor([&] { return rig.online(); }, kWait));
    for (const QString &text : {first_label, first_status}) {
        QVERIFY2(!text.contains(QStringLiteral("Ошибка")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("неверный"), Qt::CaseInsensitive), qPrintable(text));
    }
    QVERIFY2(second_label.contains(QStringLiteral("Неверный пин-код")), qPrintable(second_label));
    QVERIFY2(second_label.contains(device), qPrintable(second_label));
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

void TestMainWindow::qt_dialogs_in_window_language_data()
{
    // The languages column is the series of switches made after the window starts; an empty list
    // means the language it starts in.
    QTest::addColumn<QList<int>>("languages");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("Russian at start") << QList<int>{} << QStringLiteral("Отмена");
    QTest::newRow("English") << QList<int>{1} << QStringLiteral("Cancel");
    QTest::newRow("Russian again") << QList<int>{1, 0} << QStringLiteral("Отмена");
}

// Qt's own texts (message box buttons, file dialogs) follow the window's language.
void TestMainWindow::qt_dialogs_in_window_language()
{
    QFETCH(QList<int>, languages);
    QFETCH(QString, cancel);
    Rig rig({36});
    for (int lang : languages)
        rig.set_language(lang);
    // Created only after the switches, so its standard buttons get their texts under the
    // translation then in force. It is never shown, as the button text can be read without that.
    QMessageBox box(QMessageBox::Question, QStringLiteral("?"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel, rig.window.get());
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), cancel);
    rig.set_language(0);
}

// A language switch shows the status in the new language at once, and the
// title keeps the connected device.
void TestMainWindow::language_switch_keeps_status_and_title()
{
    Rig rig({37});
    rig.set_language(1);
    QCOMPARE(rig.status(), QStringLiteral("Connection not established"));
    rig.set_language(0);
    QCOMPARE(rig.status(), QStringLiteral("Соединение не установлено"));
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei37)));
    QVERIFY(QTest::qWaitFor([&] { return rig.status() == QStringLiteral("Устройство подключено"); }, kWait));
    const QString device = QString::fromLatin1(kImei37 + ": simulated");
    rig.set_language(1);
    QCOMPARE(rig.status(), QStringLiteral("Device connected"));
    QCOMPARE(rig.window->windowTitle(), QStringLiteral("Configurator 1.19 - ") + device);
    rig.set_language(0);
    QCOMPARE(rig.status(), QStringLiteral("Устройство подключено"));
    QCOMPARE(rig.window->windowTitle(), QStringLiteral("Конфигуратор 1.19 - ") + device);
    rig.disconnect_device();
    rig.set_language(1);
    // Not the text shown before the first connection ("Connection not established"): a switch made
    // after disconnecting has to translate the latest status, not return to the initial one.
    QCOMPARE(rig.status(), QStringLiteral("Device disconnected"));
    QCOMPARE(rig.window->windowTitle(), QStringLiteral("Configurator 1.19"));
    rig.set_language(0);
}

void TestMainWindow::log_file_name_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    const QString offered = QString::fromLatin1(kImei36) + QLatin1Char('_')
                            + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
    // An empty typed name tells the test to accept the dialog's own offer unchanged.
    QTest::newRow("the offered name") << QString() << offered;
    QTest::newRow("no extension typed") << QStringLiteral("журнал") << QStringLiteral("журнал.log");
    QTest::newRow("extension typed") << QStringLiteral("journal.log") << QStringLiteral("journal.log");
    // An extension the user chose is kept: the result must not become journal.txt.log.
    QTest::newRow("another extension") << QStringLiteral("journal.txt") << QStringLiteral("journal.txt");
}

// The save dialog offers the tracker's IMEI and the date, adds ".log" to a
// name typed without one, and the status bar names the saved file.
void TestMainWindow::log_file_name()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    // A new folder for every data row, so the file count at the end sees only what this row saved.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Rig rig({36});
    // The folder a log was last saved in is where the dialog offers the name.
    FileFolders::remember(FileKind::Log, QDir(dir.path()).filePath(QStringLiteral("earlier.log")));
    rig.host.run([&] { rig.host.tracker(0)->set_log_file(encode_cp1251(QStringLiteral("Запись журнала\n"))); });
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    // The offered name is built from the IMEI, which arrives as parameter 5 some time after
    // connecting. Saving earlier could offer a name without it. Only the first 15 characters are
    // compared.
    QVERIFY(QTest::qWaitFor(
        [&] { return rig.window->device_data().param_value(5).left(15) == kImei36; }, kWait));
    rig.find<QPushButton>("GetLOG")->click();
    auto *view = rig.find<QPlainTextEdit>("LOGOutput");
    QVERIFY(QTest::qWaitFor([&] { return !view->toPlainText().isEmpty(); }, kWait));
    QString offered;
    rig.script.add([&](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        QVERIFY(d);
        const QFileInfo selected(d->selectedFiles().value(0));
        // A dialog that has no name to offer reports the folder itself as selected; that is noted
        // as an empty offer, so the comparison below fails clearly.
        offered = selected.isDir() ? QString() : selected.fileName();
        if (!typed.isEmpty())
            select_file(d, QDir(dir.path()).filePath(typed));
        // With no name, accepting would only open the folder.
        const bool named = !typed.isEmpty() || !offered.isEmpty();
        QMetaObject::invokeMethod(d, named ? "accept" : "reject", Qt::QueuedConnection);
    });
    rig.find<QPushButton>("SaveLOG")->click();
    QVERIFY(rig.script.done());
    QCOMPARE(offered, QString::fromLatin1(kImei36) + QLatin1Char('_')
                          + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log"));
    const QString path = QDir(dir.path()).filePath(saved);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    // Compared with the view's text in UTF-8, although the tracker supplied the log in
    // Windows-1251.
    QCOMPARE(file.readAll(), view->toPlainText().toUtf8());
    QVERIFY2(rig.status().contains(QDir::toNativeSeparators(path)), qPrintable(rig.status()));
    QVERIFY2(rig.status().startsWith(QStringLiteral("Журнал сохранён")), qPrintable(rig.status()));
    // Exactly one file in all: a second one would mean the log had also been written under another
    // name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".log")).size()
                 + QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".txt")).size(), 1);
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

namespace {

// The rows with children of a view, by position.
QList<QModelIndex> sections(QTreeView *view)
{
    // Gives an empty list if the view has no model, as the loop condition checks m first. The
    // indexes are good only while that model lives, so callers ask again after a rebuild.
    QList<QModelIndex> found;
    const QAbstractItemModel *m = view->model();
    for (int r = 0; m && r < m->rowCount(); ++r)
        if (m->rowCount(m->index(r, 0)) > 0)
            found << m->index(r, 0);
    return found;
}

} // namespace

// Sections the user opened (or closed) stay so through a language switch and a
// reconnection, which both rebuild the pages.
void TestMainWindow::sections_kept_open()
{
    Rig rig({36});
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    // A function and not a fixed list, because a language switch or a reconnection rebuilds the
    // pages and the views have to be looked up again.
    auto views = [&] {
        return QList<QTreeView *>{rig.built<QTreeView>("StateSysView"), rig.built<QTreeView>("StateIOView"),
                                  rig.built<QTreeView>("StateNetView"),
                                  rig.built<QTreeView>("SetSensorsView")};
    };
    // Opened: the second section of each state view; closed: the first of the settings view.
    auto open_ones = [&](QList<QTreeView *> v) {
        // One result per view. A state view passes if its second section is open and its first
        // closed; the settings view also needs its first closed and its second open. Checking the
        // untouched neighbour as well catches a rebuild that simply opens or closes everything.
        QList<bool> states;
        for (int i = 0; i < 3; ++i) {
            const QList<QModelIndex> s = sections(v.at(i));
            states << (s.size() >= 2 && v.at(i)->isExpanded(s.at(1)) && !v.at(i)->isExpanded(s.at(0)));
        }
        const QList<QModelIndex> s = sections(v.at(3));
        states << (s.size() >= 2 && !v.at(3)->isExpanded(s.at(0)) && v.at(3)->isExpanded(s.at(1)));
        return states;
    };
    const QList<bool> all = {true, true, true, true};
    {
        const QList<QTreeView *> v = views();
        // Ensures there are two sections in the views before at(1) is used on them below.
        for (QTreeView *t : v)
            QVERIFY2(t && sections(t).size() >= 2, qPrintable(t ? t->objectName() : QString()));
        for (int i = 0; i < 3; ++i)
            v.at(i)->expand(sections(v.at(i)).at(1));
        v.at(3)->collapse(sections(v.at(3)).at(0));
        QCOMPARE(open_ones(v), all);
    }
    rig.set_language(1);
    QCOMPARE(open_ones(views()), all);
    rig.set_language(0);
    QCOMPARE(open_ones(views()), all);
    rig.disconnect_device();
    // The reconnection rebuilds the pages once the device type is in.
    QPointer<QAbstractItemModel> old_model = rig.built<QTreeView>("StateSysView")->model();
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    QVERIFY(QTest::qWaitFor([&] { return !old_model && rig.built<QTreeView>("StateSysView")->model(); }, kWait));
    QCOMPARE(open_ones(views()), all);
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
