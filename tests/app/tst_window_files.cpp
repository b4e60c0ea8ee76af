// Files and keys in the real window offscreen: every save says where it
// saved, each kind of file dialog starts where the user last chose a file of
// that kind (the documents folder before, and again after a restart), and the
// usual keys open, save, read and find, as the menus show them.
#include "window_rig.h"

#include "journal.h"
#include "journal_view.h"
#include "settings_file.h"
#include "settings_search.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

// Drives a MainWindow held by a Rig, set up for one simulated tracker of type 36, through its file
// dialogs, menu keys and log folder. Dialogs are answered by steps queued in rig.script, so a step
// has to be added before the click or key that opens its dialog, and script.done() tells that the
// queue is used up. The tests share one temporary home, made in initTestCase, and file names built
// from the row's tag keep the rows apart. Checks of the outcome mostly wait with QTRY macros,
// because dialogs and saves finish in the event loop.
class TestWindowFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void save_says_where_data();
    void save_says_where();
    void folder_per_kind_data();
    void folder_per_kind();
    void keys_in_the_menus_data();
    void keys_in_the_menus();
    void read_key_needs_a_device();
    void log_folder_opens();

private:
    // Serves as HOME for the whole run; QTemporaryDir deletes it with everything saved below it
    // when the test object goes.
    QTemporaryDir home_;
    // Where a dialog has to start while no folder is remembered for its kind; set once in
    // initTestCase.
    QString documents_;
};

namespace {

// A settings file to open, written apart from the window.
bool write_settings(const QString &path)
{
    DeviceData data;
    data.apply_device_type(36);
    // The length 5 takes in the literal's closing zero: four digits and a terminator.
    data.set_setting(3251, 0, QByteArray("4321", 5));
    return save_settings_file(path, data.build_settings_blob());
}

// Puts one job in the journal at its default path, so that an export has a row to write. A QVERIFY
// that fails here leaves only this helper: the test is marked failed, but its caller goes on.
void write_journal()
{
    Journal journal;
    QString error;
    QVERIFY2(journal.open(Journal::default_path(), &error), qPrintable(error));
    QVERIFY(journal.add_job(QStringLiteral("backup"), QStringLiteral("/srv/backups"), {QStringLiteral("869312000000001")},
                            &error) > 0);
}

// Opens the dialog of a kind of file as a user does.
void open_dialog(Rig &rig, const QString &kind)
{
    // Slots are invoked by name, which works whatever their access. The call runs directly in this
    // thread, so the steps for the dialog must already be in the script.
    MainWindow *w = rig.window.get();
    if (kind == QLatin1String("settings, open"))
        QMetaObject::invokeMethod(w, "on_SettingsFromFile_clicked");
    else if (kind == QLatin1String("settings, save"))
        QMetaObject::invokeMethod(w, "on_SettingsToFile_clicked");
    else if (kind == QLatin1String("log"))
        QMetaObject::invokeMethod(w, "on_SaveLOG_clicked");
    else if (kind == QLatin1String("firmware"))
        QMetaObject::invokeMethod(w, "on_UpdateFirmware_clicked");
    else if (kind == QLatin1String("CSV export")) {
        // The journal itself is window-modal: no step of the script is for it.
        if (!rig.script.ignored.contains(QStringLiteral("journal_view")))
            rig.script.ignored << QStringLiteral("journal_view");
        w->findChild<QAction *>(QStringLiteral("JournalAction"))->trigger();
        // Looked up by object name, so a view left over from an earlier call must not exist any
        // more; the flush after close() sees to that.
        auto *view = w->findChild<JournalView *>(QStringLiteral("journal_view"));
        QVERIFY(view);
        view->findChild<QPushButton *>(QStringLiteral("journal_export"))->click();
        view->close();
        // Deferred deletes otherwise wait for the event loop. folder_per_kind opens the journal
        // several times in one row, and a closed view still awaiting deletion could be found by
        // name in place of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } else
        QFAIL(qPrintable(kind));
}

// A step that notes where a file dialog starts, then takes `file` (or
// cancels when it is empty).
ModalScript::Step note_folder(QString *folder, const QString &file)
{
    // The step runs later, when the dialog appears: `file` is copied into it, but `folder` is only
    // a pointer, so the caller's string has to live until the script is done.
    return [folder, file](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        QVERIFY(d);
        *folder = QDir(d->directory().absolutePath()).canonicalPath();
        if (file.isEmpty()) {
            // Queued, so the step returns before the dialog starts to close.
            QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
            return;
        }
        // The file is selected before accept is queued, so the dialog already holds the choice
        // when it closes.
        select_file(d, file);
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    };
}

QString canonical(const QString &path)
{
    // Resolves symbolic links, so two spellings of one folder compare equal. The result is empty
    // for a folder that does not exist, hence folders are created or checked before they are
    // compared.
    return QDir(path).canonicalPath();
}

} // namespace

void TestWindowFiles::initTestCase()
{
    qInstallMessageHandler(collect_log);
    QVERIFY(home_.isValid());
    // A user's home of the test's own, with its documents folder.
    qputenv("HOME", QFile::encodeName(home_.path()));
    documents_ = home_.filePath(QStringLiteral("Documents"));
    QVERIFY(QDir().mkpath(documents_));
    // Confirms that Qt resolves the documents folder inside the new home. If this fails, QtTest
    // runs none of the tests, so none of them works on the real documents folder.
    QCOMPARE(canonical(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)), canonical(documents_));
}

void TestWindowFiles::save_says_where_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("said");
    QTest::newRow("settings file") << "settings, save" << 0 << "Настройки сохранены в файл %1";
    QTest::newRow("settings file, en") << "settings, save" << 1 << "Settings saved to %1";
    QTest::newRow("log") << "log" << 0 << "Журнал сохранён в файл %1";
    QTest::newRow("journal CSV") << "CSV export" << 0 << "Журнал заданий сохранён в файл %1";
    QTest::newRow("journal CSV, en") << "CSV export" << 1 << "Job journal saved to %1";
}

void TestWindowFiles::save_says_where()
{
    QFETCH(QString, kind);
    QFETCH(int, language);
    QFETCH(QString, said);
    Rig rig({36});
    rig.set_language(language);
    if (kind == QLatin1String("CSV export"))
        write_journal();
    // One file per row, so the wait for its existence cannot be met by another row's save. The
    // comma of a tag is replaced: "journal CSV, en" gives "saved/journal CSV_ en Сохранено.out".
    // The space and the Cyrillic letters put such a path through the save and the status text too.
    const QString file = home_.filePath(QStringLiteral("saved/%1 Сохранено.out").arg(QTest::currentDataTag()).replace(',', '_'));
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QString folder;
    rig.script.add(note_folder(&folder, file));
    open_dialog(rig, kind);
    QTRY_VERIFY(rig.script.done());
    QTRY_VERIFY(QFileInfo::exists(file));
    QTRY_COMPARE(rig.status(), said.arg(QDir::toNativeSeparators(file)));
    // In the language switched to, still naming the file.
    rig.set_language(1 - language);
    // 1 - language swaps 0 and 1. The exact wording is not compared here: the text must keep the
    // path and differ from the one shown before the switch.
    QVERIFY2(rig.status().contains(QDir::toNativeSeparators(file)), qPrintable(rig.status()));
    QVERIFY(rig.status() != said.arg(QDir::toNativeSeparators(file)));
}

void TestWindowFiles::folder_per_kind_data()
{
    // `other` has to be a kind whose dialog still starts in the documents folder after `kind` has
    // chosen elsewhere. No row pairs opening settings with saving them, so nothing is checked here
    // about those two sharing a folder.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("other");  // a kind of its own folder
    QTest::newRow("settings, open") << "settings, open" << "log";
    QTest::newRow("settings, save") << "settings, save" << "CSV export";
    QTest::newRow("log") << "log" << "settings, save";
    QTest::newRow("firmware") << "firmware" << "log";
    QTest::newRow("CSV export") << "CSV export" << "settings, open";
}

// Opens four dialogs in turn: the first takes a file in a new folder, the second must start in
// that folder, the third is of another kind and must still start in the documents, and the fourth
// follows a restart of the window. The last three are cancelled, so a cancelled dialog must leave
// the remembered folder as it was.
void TestWindowFiles::folder_per_kind()
{
    QFETCH(QString, kind);
    QFETCH(QString, other);
    Rig rig({36});
    if (kind == QLatin1String("firmware") || other == QLatin1String("firmware"))
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    if (kind == QLatin1String("CSV export") || other == QLatin1String("CSV export"))
        write_journal();
    const QString chosen_dir = home_.filePath(QStringLiteral("chosen/%1 Папка").arg(QTest::currentDataTag()).replace(',', '_'));
    QVERIFY(QDir().mkpath(chosen_dir));
    const QString file = QDir(chosen_dir).filePath(kind == QLatin1String("settings, open") ? "open.psf" : "chosen.out");
    // The chosen file is really opened in this row, so it needs valid settings in it.
    if (kind == QLatin1String("settings, open"))
        QVERIFY(write_settings(file));
    // A firmware file chosen goes on to its question: answered no.
    const auto refuse_firmware = [&] {
        // Has to be added right after the step that chooses the file, as the question follows the
        // dialog. The later dialogs are cancelled and lead to no question, so this is called once.
        if (kind == QLatin1String("firmware"))
            rig.script.add([](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                QVERIFY(box);
                QTimer::singleShot(0, box->button(QMessageBox::No), &QAbstractButton::click);
            });
    };

    QString first, again, elsewhere, after_restart;
    rig.script.add(note_folder(&first, kind == QLatin1String("firmware") ? file : file));
    refuse_firmware();
    // Creates an empty file and closes it again at the end of the statement; the dialog needs an
    // existing file to open.
    if (kind == QLatin1String("firmware"))
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
    open_dialog(rig, kind);
    QTRY_VERIFY(rig.script.done());
    QCOMPARE(first, canonical(documents_));

    rig.script.add(note_folder(&again, QString()));
    open_dialog(rig, kind);
    QTRY_VERIFY(rig.script.done());
    QCOMPARE(again, canonical(chosen_dir));

    rig.script.add(note_folder(&elsewhere, QString()));
    open_dialog(rig, other);
    QTRY_VERIFY(rig.script.done());
    QCOMPARE(elsewhere, canonical(documents_));

    // The next run of the window starts there too.
    if (kind == QLatin1String("firmware"))
        rig.disconnect_device();
    // The old window is destroyed first, on its own. With reset(new MainWindow) alone the new
    // window would be built while the old one still lived, and it could miss whatever the old one
    // stores on its way out.
    rig.window.reset();
    rig.window.reset(new MainWindow);
    rig.window->show();
    QCoreApplication::sendPostedEvents();
    if (kind == QLatin1String("firmware"))
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    rig.script.add(note_folder(&after_restart, QString()));
    open_dialog(rig, kind);
    QTRY_VERIFY(rig.script.done());
    QCOMPARE(after_restart, canonical(chosen_dir));
    // No window came up during the four openings that the script had no step for.
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

void TestWindowFiles::keys_in_the_menus_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("device");
    // Standard keys are named by role, so the expected sequence follows the platform, such as
    // Ctrl+O for Open on Linux; F5 is fixed.
    QTest::newRow("open a settings file") << "OpenSettingsAction" << QKeySequence(QKeySequence::Open) << false;
    QTest::newRow("save a settings file") << "SaveSettingsAction" << QKeySequence(QKeySequence::Save) << false;
    QTest::newRow("read the settings") << "ReadSettingsAction" << QKeySequence(Qt::Key_F5) << true;
    QTest::newRow("find a setting") << "FindSettingAction" << QKeySequence(QKeySequence::Find) << false;
}

void TestWindowFiles::keys_in_the_menus()
{
    QFETCH(QString, action);
    QFETCH(QKeySequence, keys);
    QFETCH(bool, device);
    Rig rig({36});
    MainWindow *w = rig.window.get();
    if (device)
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    // Shown in a menu of the menu bar, with its key.
    auto *a = w->findChild<QAction *>(action);
    QVERIFY(a);
    QCOMPARE(a->shortcut(), keys);
    // A platform may have no binding for a standard key. An action without a shortcut would then
    // pass the comparison above, so an empty sequence is ruled out.
    QVERIFY(!keys.isEmpty());
    bool in_menu = false;
    // Looks at the entries directly in each top menu; an action inside a submenu would not count.
    for (QAction *top : w->menuBar()->actions())
        if (top->menu() && top->menu()->actions().contains(a))
            in_menu = true;
    QVERIFY(in_menu);
    QVERIFY(a->isEnabled());

    // Pressed on the state page, as a user would.
    rig.find<QCommandLinkButton>("SystemState")->click();
    w->activateWindow();
    // Qt matches window shortcuts only in the active window, so a key sent earlier could be lost.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QString dialog_title;
    const auto note_dialog = [&](QWidget *d) {
        dialog_title = d->windowTitle();
        ModalScript::close_later(d);
    };
    // Set up before the key is pressed, so that no update is missed.
    QSignalSpy views(w, &MainWindow::update_set_views);
    // Only opening and saving bring up a dialog. A step added for the other two would wait unused
    // in the script.
    if (action != QLatin1String("ReadSettingsAction") && action != QLatin1String("FindSettingAction"))
        rig.script.add(note_dialog);
    QTest::keySequence(w, keys);
    if (action == QLatin1String("OpenSettingsAction")) {
        // The titles tell the two dialogs apart, so keys swapped between the actions would be
        // noticed.
        QTRY_COMPARE(dialog_title, QStringLiteral("Выберите файл настроек"));
    } else if (action == QLatin1String("SaveSettingsAction")) {
        QTRY_COMPARE(dialog_title, QStringLiteral("Укажите место сохранения"));
    } else if (action == QLatin1String("ReadSettingsAction")) {
        // Reading runs over the simulated connection, so its end is waited for; the first update
        // of the views marks it.
        QTRY_VERIFY_WITH_TIMEOUT(views.count() >= 1, kWait);
        QVERIFY(rig.find<QWidget>("sysSettingsPage")->isVisible());
    } else {
        QVERIFY(rig.find<QWidget>("sysSettingsPage")->isVisible());
        // Focus may be on the search widget itself or on a child of it, such as an input field.
        QVERIFY(w->settings_search()->isAncestorOf(QApplication::focusWidget())
                || w->settings_search() == QApplication::focusWidget());
    }
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

// Without a device F5 offers nothing and does nothing.
void TestWindowFiles::read_key_needs_a_device()
{
    Rig rig({36});
    MainWindow *w = rig.window.get();
    auto *read = w->findChild<QAction *>(QStringLiteral("ReadSettingsAction"));
    QVERIFY(!read->isEnabled());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QSignalSpy views(w, &MainWindow::update_set_views);
    QTest::keyClick(w, Qt::Key_F5);
    // A key is handled as it is pressed: nothing started by the time it returns.
    QCOMPARE(w->device_session().operation(), -1);
    QCOMPARE(views.count(), 0);
    QVERIFY(rig.script.unexpected.isEmpty());
    // Connected, it is offered; gone again, it is not.
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    QVERIFY(read->isEnabled());
    rig.disconnect_device();
    QVERIFY(!read->isEnabled());
}

namespace {
// Stands in for the desktop's file manager and notes each address it is asked to open.
// QDesktopServices calls a handler by slot name, which is why this has to be a QObject with a slot
// taking a QUrl.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};
} // namespace

// Help → the log folder: the folder of the user's log files, made when missing.
void TestWindowFiles::log_folder_opens()
{
    Rig rig({36});
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    auto *a = rig.window->findChild<QAction *>(QStringLiteral("LogFolderAction"));
    QVERIFY(a);
    auto *help = rig.window->findChild<QMenu *>(QStringLiteral("HelpMenu"));
    QVERIFY(help->actions().contains(a));
    a->trigger();
    // Qt holds a pointer to the local catcher, so the handler is removed once the action has run
    // and before the catcher goes.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 1);
    const QString folder = catcher.urls.first().toLocalFile();
    // Checked before the comparison, because canonical() gives an empty string for a missing
    // folder, and two missing folders would compare equal.
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(canonical(folder), canonical(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                                          + QStringLiteral("/logs")));
}

QTEST_MAIN(TestWindowFiles)
#include "tst_window_files.moc"
