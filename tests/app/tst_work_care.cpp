// The user's work kept, in the real window offscreen against simulated
// trackers: the question before unsaved settings are lost (closing,
// disconnecting, loading another file, reading the device's settings), the
// recent settings files, and the window opened again as it was left.
#include "window_rig.h"

#include "check_edit_widget.h"
#include "settings_changes.h"
#include "settings_file.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>

// Drives a real window through its buttons, slots and menus, with the answers to its modal dialogs
// queued on rig.script before the action that opens them. Settings files written by a helper
// differ in their HDOP byte, so the byte in the window's baseline tells which file was last
// loaded. The two question tests take an action with and without unsaved edits and compare what
// the dialogs said and what became of the settings. The last two tests close the window and build
// a second MainWindow, which has to find the remembered state by itself.
class TestWorkCare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest pairs a slot ending in _data with the slot of the same name and runs that one once
    // for each row.
    void unsaved_question_data();
    void unsaved_question();
    void no_question_data();
    void no_question();
    void recent_files();
    void window_remembered_data();
    void window_remembered();

private:
    // One directory serves the whole run, so each test and row must give its files names of their
    // own.
    QTemporaryDir dir;
};

namespace {

// number() compares this with the whole label text, so it has to match the page exactly. Setting
// 3102 is what the tests read back after this filter is clicked.
const QString kFilterStops = QStringLiteral("Фильтровать трек при остановках");

// Finds a settings widget by its label; a label that no widget has gives nullptr. All pages are
// built first because findChildren sees only widgets that already exist.
check_edit_widget *number(MainWindow *w, const QString &label)
{
    // Its page filled, shown or not.
    w->build_all_pages();
    for (check_edit_widget *c : w->findChildren<check_edit_widget *>())
        if (c->label_text() == label)
            return c;
    return nullptr;
}

// A settings file with HDOP `hdop` and the device PIN set, written apart from
// the window.
QString settings_file(const QString &path, int hdop)
{
    DeviceData data;
    data.apply_device_type(36);
    // A known starting value for the stops filter, so the first click in edit() makes a difference
    // from the loaded file.
    data.set_setting(3102, 0, QByteArray(1, '\0'));
    // HDOP is stored as one raw byte. The tests pass 1 to 10, which fits a char whatever its sign.
    data.set_setting(3104, 0, QByteArray(1, char(hdop)));
    // Length 5 takes in the literal's closing zero byte, so the record is four digits and a
    // terminator.
    data.set_setting(3251, 0, QByteArray("4321", 5));
    // An empty path means the file could not be written.
    return save_settings_file(path, data.build_settings_blob()) ? path : QString();
}

// With no baseline yet, or no such record in it, the result is an empty array, which cannot equal
// the one-byte values the tests wait for.
QByteArray baseline_hdop(MainWindow *w)
{
    return w->settings_baseline() ? w->settings_baseline()->value({3104, 0}) : QByteArray();
}

void load(Rig &rig, const QString &path, int hdop)
{
    // The file choice is queued first: the slot runs directly in this thread and returns only
    // after its dialog has closed, so the script can be checked right after the call. If there are
    // unsaved edits, the caller must queue the answer to the question before calling load().
    rig.script.add(choose_file(path));
    QMetaObject::invokeMethod(rig.window.get(), "on_SettingsFromFile_clicked");
    QVERIFY(rig.script.done());
    // Waits until the window's baseline is that of the chosen file. A failed check in this helper
    // returns from load() only, and the calling test goes on.
    QTRY_COMPARE(baseline_hdop(rig.window.get()), QByteArray(1, char(hdop)));
    // The pages of another type go, as they do before a user can reach anything.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The stops filter clicked on its page, as a user would; `marked`: it then
// differs from what was read or loaded.
void edit(Rig &rig, bool marked = true)
{
    MainWindow *w = rig.window.get();
    // The settings page and then its Track tab are brought up, so that the click falls on a check
    // box that is shown.
    rig.find<QCommandLinkButton>("SystemSettings")->click();
    auto *tabs = rig.find<QTabWidget>("sysSettingsTabs");
    tabs->setCurrentWidget(w->findChild<QWidget *>(QStringLiteral("Track")));
    check_edit_widget *stops = number(w, kFilterStops);
    QVERIFY(stops);
    QTest::mouseClick(stops->check_box(), Qt::LeftButton);
    // A bold label marks a value that differs from the baseline. The click toggles, so the first
    // edit turns the mark on and a second one turns it off again.
    QTRY_COMPARE(stops->label()->font().bold(), marked);
}

// Reads one setting straight from a file on disk, not from what the window holds. An unreadable
// file and a missing record both give an empty array.
QByteArray file_record(MainWindow *w, const QString &path, quint16 id)
{
    const SettingsFileRecords file = read_settings_file_records(path, w->device_data());
    return file.result == SettingsFileRecords::Ok ? file.records.value({id, 0}) : QByteArray();
}

// Lists the paths in menu order, taken from each action's data and not its visible text. Every
// action counts, so comparing the list also shows that the menu holds nothing else.
QStringList menu_files(MainWindow *w)
{
    QStringList paths;
    auto *menu = w->findChild<QMenu *>(QStringLiteral("RecentFiles"));
    if (menu)
        for (QAction *a : menu->actions())
            paths << a->data().toString();
    return paths;
}

// Needs the menu to exist, unlike menu_files(); the test compares the whole list before it looks
// up an entry.
QAction *menu_entry(MainWindow *w, const QString &path)
{
    auto *menu = w->findChild<QMenu *>(QStringLiteral("RecentFiles"));
    for (QAction *a : menu->actions())
        if (a->data().toString() == path)
            return a;
    return nullptr;
}

} // namespace

void TestWorkCare::initTestCase()
{
    qInstallMessageHandler(collect_log);
    // When this fails, QtTest runs none of the tests.
    QVERIFY(dir.isValid());
}

void TestWorkCare::unsaved_question_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("answer");
    // Four actions with three answers each make twelve rows. The answer travels as an int and is
    // cast back to a button in the test.
    for (const char *action : {"close", "disconnect", "load", "download"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, save").arg(QLatin1String(action))))
            << action << int(QMessageBox::Save);
        QTest::newRow(qPrintable(QStringLiteral("%1, don't save").arg(QLatin1String(action))))
            << action << int(QMessageBox::Discard);
        QTest::newRow(qPrintable(QStringLiteral("%1, cancel").arg(QLatin1String(action))))
            << action << int(QMessageBox::Cancel);
    }
}

// Makes one edit, takes the row's action and gives the row's answer. Cancel must leave both the
// edit and the state alone; the other two answers must let the action through, Save after writing
// a file.
void TestWorkCare::unsaved_question()
{
    QFETCH(QString, action);
    QFETCH(int, answer);
    const auto button = QMessageBox::StandardButton(answer);
    Rig rig({36});
    MainWindow *w = rig.window.get();
    // The row's name becomes part of a file name: "close, don't save" turns into
    // "close_dont_save", and its first file into "close_dont_save-first.psf".
    const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))
                            .remove(QLatin1Char(',')).remove(QLatin1Char('\''));
    const QString first = settings_file(dir.filePath(row + QStringLiteral("-first.psf")), 5);
    const QString other = settings_file(dir.filePath(row + QStringLiteral("-other.psf")), 9);
    const QString saved = dir.filePath(row + QStringLiteral("-saved.psf"));
    QVERIFY(!first.isEmpty() && !other.isEmpty());
    // Disconnecting and downloading need a connection, so their baseline is read from the tracker;
    // closing and loading start from a file.
    const bool device = action == QLatin1String("disconnect") || action == QLatin1String("download");
    if (device) {
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        QVERIFY(rig.download_settings());
        QTRY_VERIFY(w->settings_baseline() != nullptr);
    } else {
        load(rig, first, 5);
    }
    edit(rig);
    // Taken after the click, to be compared later with the window after Cancel and with the file
    // after Save.
    const QByteArray edited = w->device_data().setting(3102, 0);

    BoxSeen seen;
    // The order of the queue is the order in which the dialogs open: the question, then the name
    // to save under, then the file to load. Loading with Save goes through all three, and Cancel
    // stops after the first.
    rig.script.add(answer_unsaved(button, &seen));
    if (button == QMessageBox::Save)
        rig.script.add(choose_file(saved));
    if (action == QLatin1String("load") && button != QMessageBox::Cancel)
        rig.script.add(choose_file(other));

    auto *download = rig.find<QCommandLinkButton>("DownloadSettings");
    // Created before the click, so that no signal from the download can be missed.
    QSignalSpy views(w, &MainWindow::update_set_views);
    if (action == QLatin1String("close")) {
        // close() returns false when the window refuses to close, which only Cancel may cause.
        QCOMPARE(w->close(), button != QMessageBox::Cancel);
        QCOMPARE(w->isVisible(), button == QMessageBox::Cancel);
    } else if (action == QLatin1String("disconnect")) {
        rig.find<QCommandLinkButton>("ConnectToDevice")->click();
        if (button == QMessageBox::Cancel) {
            // That something does not happen cannot be waited for, so a disconnection gets half a
            // second to show itself.
            QTest::qWait(500);
            QVERIFY(rig.online());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!rig.online(), kWait);
        }
    } else if (action == QLatin1String("load")) {
        QMetaObject::invokeMethod(w, "on_SettingsFromFile_clicked");
        if (button == QMessageBox::Cancel) {
            // These escapes are octal: \5 is the 5 of the first file, and \11 in the other branch
            // is the 9 of the second.
            QCOMPARE(baseline_hdop(w), QByteArray(1, '\5'));
            QCOMPARE(w->device_data().setting(3102, 0), edited);
        } else {
            QTRY_COMPARE(baseline_hdop(w), QByteArray(1, '\11'));
        }
    } else {
        download->click();
        // The read starts (and the button waits) only when the user goes on.
        QCOMPARE(download->isEnabled(), button == QMessageBox::Cancel);
        if (button == QMessageBox::Cancel) {
            QCOMPARE(w->device_data().setting(3102, 0), edited);
        } else {
            // The download is over when the views were told to update and the button is enabled
            // again; the bold mark must then go, since the edit has given way to the device's
            // value.
            QTRY_VERIFY_WITH_TIMEOUT(views.count() >= 1, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(download->isEnabled(), kWait);
            QTRY_VERIFY(!number(w, kFilterStops)->label()->font().bold());
        }
    }
    QVERIFY(rig.script.done());
    QCOMPARE(seen.title, QStringLiteral("Несохранённые изменения"));
    QCOMPARE(seen.text, QStringLiteral("Настройки изменены, но не переданы в устройство и не сохранены в файл."));
    // Saved: the file holds the edit, and is the first of the recent files.
    QCOMPARE(QFileInfo::exists(saved), button == QMessageBox::Save);
    if (button == QMessageBox::Save) {
        QCOMPARE(file_record(w, saved, 3102), edited);
        QVERIFY(w->recent_files().contains(saved));
    }
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

// "before" is a list of steps split at spaces, and "ending" is the action that must raise no
// question.
void TestWorkCare::no_question_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("ending");
    QTest::newRow("fresh window, closed") << "" << "close";
    QTest::newRow("file loaded, closed") << "load" << "close";
    QTest::newRow("edited and saved, closed") << "load edit save" << "close";
    // The second click brings back the loaded value, so nothing differs from the file any more.
    QTest::newRow("edited and changed back, closed") << "load edit edit" << "close";
    QTest::newRow("edited and saved, another file loaded") << "load edit save" << "load";
    QTest::newRow("downloaded, disconnected") << "connect download" << "disconnect";
    QTest::newRow("edited and uploaded, disconnected") << "connect download edit upload" << "disconnect";
    QTest::newRow("edited and saved, downloaded") << "connect download edit save" << "download";
    // The edit is still unsaved here, but the user did not choose to disconnect: only the box
    // about the lost connection may appear.
    QTest::newRow("edited, device lost") << "connect download edit" << "lost";
}

void TestWorkCare::no_question()
{
    QFETCH(QString, before);
    QFETCH(QString, ending);
    Rig rig({36});
    MainWindow *w = rig.window.get();
    // Static, so the number grows from row to row and keeps the files of the rows apart in the
    // shared directory.
    static int row = 0;
    const QString tag = QStringLiteral("plain-%1").arg(++row);
    const QString file = settings_file(dir.filePath(tag + QStringLiteral("-a.psf")), 5);
    const QString other = settings_file(dir.filePath(tag + QStringLiteral("-b.psf")), 9);
    int edits = 0;
    // Empty parts are skipped, so the fresh window's empty text gives no steps at all.
    for (const QString &step : before.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("load")) {
            load(rig, file, 5);
        } else if (step == QLatin1String("edit")) {
            // Odd edits change the value and even ones restore it: the first expects the mark, the
            // second expects it gone.
            edit(rig, ++edits % 2 == 1);
        } else if (step == QLatin1String("save")) {
            rig.script.add(choose_file(dir.filePath(tag + QStringLiteral("-saved.psf"))));
            QMetaObject::invokeMethod(w, "on_SettingsToFile_clicked");
            QVERIFY(rig.script.done());
        } else if (step == QLatin1String("connect")) {
            QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        } else if (step == QLatin1String("download")) {
            QVERIFY(rig.download_settings());
            QTRY_VERIFY(w->settings_baseline() != nullptr);
        } else if (step == QLatin1String("upload")) {
            rig.find<QCommandLinkButton>("UploadSettings")->click();
            // The tracker must have applied the settings and the button must be enabled again
            // before the next step, otherwise the disconnection would cut into an upload still
            // running.
            QVERIFY(QTest::qWaitFor([&] { return rig.host.tracker(0)->stats().settings_applied == 1; }, kWait));
            QTRY_VERIFY_WITH_TIMEOUT(rig.find<QCommandLinkButton>("UploadSettings")->isEnabled(), kWait);
        }
    }
    BoxSeen lost_box;
    if (ending == QLatin1String("close")) {
        QVERIFY(w->close());
    } else if (ending == QLatin1String("load")) {
        load(rig, other, 9);
    } else if (ending == QLatin1String("disconnect")) {
        rig.disconnect_device();
    } else if (ending == QLatin1String("download")) {
        QVERIFY(rig.download_settings());
    } else {
        // Queued before the connection is cut, because the box opens by itself once the window
        // notices the loss.
        rig.script.add(press_box(&lost_box));
        rig.host.run([&] { rig.host.relay()->close_all(); });
        QTRY_VERIFY_WITH_TIMEOUT(!rig.online(), kWait);
        QTRY_VERIFY(rig.script.done());
        QCOMPARE(lost_box.text, QStringLiteral("Потеряно соединение с устройством, проверьте подключение"));
    }
    // Leaves time for a late dialog to open; the check after it is what proves that no question
    // was asked.
    QTest::qWait(100);
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

void TestWorkCare::recent_files()
{
    Rig rig({36});
    MainWindow *w = rig.window.get();
    QStringList files;
    for (int i = 0; i < 10; ++i) {
        // File i carries HDOP i + 1, so recent-0 has 1 and recent-9 has 10, and load() can tell
        // each from the one before.
        files << settings_file(dir.filePath(QStringLiteral("recent-%1.psf").arg(i)), i + 1);
        QVERIFY(!files.last().isEmpty());
    }
    // The files were written without the window, so they do not count as recent, and those opened
    // by earlier tests must not show in a new Rig.
    QVERIFY(menu_files(w).isEmpty());
    // Ten opened, the fourth again, one saved: the eight newest, each once.
    for (int i = 0; i < 10; ++i)
        load(rig, files.at(i), i + 1);
    load(rig, files.at(3), 4);
    const QString saved = dir.filePath(QStringLiteral("recent-saved.psf"));
    rig.script.add(choose_file(saved));
    QMetaObject::invokeMethod(w, "on_SettingsToFile_clicked");
    QVERIFY(rig.script.done());
    // After ten loads the list is 9 down to 2. Opening 3 again moves it to the front, giving 3, 9,
    // 8, 7, 6, 5, 4, 2; the saved file then goes first and pushes 2 out.
    const QStringList expected = {saved, files.at(3), files.at(9), files.at(8), files.at(7), files.at(6),
                                  files.at(5), files.at(4)};
    QCOMPARE(menu_files(w), expected);
    QCOMPARE(w->recent_files(), expected);

    // Chosen from the menu: opened, and first.
    QAction *entry = menu_entry(w, files.at(6));
    QVERIFY(entry);
    entry->trigger();
    // File 6 was written with HDOP 7.
    QTRY_COMPARE(baseline_hdop(w), QByteArray(1, '\7'));
    QCOMPARE(menu_files(w).value(0), files.at(6));

    // A file gone: said, taken off the list, nothing loaded.
    QVERIFY(QFile::remove(files.at(8)));
    BoxSeen gone;
    rig.script.add(press_box(&gone));
    menu_entry(w, files.at(8))->trigger();
    QVERIFY(rig.script.done());
    QCOMPARE(gone.title, QStringLiteral("Ошибка"));
    QVERIFY2(gone.text.contains(QDir::toNativeSeparators(files.at(8))), qPrintable(gone.text));
    QVERIFY(!menu_files(w).contains(files.at(8)));
    // Eight less the missing one: the file pushed out earlier does not come back to fill the
    // place.
    QCOMPARE(menu_files(w).size(), 7);
    QCOMPARE(baseline_hdop(w), QByteArray(1, '\7'));

    // The next run offers the same.
    const QStringList left = menu_files(w);
    QVERIFY(w->close());
    // Built while the rig's window still exists, though closed, and must come up with the same
    // list without opening a file.
    MainWindow again;
    QCOMPARE(menu_files(&again), left);
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

void TestWorkCare::window_remembered_data()
{
    // State tabs are named by their Russian source text, which is translated before comparing;
    // settings tabs go by object name, which does not depend on the language.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("state_tab");
    QTest::addColumn<QString>("settings_tab");
    QTest::addColumn<bool>("off_screen");
    QTest::newRow("English, navigation, track") << 1 << "Навигация" << "Track" << false;
    QTest::newRow("Russian, network, security") << 0 << "Сеть" << "Security" << false;
    QTest::newRow("left off every screen") << 0 << "Система" << "Track" << true;
    // Tabs the device type brings, remembered whatever the language.
    QTest::newRow("English, CAN values, CAN") << 1 << "CAN числовые" << "CanSettings" << false;
}

void TestWorkCare::window_remembered()
{
    QFETCH(int, language);
    QFETCH(QString, state_tab);
    QFETCH(QString, settings_tab);
    QFETCH(bool, off_screen);
    Rig rig({36});
    MainWindow *w = rig.window.get();
    rig.set_language(language);
    QTabWidget *state = rig.state_tabs();
    for (int i = 0; i < state->count(); ++i)
        if (state->tabText(i) == QCoreApplication::translate("MainWindow", qUtf8Printable(state_tab)))
            state->setCurrentIndex(i);
    // Confirms that the loop found the tab; with no match the selection would have stayed where it
    // was.
    QCOMPARE(state->tabText(state->currentIndex()), QCoreApplication::translate("MainWindow", qUtf8Printable(state_tab)));
    auto *settings = rig.find<QTabWidget>("sysSettingsTabs");
    settings->setCurrentWidget(w->findChild<QWidget *>(settings_tab));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // At least the minimum hint and 700 by 500, but no larger than the screen: a hint of 640 by
    // 520 gives 700 by 520 where there is room.
    w->resize(w->minimumSizeHint().expandedTo(QSize(700, 500)).boundedTo(screen.size()));
    w->move(off_screen ? screen.bottomRight() + QPoint(5000, 5000) : screen.topLeft() + QPoint(17, 23));
    const QRect left = w->geometry();
    QVERIFY(w->close());
    // Destroys the first window, so the second can take nothing from it. The pointer w is invalid
    // from here on.
    rig.window.reset();

    MainWindow again;
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    if (off_screen) {
        // A window left off every screen need not return to an exact place, only to one where part
        // of it shows on the primary screen.
        QVERIFY(screen.intersects(again.frameGeometry()));
    } else {
        QCOMPARE(again.geometry(), left);
    }
    auto *combo = again.findChild<QComboBox *>(QStringLiteral("LanguageCombo"));
    QCOMPARE(combo->currentData().toInt(), language);
    // The window and its pages in that language, as after the user's switch.
    const QString connect = again.findChild<QCommandLinkButton *>(QStringLiteral("ConnectToDevice"))->text();
    QCOMPARE(connect, QCoreApplication::translate("MainWindow", "Соединиться"));
    // The comparison above would also pass if no translation were loaded, since translate() then
    // returns its source text. This one ties the button's text to the language of the row.
    QCOMPARE(connect == QStringLiteral("Соединиться"), language == 0);
    QTabWidget *state2 = again.findChild<QTabWidget *>(QStringLiteral("sysStateTabs"));
    QCOMPARE(state2->tabText(state2->currentIndex()),
             QCoreApplication::translate("MainWindow", qUtf8Printable(state_tab)));
    // For the same reason, an English tab title must differ from its Russian source.
    if (language == 1)
        QVERIFY(state2->tabText(state2->currentIndex()) != state_tab);
    QTabWidget *settings2 = again.findChild<QTabWidget *>(QStringLiteral("sysSettingsTabs"));
    QCOMPARE(settings2->currentWidget()->objectName(), settings_tab);
}

QTEST_MAIN(TestWorkCare)
#include "tst_work_care.moc"
