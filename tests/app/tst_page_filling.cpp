// Pages filled when first shown, in the real window offscreen: a page never
// shown still has its tab's change dot, a page is filled once and shows the
// values of the moment, and showing every page writes nothing into the
// settings.
#include "window_rig.h"

#include "check_edit_widget.h"
#include "combo_widget.h"
#include "line_edit_widget.h"
#include "settings_document.h"
#include "settings_file.h"
#include "settings_search.h"
#include "translation_settings_widget.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTreeView>

namespace {

QTabWidget *settings_tabs(MainWindow *w)
{
    return w->findChild<QTabWidget *>(QStringLiteral("sysSettingsTabs"));
}

bool has_dot(MainWindow *w, QWidget *page)
{
    QTabWidget *tabs = settings_tabs(w);
    return !tabs->tabIcon(tabs->indexOf(page)).isNull();
}

// The setting-bound widget under `root` that shows the field.
QWidget *bound(QWidget *root, const SettingField &field)
{
    for (QWidget *w : SettingsIndex::setting_widgets(root)) {
        SettingField f;
        int width = 0;
        QString label, tooltip;
        if (SettingsIndex::describe(w, &f, &width, &label, &tooltip) && f.id() == field.id()
            && f.sub() == field.sub() && f.offset() == field.offset())
            return w;
    }
    return nullptr;
}

// The text that names the widget's setting, as the marks make it bold.
QWidget *name_of(QWidget *w)
{
    if (auto *l = qobject_cast<line_edit_widget *>(w))
        return l->label();
    if (auto *c = qobject_cast<combo_widget *>(w))
        return c->label();
    if (auto *c = qobject_cast<check_edit_widget *>(w))
        return c->label() ? static_cast<QWidget *>(c->label()) : static_cast<QWidget *>(c->check_box());
    return nullptr;
}

// The settings tabs with a dot, by title.
QStringList dotted(MainWindow *w)
{
    QStringList out;
    QTabWidget *tabs = settings_tabs(w);
    for (int i = 0; i < tabs->count(); ++i)
        if (!tabs->tabIcon(i).isNull())
            out << tabs->tabText(i);
    return out;
}

QList<QPointer<QWidget>> widgets_of(QWidget *page)
{
    QList<QPointer<QWidget>> out;
    for (QWidget *w : page->findChildren<QWidget *>())
        out << w;
    return out;
}

// Every tab of both tab widgets shown in turn, as a user looking through
// them, the rows that are built as they scroll into view scrolled through.
void show_every_tab(Rig &rig)
{
    rig.find<QCommandLinkButton>("SystemState")->click();
    QTabWidget *state = rig.state_tabs();
    for (int i = 0; i < state->count(); ++i) {
        state->setCurrentIndex(i);
        QCoreApplication::processEvents();
    }
    rig.find<QCommandLinkButton>("SystemSettings")->click();
    QTabWidget *settings = settings_tabs(rig.window.get());
    for (int i = 0; i < settings->count(); ++i) {
        settings->setCurrentIndex(i);
        QCoreApplication::processEvents();
        for (QTreeView *view : settings->widget(i)->findChildren<QTreeView *>()) {
            QScrollBar *bar = view->verticalScrollBar();
            for (int v = 0; v <= bar->maximum(); v += qMax(1, bar->pageStep()))
                bar->setValue(v);
        }
    }
    if (auto *grid = qobject_cast<TranslationSettingsWidget *>(rig.find<QScrollArea>("TranslationScrollArea")->widget()))
        grid->build_rows();
    rig.find<QCommandLinkButton>("SystemDiag")->click();
    QCoreApplication::processEvents();
}

// The window's own settings saved and loaded again: nothing differs yet.
bool load_own_settings(Rig &rig, const QString &path)
{
    MainWindow *w = rig.window.get();
    if (!save_settings_file(path, w->device_data().build_settings_blob()))
        return false;
    rig.script.add(choose_file(path));
    QMetaObject::invokeMethod(w, "on_SettingsFromFile_clicked");
    if (!rig.script.done() || !QTest::qWaitFor([&] { return w->settings_baseline() != nullptr; }, kWait))
        return false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return dotted(w).isEmpty();
}

} // namespace

class TestPageFilling : public QObject
{
    Q_OBJECT

private slots:
    void dot_on_a_page_never_shown_data();
    void dot_on_a_page_never_shown();
    void filled_once_with_the_values_of_the_moment();
    void showing_every_page_writes_nothing_data();
    void showing_every_page_writes_nothing();
    void rebuilt_in_view_data();
    void rebuilt_in_view();

private:
    QTemporaryDir dir_;
};

void TestPageFilling::dot_on_a_page_never_shown_data()
{
    QTest::addColumn<QString>("page");   // object name of the settings tab
    QTest::addColumn<bool>("named");     // its first field has a name to make bold once filled
    QTest::newRow("track") << "Track" << true;
    QTest::newRow("power saving") << "PowerSaving" << true;
    QTest::newRow("security") << "Security" << true;
    QTest::newRow("geozones (cells without names)") << "Geozones" << false;
    QTest::newRow("sensors") << "Sensors" << true;
    QTest::newRow("scenarios (rows built in view)") << "Scenaries" << false;
    QTest::newRow("transmission (rows built in view)") << "tab" << false;
    QTest::newRow("CAN") << "CanSettings" << true;
    QTest::newRow("radio tags") << "RadioTagSettings" << true;
}

// A setting changed on a page never shown: its tab has the dot from the
// settings themselves, and the page, once filled, has the field's name in bold.
void TestPageFilling::dot_on_a_page_never_shown()
{
    QFETCH(QString, page);
    QFETCH(bool, named);
    Rig rig({});
    MainWindow *w = rig.window.get();
    QVERIFY(load_own_settings(rig, dir_.filePath(QStringLiteral("kept.psf"))));
    QWidget *page_widget = rig.find<QWidget>(qPrintable(page));
    QVERIFY(page_widget);
    QVERIFY(!page_widget->isVisible());
    QVERIFY(SettingsIndex::setting_widgets(page_widget).isEmpty());
    QVERIFY(!has_dot(w, page_widget));

    const SettingsIndex &index = w->settings_search()->index();
    const SettingsSearchEntry *entry = nullptr;
    for (const SettingsSearchEntry &e : index.entries())
        if (e.page == page_widget && !entry)
            entry = &e;
    QVERIFY(entry);
    const SettingField field = entry->field;
    QByteArray record = w->device_data().setting(field.id(), field.sub());
    QVERIFY(record.size() > field.offset());
    record[field.offset()] = char(record.at(field.offset()) ^ 0x01);
    QVERIFY(w->device_data().set_setting(field.id(), field.sub(), record));

    QTRY_VERIFY(has_dot(w, page_widget));
    QVERIFY(SettingsIndex::setting_widgets(page_widget).isEmpty());
    // No other tab has one.
    QTabWidget *tabs = settings_tabs(w);
    QCOMPARE(dotted(w), QStringList{tabs->tabText(tabs->indexOf(page_widget))});

    w->build_page(page_widget);
    if (named) {
        QWidget *shown = bound(page_widget, field);
        QVERIFY(shown);
        QVERIFY(name_of(shown));
        QVERIFY(name_of(shown)->font().bold());
    }
    QVERIFY(has_dot(w, page_widget));
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

// A page gets its widgets once, when first shown, with the values the image
// holds then; showing it again, or asking for it, makes nothing anew.
void TestPageFilling::filled_once_with_the_values_of_the_moment()
{
    Rig rig({});
    MainWindow *w = rig.window.get();
    QWidget *track = rig.find<QWidget>("Track");
    QVERIFY(SettingsIndex::setting_widgets(track).isEmpty());
    // HDOP 7 with its filter on, written while the page is not built.
    QVERIFY(w->device_data().set_setting(3104, 0, QByteArray(1, '\x07')));

    rig.find<QCommandLinkButton>("SystemSettings")->click();
    settings_tabs(w)->setCurrentWidget(track);
    QVERIFY(track->isVisible());
    auto *hdop = qobject_cast<check_edit_widget *>(bound(track, SettingField(&w->device_data(), 3104, 0, 0)));
    QVERIFY(hdop);
    QVERIFY(hdop->spin_box());
    QCOMPARE(hdop->spin_box()->value(), 7);

    const QList<QPointer<QWidget>> first = widgets_of(track);
    settings_tabs(w)->setCurrentWidget(rig.find<QWidget>("PowerSaving"));
    settings_tabs(w)->setCurrentWidget(track);
    rig.find<QCommandLinkButton>("SystemState")->click();
    rig.find<QCommandLinkButton>("SystemSettings")->click();
    QCOMPARE(w->build_page(track), track);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(widgets_of(track), first);
    for (const QPointer<QWidget> &p : first)
        QVERIFY(p);
}

void TestPageFilling::showing_every_page_writes_nothing_data()
{
    QTest::addColumn<int>("type");
    for (int type : {36, 40, 45})
        QTest::newRow(qPrintable(QString::number(type))) << type;
}

// Settings read from a tracker, every page then shown: the settings are as
// they arrived, what counts as changed (what arrival adjusted) stays so, and
// so do the tabs' dots.
void TestPageFilling::showing_every_page_writes_nothing()
{
    QFETCH(int, type);
    Rig rig({type});
    MainWindow *w = rig.window.get();
    QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
    QCOMPARE(int(w->device_data().device_type()), type);
    QVERIFY(rig.download_settings());
    QTRY_VERIFY(w->settings_baseline() != nullptr);
    QCoreApplication::processEvents();
    const SettingRecords read = image_records(w->device_data());
    const SettingRecords baseline = *w->settings_baseline();
    const bool unsaved = w->has_unsaved_changes();
    w->refresh_change_marks();
    const QStringList dots = dotted(w);

    show_every_tab(rig);
    w->build_all_pages();
    QCoreApplication::processEvents();

    QCOMPARE(image_records(w->device_data()), read);
    QCOMPARE(*w->settings_baseline(), baseline);
    QCOMPARE(w->has_unsaved_changes(), unsaved);
    w->refresh_change_marks();
    QCOMPARE(dotted(w), dots);
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
}

void TestPageFilling::rebuilt_in_view_data()
{
    QTest::addColumn<QString>("rebuild");
    QTest::newRow("language switch") << "language";
    QTest::newRow("device type") << "type";
}

// The pages rebuilt while a changed settings page is in view (it is filled
// again at once, marked): the search and the marks know every page of the new
// assembly, the device-dependent ones too.
void TestPageFilling::rebuilt_in_view()
{
    QFETCH(QString, rebuild);
    Rig rig({});
    MainWindow *w = rig.window.get();
    QVERIFY(load_own_settings(rig, dir_.filePath(QStringLiteral("rebuilt.psf"))));
    rig.find<QCommandLinkButton>("SystemSettings")->click();
    QWidget *track = rig.find<QWidget>("Track");
    settings_tabs(w)->setCurrentWidget(track);
    QVERIFY(w->device_data().set_setting(3104, 0, QByteArray(1, '\x09')));
    QTRY_COMPARE(dotted(w), QStringList{settings_tabs(w)->tabText(settings_tabs(w)->indexOf(track))});
    if (rebuild == QLatin1String("language")) {
        rig.set_language(1);
    } else {
        rig.script.add(answer_unsaved(QMessageBox::Discard));
        w->device_data().set_device_type(41);
        w->if_dev_type_received();
        rig.script.clear();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTabWidget *tabs = settings_tabs(w);
    QCOMPARE(tabs->currentWidget(), track);
    QVERIFY(!SettingsIndex::setting_widgets(track).isEmpty());
    QSet<QWidget *> indexed;
    for (const SettingsSearchEntry &e : w->settings_search()->index().entries())
        indexed << e.page.data();
    for (int t = 0; t < tabs->count(); ++t)
        QVERIFY2(indexed.contains(tabs->widget(t)), qPrintable(tabs->tabText(t)));
}

QTEST_MAIN(TestPageFilling)
#include "tst_page_filling.moc"
