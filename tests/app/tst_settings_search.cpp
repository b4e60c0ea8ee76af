// Finding a setting in the real window, offscreen: hits from every page in
// either language, and the jump that opens the page and shows the field.
#include "mainwindow.h"

#include "device_caps.h"
#include "scenario_widget.h"
#include "server_settings_widget.h"
#include "settings_search.h"
#include "translation_settings_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>

class TestSettingsSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void finds_and_opens_data();
    void finds_and_opens();
    void hits_span_pages_and_need_every_word();
    void ctrl_f_takes_the_field();
    void index_follows_the_device_type();
    void hits_in_the_order_of_their_page_data();
    void hits_in_the_order_of_their_page();
    void index_holds_every_page_unbuilt_data();
    void index_holds_every_page_unbuilt();
    void jump_builds_the_row_it_needs_data();
    void jump_builds_the_row_it_needs();
    void jump_fills_a_page_never_shown_data();
    void jump_fills_a_page_never_shown();

private:
    QTabWidget *tabs() { return window->findChild<QTabWidget *>(QStringLiteral("sysSettingsTabs")); }
    SettingsSearchBox *box() { return window->settings_search(); }
    // Types the text into the field as a user would and returns the hits shown.
    QStringList type(const QString &text)
    {
        QLineEdit *field = box()->field();
        field->clear();
        // Key events that carry the text itself, so that Cyrillic is typed too.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QStringList shown;
        for (int i = 0; i < box()->hits()->count(); ++i)
            shown << box()->hits()->item(i)->text();
        return shown;
    }
    QTreeView *scenario_view()
    {
        return window->findChild<QWidget *>(QStringLiteral("Scenaries"))->findChild<QTreeView *>();
    }
    TranslationSettingsWidget *transmission()
    {
        return qobject_cast<TranslationSettingsWidget *>(
            window->findChild<QScrollArea *>(QStringLiteral("TranslationScrollArea"))->widget());
    }
    std::unique_ptr<MainWindow> window;
};

namespace {

QString plain(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text.simplified();
}

// A field as "id/sub/offset"; the condition of a scenario is one editor, "4001/k/condition".
QString field_key(int id, int sub, int offset)
{
    return QStringLiteral("%1/%2/%3").arg(id).arg(sub).arg(offset);
}
QString condition_key(int sub)
{
    return QStringLiteral("4001/%1/condition").arg(sub);
}
QString entry_key(const SettingsSearchEntry &e)
{
    return e.layout_field && e.layout_field->editor == FieldEditor::Scenario
               ? condition_key(e.field.sub())
               : field_key(e.field.id(), e.field.sub(), e.field.offset());
}

// The row of a tree numbered `number` in its first cell, as a scenario's row is.
QModelIndex numbered_row(QTreeView *view, int number)
{
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QModelIndex first = view->model()->index(r, 0);
        auto *label = qobject_cast<QLabel *>(view->indexWidget(first));
        if (label && plain(label->text()) == QString::number(number))
            return first;
    }
    return QModelIndex();
}

scenario_widget *condition_editor(QTreeView *view, int sub)
{
    const QModelIndex row = numbered_row(view, sub + 1);
    for (int c = 1; row.isValid() && c < view->model()->columnCount(); ++c)
        if (QWidget *cell = view->indexWidget(row.sibling(row.row(), c)))
            if (auto *editor = cell->findChild<scenario_widget *>())
                return editor;
    return nullptr;
}

// The editors under `root`, by the field they show.
QHash<QString, QWidget *> editors_under(QWidget *root)
{
    QHash<QString, QWidget *> editors;
    for (QWidget *w : SettingsIndex::setting_widgets(root)) {
        SettingField f;
        int width = 0;
        QString label, tooltip;
        SettingsIndex::describe(w, &f, &width, &label, &tooltip);
        editors.insert(field_key(f.id(), f.sub(), f.offset()), w);
    }
    for (ServerSettingsWidget *server : root->findChildren<ServerSettingsWidget *>())
        editors.insert(field_key(3006, server->server(), 0), server->use_pin());
    for (QTreeView *view : root->findChildren<QTreeView *>())
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (scenario_widget *editor = condition_editor(view, r))
                editors.insert(condition_key(r), editor);
    return editors;
}

QString label_of(QWidget *w)
{
    SettingField f;
    int width = 0;
    QString label, tooltip;
    return SettingsIndex::describe(w, &f, &width, &label, &tooltip) ? plain(label) : QString();
}

} // namespace

void TestSettingsSearch::init()
{
    window.reset(new MainWindow);
    window->resize(1100, 700);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestSettingsSearch::cleanup()
{
    // The search field's clear button fades in and out with an animation Qt
    // gives no parent: let it end, or it outlives the window.
    QTest::qWait(400);
    window.reset();
}

void TestSettingsSearch::finds_and_opens_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("label");  // the start of the hit, as the window shows it
    QTest::addColumn<QString>("page");   // object name of the settings tab it is on

    // Russian window: Russian and English queries.
    QTest::newRow("track, ru in ru") << 0 << "трек ВРЕМЕНИ" << "Записывать трек по времени, сек:" << "Track";
    QTest::newRow("track, en in ru") << 0 << "record the track by time" << "Записывать трек по времени, сек:"
                                     << "Track";
    QTest::newRow("pin, en in ru") << 0 << "device access pin" << "Пин-код доступа к устройству:" << "Security";
    QTest::newRow("second hit, ru in ru") << 0 << "трек" << "Записывать трек по расстоянию, м:" << "Track";
    QTest::newRow("scenario action") << 0 << "включить цифровой выход" << "Включить цифровой выход:"
                                     << "Scenaries";
    QTest::newRow("geozone cell, en in ru") << 0 << "longitude" << "Долгота" << "Geozones";
    QTest::newRow("transmission row, en in ru") << 0 << "internal temperature"
                                                << "Внутренний датчик температуры (" << "tab";
    // English window: English and Russian queries.
    QTest::newRow("track, ru in en") << 1 << "записывать трек по времени" << "Record the track by time, s:"
                                     << "Track";
    QTest::newRow("hdop, en in en") << 1 << "hdop" << "Filter the track by HDOP:" << "Track";
    QTest::newRow("second hit, ru in en") << 1 << "трек" << "Record the track by distance, m:" << "Track";
    QTest::newRow("pin, ru in en") << 1 << "пин-код доступа" << "Device access PIN:" << "Security";
    QTest::newRow("transmission row, ru in en") << 1 << "внутренний датчик температуры" << "Internal temperature ("
                                                << "tab";
}

void TestSettingsSearch::finds_and_opens()
{
    QFETCH(int, language);
    QFETCH(QString, query);
    QFETCH(QString, label);
    QFETCH(QString, page);
    window->findChild<QComboBox *>(QStringLiteral("LanguageCombo"))->setCurrentIndex(language);
    // The pages of the other language go now, not in the middle of the jump.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // From the state page: the jump opens the settings page itself.
    // From the state page: Ctrl+F opens the settings page, the jump the tab.
    window->findChild<QCommandLinkButton *>(QStringLiteral("SystemState"))->click();
    tabs()->setCurrentIndex(0);
    QTest::keySequence(window.get(), QKeySequence::Find);
    QTRY_VERIFY(box()->field()->hasFocus());

    const QStringList shown = type(query);
    int row = -1;
    for (int i = 0; i < shown.size() && row < 0; ++i)
        if (shown[i].startsWith(label))
            row = i;
    QVERIFY2(row >= 0, qPrintable(shown.join(QLatin1Char('|'))));
    // Only the pages shown: none of those the language switch replaced.
    if (language == 1)
        QVERIFY(!shown.join(QLatin1Char('|')).contains(QStringLiteral("Записывать трек по времени")));
    QWidget *page_widget = window->findChild<QWidget *>(page);
    QVERIFY(page_widget);
    // Each hit names its page.
    QVERIFY2(shown[row].contains(tabs()->tabText(tabs()->indexOf(page_widget))), qPrintable(shown[row]));

    QVERIFY(box()->hits()->isVisible());
    for (int i = 0; i < row; ++i)
        QTest::keyClick(box()->field(), Qt::Key_Down);
    // The transmission grid builds and gives back its rows and what frames
    // them as a scroll brings them into view and takes them out, by design:
    // only what stays in place counts (the grid's own tests hold its rows).
    QList<QPair<QPointer<QWidget>, QString>> before;
    for (QWidget *w : page_widget->findChildren<QWidget *>()) {
        bool in_grid = false;
        for (QWidget *p = w; p && !in_grid; p = p->parentWidget())
            in_grid = qobject_cast<TranslationSettingsWidget *>(p) != nullptr
                      || p->objectName() == QLatin1String("TranslationScrollArea");
        if (!in_grid) {
            QString what = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
            for (QWidget *p = w->parentWidget(); p && p != page_widget; p = p->parentWidget())
                what += QStringLiteral(" < ") + QString::fromLatin1(p->metaObject()->className()) + QLatin1Char(' ')
                        + p->objectName();
            before << qMakePair(QPointer<QWidget>(w), what);
        }
    }
    QSignalSpy jumped(box(), &SettingsSearchBox::jumped);
    QTest::keyClick(box()->field(), Qt::Key_Return);
    QCOMPARE(jumped.count(), 1);
    auto *target = jumped.first().first().value<QWidget *>();
    QVERIFY(target);

    QCOMPARE(window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentIndex(), 1);
    QCOMPARE(tabs()->currentWidget(), page_widget);
    // The field is on screen, framed for a moment, and the frame goes again.
    QTRY_VERIFY(target->isVisible() && !target->visibleRegion().isEmpty());
    const QRect on_window(target->mapTo(window.get(), QPoint(0, 0)), target->size());
    QVERIFY(window->rect().intersects(on_window));
    QTRY_VERIFY(target->findChild<QWidget *>(QStringLiteral("search_highlight")));
    // The frame fades for over a second, the same on every page: waited for once.
    if (QTest::currentDataTag() == QByteArray("track, ru in ru"))
        QTRY_VERIFY_WITH_TIMEOUT(!target->findChild<QWidget *>(QStringLiteral("search_highlight")), 5000);
    QVERIFY(!box()->hits()->isVisible());
    // The jump takes nothing away: the field's label, box and editor stay.
    for (const auto &w : before)
        QVERIFY2(w.first, qPrintable(w.second));
}


void TestSettingsSearch::hits_span_pages_and_need_every_word()
{
    // "Фильтровать" is on the track page; "трек" on it and elsewhere.
    const QStringList filter = type(QStringLiteral("фильтровать трек"));
    QVERIFY(filter.size() >= 2);
    for (const QString &hit : filter)
        QVERIFY2(hit.contains(QStringLiteral("Фильтровать")) || hit.contains(QStringLiteral("Filter")),
                 qPrintable(hit));
    // A word common to several pages gives hits with several page names.
    const SettingsIndex &index = box()->index();
    QSet<QString> pages;
    for (int i : index.find(QStringLiteral("вход")))
        pages << index.entries().at(i).pages.value(0);
    QVERIFY2(pages.size() >= 2, qPrintable(QStringList(pages.values()).join(QLatin1Char(','))));
    // Nothing matches: the list says so, and Enter goes nowhere.
    const QStringList none = type(QStringLiteral("трек zzqq"));
    QCOMPARE(none.size(), 1);
    QSignalSpy jumped(box(), &SettingsSearchBox::jumped);
    QTest::keyClick(box()->field(), Qt::Key_Return);
    QCOMPARE(jumped.count(), 0);
}

void TestSettingsSearch::ctrl_f_takes_the_field()
{
    window->findChild<QCommandLinkButton *>(QStringLiteral("SystemDiag"))->click();
    QTest::keySequence(window.get(), QKeySequence::Find);
    QTRY_VERIFY(box()->field()->hasFocus());
    QCOMPARE(window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentIndex(), 1);
}

void TestSettingsSearch::hits_in_the_order_of_their_page_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("page");
    for (quint8 t : {quint8(36), quint8(40), quint8(45)})
        for (const char *page : {"Sensors", "Security", "Geozones"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(t).arg(QLatin1String(page)))) << int(t) << page;
}

// The sections of a page's hits come in the order the page shows them.
void TestSettingsSearch::hits_in_the_order_of_their_page()
{
    QFETCH(int, type);
    QFETCH(QString, page);
    window->device_data().set_device_type(quint8(type));
    window->if_dev_type_received();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget *page_widget = window->findChild<QWidget *>(page);
    QVERIFY(page_widget);
    // Pages are filled when first shown.
    window->build_page(page_widget);
    auto *view = page_widget->findChild<QTreeView *>();
    QVERIFY(view && view->model());
    // The sections as the page shows them: its top rows (geozones: a row each
    // after the heading; the security page's first row holds the PIN).
    QStringList shown;
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QString title = plain(view->model()->index(r, 0).data().toString());
        if (!title.isEmpty() && !shown.contains(title))
            shown << title;
    }
    QStringList hits;
    for (const SettingsSearchEntry &e : box()->index().entries())
        if (e.page == page_widget && !e.section.isEmpty() && !hits.contains(e.section))
            hits << e.section;
    QStringList on_page;
    for (const QString &s : qAsConst(shown))
        if (hits.contains(s))
            on_page << s;
    QCOMPARE(hits, on_page);
}

void TestSettingsSearch::index_follows_the_device_type()
{
    auto titles = [&] {
        QSet<QString> t;
        for (int i = 0; i < tabs()->count(); ++i)
            t << tabs()->tabText(i);
        return t;
    };
    auto hit_pages = [&] {
        QSet<QString> p;
        for (const SettingsSearchEntry &e : box()->index().entries())
            p << e.pages.value(0);
        return p;
    };
    const QSet<QString> before = titles();
    QVERIFY(hit_pages().contains(QStringLiteral("CAN")));
    // Type 40 has fewer tabs than 36: their settings leave the index with them.
    window->device_data().set_device_type(40);
    window->if_dev_type_received();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QSet<QString> gone = before - titles();
    QVERIFY(!gone.isEmpty());
    const QSet<QString> pages = hit_pages();
    QVERIFY(!pages.isEmpty());
    QVERIFY(!pages.intersects(gone));
    QVERIFY(titles().contains(pages));
    // Every entry is on a tab that is there.
    for (const SettingsSearchEntry &e : box()->index().entries())
        QVERIFY(e.page && tabs()->indexOf(e.page) >= 0);
}

void TestSettingsSearch::index_holds_every_page_unbuilt_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("language");
    for (quint8 t : kDeviceTypes)
        QTest::newRow(qPrintable(QString::number(t))) << int(t) << 0;
    // The English texts come from another catalogue than the pages' own.
    for (quint8 t : kDeviceTypes)
        QTest::newRow(qPrintable(QStringLiteral("%1, in English").arg(t))) << int(t) << 1;
}

// The index names every setting of every page, with the page's own label,
// before the pages have built the rows they build as they come into view.
void TestSettingsSearch::index_holds_every_page_unbuilt()
{
    QFETCH(int, type);
    QFETCH(int, language);
    window->findChild<QCommandLinkButton *>(QStringLiteral("SystemState"))->click();
    window->findChild<QComboBox *>(QStringLiteral("LanguageCombo"))->setCurrentIndex(language);
    window->device_data().set_device_type(quint8(type));
    window->if_dev_type_received();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget *scenarios = window->findChild<QWidget *>(QStringLiteral("Scenaries"));
    const SettingsIndex &index = box()->index();
    QVERIFY(!index.empty());
    QVERIFY(scenarios->findChildren<scenario_widget *>().isEmpty());
    QVERIFY(SettingsIndex::setting_widgets(scenarios).isEmpty());
    QVERIFY(!transmission() || !transmission()->rows_built());

    // Every row now, as scrolling through the pages builds them.
    window->findChild<QCommandLinkButton *>(QStringLiteral("SystemSettings"))->click();
    tabs()->setCurrentWidget(scenarios);
    QScrollBar *bar = scenario_view()->verticalScrollBar();
    for (int v = 0; v <= bar->maximum(); v += qMax(1, bar->pageStep()))
        bar->setValue(v);
    bar->setValue(bar->maximum());
    tabs()->setCurrentWidget(window->findChild<QWidget *>(QStringLiteral("tab")));
    transmission()->build_rows();
    // The pages not shown yet are filled too.
    window->build_all_pages();

    struct Shown {
        QString page;
        QString label;
    };
    QHash<QString, Shown> shown;
    for (int t = 0; t < tabs()->count(); ++t) {
        const QHash<QString, QWidget *> editors = editors_under(tabs()->widget(t));
        for (auto it = editors.cbegin(); it != editors.cend(); ++it)
            shown.insert(it.key(), {plain(tabs()->tabText(t)), label_of(*it)});
    }
    QSet<QString> indexed;
    for (const SettingsSearchEntry &e : index.entries()) {
        const QString key = entry_key(e);
        indexed << key;
        const auto on_page = shown.constFind(key);
        QVERIFY2(on_page != shown.cend(), qPrintable(key + " \"" + e.label + "\" is on no page"));
        QCOMPARE(e.pages, QStringList{on_page->page});
        // Cells of a grid are named by their row and column instead.
        if (!on_page->label.isEmpty())
            QCOMPARE(e.label, on_page->label);
    }
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        QVERIFY2(indexed.contains(it.key()),
                 qPrintable(it.key() + " \"" + it->label + "\" on " + it->page + " is not in the index"));
}

void TestSettingsSearch::jump_builds_the_row_it_needs_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("sub");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("page");  // object name of the settings tab
    QTest::addColumn<bool>("lazy");     // the page builds the row when it comes into view

    QTest::newRow("scenario condition") << 4001 << 19 << 8 << "Scenaries" << true;
    QTest::newRow("scenario action") << 4001 << 22 << 16 << "Scenaries" << true;
    QTest::newRow("transmission period") << 3004 << 1672 << 1 << "tab" << true;
    QTest::newRow("transmission on change") << 3004 << 1250 << 3 << "tab" << true;
    QTest::newRow("server PIN box") << 3006 << 2 << 0 << "Connection" << false;
    QTest::newRow("geozone cell") << 3301 << 40 << 4 << "Geozones" << false;
}

// A jump from the hit list, the page never opened: its row is built and the
// field's own editor is shown.
void TestSettingsSearch::jump_builds_the_row_it_needs()
{
    QFETCH(int, id);
    QFETCH(int, sub);
    QFETCH(int, offset);
    QFETCH(QString, page);
    QFETCH(bool, lazy);
    QWidget *page_widget = window->findChild<QWidget *>(page);
    QVERIFY(page_widget);
    const SettingsIndex &index = box()->index();
    int entry = -1;
    for (int i = 0; i < index.entries().size() && entry < 0; ++i)
        if (index.entries().at(i).field.id() == id && index.entries().at(i).field.sub() == sub
            && index.entries().at(i).field.offset() == offset)
            entry = i;
    QVERIFY2(entry >= 0, qPrintable(field_key(id, sub, offset)));
    const QString key = entry_key(index.entries().at(entry));
    const QString label = index.entries().at(entry).label;
    // The page itself filled, as if shown once: only its rows wait.
    window->build_page(page_widget);
    QCOMPARE(editors_under(page_widget).contains(key), !lazy);

    QTest::keySequence(window.get(), QKeySequence::Find);
    QTRY_VERIFY(box()->field()->hasFocus());
    type(label);
    int row = -1;
    for (int i = 0; i < box()->hits()->count() && row < 0; ++i)
        if (box()->hits()->item(i)->data(Qt::UserRole).toInt() == entry)
            row = i;
    QVERIFY2(row >= 0, qPrintable(label));
    for (int i = 0; i < row; ++i)
        QTest::keyClick(box()->field(), Qt::Key_Down);
    QSignalSpy jumped(box(), &SettingsSearchBox::jumped);
    QTest::keyClick(box()->field(), Qt::Key_Return);
    QCOMPARE(jumped.count(), 1);
    auto *target = jumped.first().first().value<QWidget *>();
    QVERIFY(target);

    QCOMPARE(tabs()->currentWidget(), page_widget);
    QCOMPARE(target, editors_under(page_widget).value(key));
    QTRY_VERIFY(target->isVisible() && !target->visibleRegion().isEmpty());
    QTRY_VERIFY(target->findChild<QWidget *>(QStringLiteral("search_highlight")));
}

void TestSettingsSearch::jump_fills_a_page_never_shown_data()
{
    QTest::addColumn<QString>("page");  // object name of the settings tab
    for (const char *page : {"Connection", "Track", "PowerSaving", "Security", "Geozones", "Sensors", "CanSettings",
                             "RadioTagSettings"})
        QTest::newRow(page) << page;
}

// The pages are filled when first shown, yet the search finds their settings
// from the start: a hit on a page never shown opens it, filled, at the field.
void TestSettingsSearch::jump_fills_a_page_never_shown()
{
    QFETCH(QString, page);
    QWidget *page_widget = window->findChild<QWidget *>(page);
    QVERIFY(page_widget);
    QVERIFY(!page_widget->isVisible());
    QVERIFY(SettingsIndex::setting_widgets(page_widget).isEmpty());
    const SettingsIndex &index = box()->index();
    int entry = -1;
    for (int i = 0; i < index.entries().size() && entry < 0; ++i)
        if (index.entries().at(i).page == page_widget)
            entry = i;
    QVERIFY2(entry >= 0, qPrintable(page));
    const SettingsSearchEntry e = index.entries().at(entry);
    QVERIFY(SettingsIndex::setting_widgets(page_widget).isEmpty());

    QTest::keySequence(window.get(), QKeySequence::Find);
    QTRY_VERIFY(box()->field()->hasFocus());
    type(e.label);
    int row = -1;
    for (int i = 0; i < box()->hits()->count() && row < 0; ++i)
        if (box()->hits()->item(i)->data(Qt::UserRole).toInt() == entry)
            row = i;
    QVERIFY2(row >= 0, qPrintable(e.label));
    for (int i = 0; i < row; ++i)
        QTest::keyClick(box()->field(), Qt::Key_Down);
    QSignalSpy jumped(box(), &SettingsSearchBox::jumped);
    QTest::keyClick(box()->field(), Qt::Key_Return);
    QCOMPARE(jumped.count(), 1);
    auto *target = jumped.first().first().value<QWidget *>();
    QVERIFY(target);
    QCOMPARE(tabs()->currentWidget(), page_widget);
    QCOMPARE(target, editors_under(page_widget).value(entry_key(e)));
    QTRY_VERIFY(target->isVisible() && !target->visibleRegion().isEmpty());
}

QTEST_MAIN(TestSettingsSearch)
#include "tst_settings_search.moc"
