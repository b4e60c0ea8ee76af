// Search and filter over the tracker's log as the log page shows it, over a
// log in Russian: the next and previous match (Enter, F3, Shift+F3) among the
// lines shown, every match counted, the filter's lines and count, new lines
// of the log shown as the filter says, the log itself whole, and both in the
// language switched to.
#include "log_search.h"

#include "mainwindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

class TestLogSearch : public QObject
{
    Q_OBJECT

private slots:
    void search_data();
    void search();
    void filter_data();
    void filter();
    void search_within_the_filter();
    void lines_arriving_follow_the_filter();
    void follows_the_language();
};

namespace {

const QString kLog = QStringLiteral(
    "12:00:01 Включение питания\n"
    "12:00:02 GSM: регистрация в сети\n"
    "12:00:05 Ошибка связи с сервером\n"
    "12:00:09 GSM: сигнал 18\n"
    "12:00:15 ошибка чтения карты SD\n"
    "12:01:00 Сервер: данные приняты, ОШИБКА не повторилась\n");

// Typed key by key (QTest's own typing knows only ASCII keys).
void type(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

// The log page as the window has it: the view and its search row.
struct Page {
    QWidget page;
    QPlainTextEdit *view;
    LogSearch *search;
    explicit Page(const QString &text = kLog)
    {
        auto *layout = new QVBoxLayout(&page);
        view = new QPlainTextEdit(&page);
        layout->addWidget(view);
        search = new LogSearch(view, layout);
        view->setPlainText(text);
        page.resize(900, 400);
        page.show();
        QCoreApplication::processEvents();
    }
    template <typename T> T *find(const char *name) { return page.findChild<T *>(QLatin1String(name)); }
    QLineEdit *search_field() { return find<QLineEdit>("log_search_text"); }
    QLineEdit *filter_field() { return find<QLineEdit>("log_filter_text"); }
    QString matches() { return find<QLabel>("log_search_matches")->text(); }
    QString lines() { return find<QLabel>("log_filter_lines")->text(); }
    // The line the selected match is on, and the match as it stands there.
    int selected_line() { return view->textCursor().block().blockNumber(); }
    QString selected() { return view->textCursor().selectedText(); }
    QStringList shown_lines()
    {
        QStringList shown;
        for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
            if (b.isVisible() && !b.text().isEmpty())
                shown << b.text();
        return shown;
    }
};

} // namespace

void TestLogSearch::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keys");   // n: next (F3), N: previous (Shift+F3), e: Enter, E: Shift+Enter
    QTest::addColumn<QList<int>>("lines");  // the line selected after typing, then after each key
    QTest::addColumn<QStringList>("counts");
    QTest::newRow("any case, Cyrillic") << "ошибка" << "nnn" << QList<int>{2, 4, 5, 2}
                                        << QStringList{"1 из 3", "2 из 3", "3 из 3", "1 из 3"};
    QTest::newRow("back from the first wraps to the last") << "ошибка" << "N" << QList<int>{2, 5}
                                                            << QStringList{"1 из 3", "3 из 3"};
    QTest::newRow("Enter and Shift+Enter") << "gsm" << "eE" << QList<int>{1, 3, 1}
                                           << QStringList{"1 из 2", "2 из 2", "1 из 2"};
    QTest::newRow("nothing found") << "трекер" << "n" << QList<int>{-1, -1} << QStringList{"Не найдено", "Не найдено"};
}

void TestLogSearch::search()
{
    QFETCH(QString, text);
    QFETCH(QString, keys);
    QFETCH(QList<int>, lines);
    QFETCH(QStringList, counts);
    Page p;
    type(p.search_field(), text);
    for (int step = 0; step <= keys.size(); ++step) {
        if (step > 0) {
            const QChar k = keys.at(step - 1);
            if (k == QLatin1Char('n'))
                QTest::keyClick(p.search_field(), Qt::Key_F3);
            else if (k == QLatin1Char('N'))
                QTest::keyClick(p.search_field(), Qt::Key_F3, Qt::ShiftModifier);
            else if (k == QLatin1Char('e'))
                QTest::keyClick(p.search_field(), Qt::Key_Return);
            else
                QTest::keyClick(p.search_field(), Qt::Key_Return, Qt::ShiftModifier);
        }
        const int line = lines.at(step);
        if (line < 0) {
            QVERIFY(p.selected().isEmpty());
        } else {
            QCOMPARE(p.selected_line(), line);
            QCOMPARE(p.selected().toLower(), text.toLower());
        }
        QCOMPARE(p.matches(), counts.at(step));
    }
    // Every match is marked, the one selected apart.
    QCOMPARE(p.view->extraSelections().size(), lines.at(0) < 0 ? 0 : counts.at(0).section(QLatin1Char(' '), 2).toInt());
    // The log is what it was.
    QCOMPARE(p.view->toPlainText(), kLog);
}

void TestLogSearch::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("count");
    QTest::newRow("any case, Cyrillic") << "ОШИБКА"
                                        << QStringList{"12:00:05 Ошибка связи с сервером",
                                                       "12:00:15 ошибка чтения карты SD",
                                                       "12:01:00 Сервер: данные приняты, ОШИБКА не повторилась"}
                                        << "Строк: 3 из 6";
    QTest::newRow("Latin") << "gsm:"
                           << QStringList{"12:00:02 GSM: регистрация в сети", "12:00:09 GSM: сигнал 18"}
                           << "Строк: 2 из 6";
    QTest::newRow("none") << "трекер" << QStringList() << "Строк: 0 из 6";
    QTest::newRow("cleared: every line") << "" << kLog.split(QLatin1Char('\n'), Qt::SkipEmptyParts) << "";
}

void TestLogSearch::filter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QFETCH(QString, count);
    Page p;
    type(p.filter_field(), QStringLiteral("Сервер"));
    p.filter_field()->clear();
    type(p.filter_field(), text);
    QCOMPARE(p.shown_lines(), shown);
    QCOMPARE(p.lines(), count);
    // Hidden lines take no room in the view.
    for (QTextBlock b = p.view->document()->begin(); b.isValid(); b = b.next())
        if (!b.isVisible())
            QCOMPARE(p.view->document()->documentLayout()->blockBoundingRect(b).height(), 0.0);
    // Still the whole log (what "Сохранить в файл" writes).
    QCOMPARE(p.view->toPlainText(), kLog);
}

void TestLogSearch::search_within_the_filter()
{
    Page p;
    type(p.filter_field(), QStringLiteral("сервер"));
    type(p.search_field(), QStringLiteral("ошибка"));
    // Lines 2 and 5 are shown; line 4 ("ошибка чтения карты") is not.
    QCOMPARE(p.selected_line(), 2);
    QCOMPARE(p.matches(), QStringLiteral("1 из 2"));
    QTest::keyClick(p.search_field(), Qt::Key_F3);
    QCOMPARE(p.selected_line(), 5);
    QTest::keyClick(p.search_field(), Qt::Key_F3);
    QCOMPARE(p.selected_line(), 2);
}

// A log read while a filter is set: its lines arrive in pieces at the start,
// as the window inserts them.
void TestLogSearch::lines_arriving_follow_the_filter()
{
    Page p(QStringLiteral("12:02:00 GSM: сигнал 20\n"));
    type(p.filter_field(), QStringLiteral("gsm"));
    type(p.search_field(), QStringLiteral("сигнал"));
    QTextCursor at_start(p.view->document());
    at_start.insertText(QStringLiteral("12:01:30 Ошибка связи\n12:01:40 GSM: сигнал 9\n"));
    at_start.movePosition(QTextCursor::Start);
    at_start.insertText(QStringLiteral("12:01:00 Включение\n"));
    QCOMPARE(p.shown_lines(), (QStringList{QStringLiteral("12:01:40 GSM: сигнал 9"), QStringLiteral("12:02:00 GSM: сигнал 20")}));
    QTRY_COMPARE(p.lines(), QStringLiteral("Строк: 2 из 4"));
    QTRY_VERIFY(p.matches().endsWith(QStringLiteral(" 2")));
    p.view->clear();
    QTRY_COMPARE(p.matches(), QStringLiteral("Не найдено"));
}

void TestLogSearch::follows_the_language()
{
    Page p;
    type(p.search_field(), QStringLiteral("gsm"));
    type(p.filter_field(), QStringLiteral("gsm"));
    QCOMPARE(p.search_field()->placeholderText(), QStringLiteral("Найти в журнале"));
    QTranslator english;
    QVERIFY(MainWindow::load_catalogue(&english, QCoreApplication::applicationDirPath()));
    QApplication::installTranslator(&english);
    QCoreApplication::processEvents();
    QCOMPARE(p.search_field()->placeholderText(), QStringLiteral("Find in the log"));
    QCOMPARE(p.filter_field()->placeholderText(), QStringLiteral("Show only the lines with the text"));
    QCOMPARE(p.matches(), QStringLiteral("1 of 2"));
    QCOMPARE(p.lines(), QStringLiteral("Lines: 2 of 6"));
    QApplication::removeTranslator(&english);
    QCoreApplication::processEvents();
    QCOMPARE(p.matches(), QStringLiteral("1 из 2"));
}

QTEST_MAIN(TestLogSearch)
#include "tst_log_search.moc"
