// What changed, in the real window offscreen: fields marked by edits and
// unmarked by changing them back, by a download, an upload or a file load;
// the list of changes; and the comparison with a settings file.
#include "window_rig.h"

#include "check_edit_widget.h"
#include "settings_blob.h"
#include "settings_changes.h"
#include "settings_file.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>

// Drives the main window with scripted answers to its dialogs and checks which settings it reports
// as changed. Most tests put known values into the settings image, save them to a file and load
// that file, so that the window gets a baseline; then they change the image by click, key or
// direct write. A mark or a listed row stands for a difference between image and baseline, so it
// can go when either side moves. Each test builds its own rig, while the temporary directory is
// shared. Pages can be rebuilt on a load or reconnection, so widgets are looked up again
// afterwards.
class TestSettingChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void marks_follow_edits_data();
    void marks_follow_edits();
    void changes_listed_with_values();
    void marks_follow_any_writer();
    void marks_survive_a_reconnection();
    void compared_with_a_file();
    void files_that_cannot_be_compared_data();
    void files_that_cannot_be_compared();

private:
    // Shared by the tests and removed with the object. Tests use different file names in it; the
    // rows of marks_follow_edits write known.psf anew each time.
    QTemporaryDir dir;
};

namespace {

check_edit_widget *number(MainWindow *w, const QString &label)
{
    // Its page filled, shown or not.
    w->build_all_pages();
    // Takes the first editor whose label matches exactly. The pointer holds only until the pages
    // are rebuilt, so look it up again after a load or a reconnection that may replace them.
    for (check_edit_widget *c : w->findChildren<check_edit_widget *>())
        if (c->label_text() == label)
            return c;
    return nullptr;
}

QTabWidget *settings_tabs(MainWindow *w)
{
    return w->findChild<QTabWidget *>(QStringLiteral("sysSettingsTabs"));
}

bool tab_marked(MainWindow *w, const char *page)
{
    QTabWidget *tabs = settings_tabs(w);
    // A tab counts as marked when it has an icon at all; which icon it is does not matter here.
    return !tabs->tabIcon(tabs->indexOf(w->findChild<QWidget *>(QLatin1String(page)))).isNull();
}

// These must equal the window's Russian label texts to the character, colon included or absent,
// because both number() and change_named() compare whole strings.
const QString kFilterStops = QStringLiteral("Фильтровать трек при остановках");
const QString kHdop = QStringLiteral("Фильтровать трек по HDOP:");

// Known values in the image: the stops filter off, HDOP 5, and saved to a file.
QString known_file(MainWindow *w, const QString &path)
{
    DeviceData &data = w->device_data();
    // The values are raw record bytes: one byte for 3102 and 3104, and for 3251 four digits plus
    // the literal's closing zero, hence length 5.
    data.set_setting(3102, 0, QByteArray(1, '\0'));
    data.set_setting(3104, 0, QByteArray(1, '\5'));
    data.set_setting(3251, 0, QByteArray("4321", 5));
    // An empty path tells the caller that the save failed.
    if (!save_settings_file(path, data.build_settings_blob()))
        return QString();
    return path;
}

// `unsaved`: the pages hold changes, which the window offers to save first.
void load(Rig &rig, const QString &path, bool unsaved = false)
{
    // Answers are queued in the order the dialogs come up: the question about unsaved changes
    // first, then the file choice. With `unsaved` wrong, the script would be out of step with the
    // window.
    if (unsaved)
        rig.script.add(answer_unsaved(QMessageBox::Discard));
    rig.script.add(choose_file(path));
    QMetaObject::invokeMethod(rig.window.get(), "on_SettingsFromFile_clicked");
    // Everything queued must have been used by the time the slot returns. A failed check in this
    // helper leaves only the helper, and the calling test runs on.
    QVERIFY(rig.script.done());
    QTRY_VERIFY(rig.window->settings_baseline() != nullptr);
    // The 5 is the HDOP that known_file() writes, so this helper suits only files made from those
    // values. Both checks poll, as the baseline may be set after the slot has returned.
    QTRY_VERIFY(rig.window->settings_baseline()->value({3104, 0}) == QByteArray(1, '\5'));
    // The pages of another type go, as they do before a user can reach anything.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The HDOP field typed as a user would.
void type_hdop(MainWindow *w, const QString &value)
{
    QSpinBox *spin = number(w, kHdop)->spin_box();
    // Selecting first makes the typed digits replace the old ones; otherwise a 7 typed into a
    // field holding 5 would be added to it, as 57 or 75.
    spin->selectAll();
    QTest::keyClicks(spin, value);
}

QTreeWidgetItem *change_named(QTreeWidget *list, const QString &label)
{
    // The list has two levels, groups and the changes under them. Only the changes are compared,
    // so a group heading with the same text is not returned.
    for (int g = 0; g < list->topLevelItemCount(); ++g)
        for (int i = 0; i < list->topLevelItem(g)->childCount(); ++i)
            if (list->topLevelItem(g)->child(i)->text(0) == label)
                return list->topLevelItem(g)->child(i);
    return nullptr;
}

} // namespace

void TestSettingChanges::initTestCase()
{
    // Qt Test runs this slot before the others and skips them all if it fails, so no test works
    // without a directory.
    QVERIFY(dir.isValid());
}

void TestSettingChanges::marks_follow_edits_data()
{
    // Each row repeats the same edit and then removes its mark in a different way, named by this
    // column.
    QTest::addColumn<QString>("clear");
    QTest::newRow("changed back") << "back";
    QTest::newRow("file loaded") << "load";
    QTest::newRow("settings downloaded") << "download";
    QTest::newRow("settings uploaded") << "upload";
}

void TestSettingChanges::marks_follow_edits()
{
    QFETCH(QString, clear);
    Rig rig({36});
    MainWindow *w = rig.window.get();
    const QString psf = known_file(w, dir.filePath(QStringLiteral("known.psf")));
    QVERIFY(!psf.isEmpty());
    // Only these two rows need a tracker. It is connected before the file is loaded, so the file's
    // values are the ones on the pages when the edit is made.
    if (clear == QLatin1String("download") || clear == QLatin1String("upload"))
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    rig.find<QCommandLinkButton>("SystemSettings")->click();
    // The file's values were written into the pages to make it.
    load(rig, psf, true);
    check_edit_widget *stops = number(w, kFilterStops);
    QVERIFY(stops);
    // Image and baseline both come from the file here, so nothing may be marked before the click.
    QVERIFY(!stops->label()->font().bold());
    QVERIFY(!tab_marked(w, "Track"));

    // The page has to be the current one for the click to land on a visible check box.
    settings_tabs(w)->setCurrentWidget(w->findChild<QWidget *>(QStringLiteral("Track")));
    QTest::mouseClick(stops->check_box(), Qt::LeftButton);
    // The label is polled because the mark may follow the click later. The tab is then checked at
    // once, so both marks are expected to appear in the same update.
    QTRY_VERIFY(stops->label()->font().bold());
    QVERIFY(tab_marked(w, "Track"));
    // The mark must stay local: neither another tab nor the neighbouring field on the same tab may
    // get one.
    QVERIFY(!tab_marked(w, "Security"));
    QVERIFY(!number(w, kHdop)->label()->font().bold());

    if (clear == QLatin1String("back")) {
        // The second click returns the value from 1 to the file's 0, so the image moves back to
        // the baseline.
        QTest::mouseClick(stops->check_box(), Qt::LeftButton);
    } else if (clear == QLatin1String("load")) {
        // The edit just made is unsaved, so the question comes up again before the file dialog.
        load(rig, psf, true);
        // Without a device the file's type is told again and its pages built anew.
        stops = number(w, kFilterStops);
        QVERIFY(stops);
    } else if (clear == QLatin1String("download")) {
        // Queued before the download starts, since the edited pages make the window ask before
        // their values are replaced.
        rig.script.add(answer_unsaved(QMessageBox::Discard));
        QVERIFY(rig.download_settings());
    } else {
        // A second setting is changed from 4321 to 1234 before the upload. The filter stays
        // switched on here, so its mark can go only because the baseline catches up with what was
        // sent.
        QVERIFY(w->device_data().set_setting(3251, 0, QByteArray("1234", 5)));
        rig.find<QCommandLinkButton>("UploadSettings")->click();
        // Waits until the simulated tracker itself has counted one applied upload, rather than
        // trusting the window's own report.
        QVERIFY(QTest::qWaitFor([&] { return rig.host.tracker(0)->stats().settings_applied == 1; }, kWait));
    }
    QTRY_VERIFY(!stops->label()->font().bold());
    QTRY_VERIFY(!tab_marked(w, "Track"));
    // Any dialog the script had no answer for is collected here and named in the failure message.
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

// Edits not sent yet stay the user's work across a reconnection: their marks
// and the list of changes are there again once the device is back.
void TestSettingChanges::marks_survive_a_reconnection()
{
    Rig rig({36});
    MainWindow *w = rig.window.get();
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    QVERIFY(rig.download_settings());
    QTRY_VERIFY(w->settings_baseline() != nullptr);
    settings_tabs(w)->setCurrentWidget(w->findChild<QWidget *>(QStringLiteral("Track")));
    // The value comes from the simulated tracker, so it is remembered instead of assumed; the
    // later checks expect its opposite.
    const bool was_on = number(w, kFilterStops)->check_box()->isChecked();
    QTest::mouseClick(number(w, kFilterStops)->check_box(), Qt::LeftButton);
    QTRY_VERIFY(number(w, kFilterStops)->label()->font().bold());

    // Not saved to a file when asked: the edits stay in the pages.
    rig.script.add(answer_unsaved(QMessageBox::Discard));
    rig.disconnect_device();
    // Shows that the disconnection did ask about the unsaved edits, using up the queued answer.
    QVERIFY(rig.script.done());
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    // The pages were built anew for the device type: the new widgets are marked.
    QCOMPARE(number(w, kFilterStops)->check_box()->isChecked(), !was_on);
    QTRY_VERIFY(number(w, kFilterStops)->label()->font().bold());
    QVERIFY(tab_marked(w, "Track"));
    rig.find<QPushButton>("Changes")->click();
    auto *dialog = w->findChild<ChangesDialog *>();
    QVERIFY(dialog);
    QTreeWidgetItem *stops = change_named(dialog->list(), kFilterStops);
    QVERIFY(stops);
    // Column 2 holds the edited value: if the filter was on, the click turned it off, and the row
    // must read "выкл".
    QCOMPARE(stops->text(2), was_on ? QStringLiteral("выкл") : QStringLiteral("вкл"));
    dialog->close();
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

void TestSettingChanges::changes_listed_with_values()
{
    Rig rig({36});
    MainWindow *w = rig.window.get();
    rig.find<QCommandLinkButton>("SystemSettings")->click();
    load(rig, known_file(w, dir.filePath(QStringLiteral("list.psf"))), true);
    settings_tabs(w)->setCurrentWidget(w->findChild<QWidget *>(QStringLiteral("Track")));
    QTest::mouseClick(number(w, kFilterStops)->check_box(), Qt::LeftButton);
    type_hdop(w, QStringLiteral("7"));
    // A field no page shows: listed by record, sub-id and field.
    QVERIFY(w->device_data().set_setting(3372, 0, QByteArray(w->device_data().setting(3372, 0).size(), '\x2a')));

    rig.find<QPushButton>("Changes")->click();
    auto *dialog = w->findChild<ChangesDialog *>();
    QVERIFY(dialog);
    QTreeWidget *list = dialog->list();
    QTreeWidgetItem *stops = change_named(list, kFilterStops);
    QVERIFY(stops);
    // Column 1 is the baseline value and column 2 the current one, shown as words: the file's byte
    // 0 reads "выкл".
    QCOMPARE(stops->text(1), QStringLiteral("выкл"));
    QCOMPARE(stops->text(2), QStringLiteral("вкл"));
    // Changes are grouped under the title of their tab. Only the start of the heading is compared,
    // so it may carry more text after the title.
    QVERIFY(stops->parent()->text(0).startsWith(settings_tabs(w)->tabText(
        settings_tabs(w)->indexOf(w->findChild<QWidget *>(QStringLiteral("Track"))))));
    QTreeWidgetItem *hdop = change_named(list, kHdop);
    QVERIFY(hdop);
    QCOMPARE(hdop->text(1), QStringLiteral("5"));
    QCOMPARE(hdop->text(2), QStringLiteral("7"));
    // Checked only if this device type's image has record 3372; otherwise there is no such row to
    // look for.
    if (w->device_data().find_setting(3372, 0).found()) {
        bool unshown = false;
        for (int g = 0; g < list->topLevelItemCount(); ++g)
            for (int i = 0; i < list->topLevelItem(g)->childCount(); ++i)
                unshown = unshown || list->topLevelItem(g)->child(i)->text(0).startsWith(QStringLiteral("3372 / 0 / "));
        QVERIFY(unshown);
    }
    // Nothing else changed.
    int rows = 0;
    for (int g = 0; g < list->topLevelItemCount(); ++g)
        rows += list->topLevelItem(g)->childCount();
    // At most the filter, the HDOP and one row for 3372, even though every byte of that record was
    // set to the same value.
    QVERIFY2(rows <= 3, qPrintable(QString::number(rows)));
    dialog->close();
}

// Not only keys and clicks on the pages change settings: whatever writes the
// image, the marks follow it.
void TestSettingChanges::marks_follow_any_writer()
{
    Rig rig({36});
    MainWindow *w = rig.window.get();
    rig.find<QCommandLinkButton>("SystemSettings")->click();
    load(rig, known_file(w, dir.filePath(QStringLiteral("writer.psf"))), true);
    check_edit_widget *hdop = number(w, kHdop);
    QVERIFY(hdop);
    QVERIFY(!hdop->label()->font().bold());
    // Written straight to the image, past the widget: 9 against the baseline's 5 must mark the
    // field, and writing 5 again below must unmark it.
    QVERIFY(w->device_data().set_setting(3104, 0, QByteArray(1, '\x09')));
    QTRY_VERIFY(hdop->label()->font().bold());
    QVERIFY(tab_marked(w, "Track"));
    QVERIFY(w->device_data().set_setting(3104, 0, QByteArray(1, '\x05')));
    QTRY_VERIFY(!hdop->label()->font().bold());
    QVERIFY(!tab_marked(w, "Track"));
}

void TestSettingChanges::compared_with_a_file()
{
    Rig rig({36});
    MainWindow *w = rig.window.get();
    const QString psf = known_file(w, dir.filePath(QStringLiteral("base.psf")));
    // The same settings but for three fields, written by another configurator.
    DeviceData other;
    // The type is applied before the records are read, and none may be rejected, so that the copy
    // differs from the window only in the three fields set next.
    other.apply_device_type(36);
    QFile base(psf);
    QVERIFY(base.open(QIODevice::ReadOnly));
    QVERIFY(read_settings_records(base, other).rejected == 0);
    // An octal escape: '\11' is nine, which the list must show as 9 against the window's 5.
    other.set_setting(3104, 0, QByteArray(1, '\11'));
    other.set_setting(3102, 0, QByteArray(1, '\1'));
    other.set_setting(3251, 0, QByteArray("8765", 5));
    const QString differing = dir.filePath(QStringLiteral("differing.psf"));
    QVERIFY(save_settings_file(differing, other.build_settings_blob()));

    w->show_changes();
    auto *dialog = w->findChild<ChangesDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->compare_with_file(differing));
    QTreeWidget *list = dialog->list();
    // In a file comparison column 1 is the file's value and column 2 the window's, so the header
    // is renamed to say so.
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("В файле"));
    QTreeWidgetItem *hdop = change_named(list, kHdop);
    QVERIFY(hdop);
    QCOMPARE(hdop->text(1), QStringLiteral("9"));
    QCOMPARE(hdop->text(2), QStringLiteral("5"));
    QTreeWidgetItem *stops = change_named(list, kFilterStops);
    QVERIFY(stops);
    QCOMPARE(stops->text(1), QStringLiteral("вкл"));
    QCOMPARE(stops->text(2), QStringLiteral("выкл"));
    // The device PIN differs, and is not shown.
    QTreeWidgetItem *pin = change_named(list, QStringLiteral("Пин-код доступа к устройству:"));
    // The row must be there although its values are hidden: the user learns that the PIN differs,
    // but sees neither 8765 nor 4321.
    QVERIFY(pin);
    QVERIFY(!pin->text(1).contains(QStringLiteral("8765")));
    QVERIFY(!pin->text(2).contains(QStringLiteral("4321")));
    int rows = 0;
    for (int g = 0; g < list->topLevelItemCount(); ++g)
        rows += list->topLevelItem(g)->childCount();
    // Exactly the three fields changed above, which also shows that saving and reading back
    // altered nothing else.
    QCOMPARE(rows, 3);
    dialog->close();
}

void TestSettingChanges::files_that_cannot_be_compared_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // The three kinds of damage share one message; a sound file of another type and a file that
    // cannot be opened each have their own.
    QTest::newRow("cut short") << "short" << "Файл повреждён или не является файлом настроек.";
    QTest::newRow("not signed") << "signature" << "Файл повреждён или не является файлом настроек.";
    QTest::newRow("too short for a header") << "tiny" << "Файл повреждён или не является файлом настроек.";
    QTest::newRow("another device type") << "type" << "Файл настроек записан для другого типа устройства: сравнение невозможно.";
    QTest::newRow("missing") << "missing" << "Не удается открыть файл";
}

void TestSettingChanges::files_that_cannot_be_compared()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    Rig rig({36});
    MainWindow *w = rig.window.get();
    QByteArray blob = w->device_data().build_settings_blob();
    if (kind == QLatin1String("short")) {
        // Drops the last three bytes, so the file ends too early while its beginning stays intact.
        blob.chop(3);
    } else if (kind == QLatin1String("signature")) {
        // Flips the lowest bit of the last byte and keeps the length, so only a check of the
        // content can notice it.
        blob[blob.size() - 1] = char(blob.at(blob.size() - 1) ^ 1);
    } else if (kind == QLatin1String("tiny")) {
        blob = blob.left(10);
    } else if (kind == QLatin1String("type")) {
        DeviceData other;
        // A complete, undamaged blob for type 38 against the window's 36, so the refusal is due to
        // the type alone.
        other.apply_device_type(38);
        blob = other.build_settings_blob();
    }
    const QString path = dir.filePath(kind + QStringLiteral(".psf"));
    // For "missing" nothing is written, so the path names a file that does not exist.
    if (kind != QLatin1String("missing")) {
        // The file object ends with this block, which flushes and closes the file before the
        // dialog reads it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(blob);
    }
    w->show_changes();
    auto *dialog = w->findChild<ChangesDialog *>();
    QVERIFY(dialog);
    BoxSeen seen;
    // The answer is queued first, because the error box opens inside compare_with_file(), and
    // `seen` is read only after that call returns.
    rig.script.add(press_box(&seen));
    QVERIFY(!dialog->compare_with_file(path));
    QCOMPARE(seen.title, QStringLiteral("Ошибка"));
    QCOMPARE(seen.text, message);
    // A refused file must leave the list of changes open, so that the user can choose another.
    QVERIFY(dialog->isVisible());
    dialog->close();
}

QTEST_MAIN(TestSettingChanges)
#include "tst_setting_changes.moc"
