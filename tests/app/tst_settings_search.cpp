// Finding a setting in the real window, offscreen: hits from every page in
// either language, and the jump that opens the page and shows the field.
#include "mainwindow.h"

#include "settings_search.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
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
    std::unique_ptr<MainWindow> window;
};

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
    QList<QPointer<QWidget>> before;
    for (QWidget *w : page_widget->findChildren<QWidget *>())
        before << w;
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
    for (const QPointer<QWidget> &w : before)
        QVERIFY(w);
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
    for (const SettingsSearchEntry &e : box()->index().entries())
        QVERIFY(!e.widget.isNull() || !e.table.isNull());
}

QTEST_MAIN(TestSettingsSearch)
#include "tst_settings_search.moc"
