// The window's "Журнал заданий": what the fleet jobs and the production line
// recorded, filtered by IMEI, state and day, exported as CSV, in both languages.
#include "window_rig.h"

#include "journal.h"
#include "journal_view.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolTip>

namespace {

// A journal where the window looks for it: a backup job over three trackers.
void write_journal()
{
    // Starts from no file, so the journal holds this job's three units alone, as the row counts
    // below expect.
    QFile::remove(Journal::default_path());
    Journal journal;
    QString error;
    // A failed check returns from this helper alone; the calling case carries on and then fails on
    // its own row checks.
    QVERIFY2(journal.open(Journal::default_path(), &error), qPrintable(error));
    // Three trackers but only two attempts below: the third unit stays waiting, which the state
    // and day filters rely on.
    const qint64 job = journal.add_job(QStringLiteral("backup"), QStringLiteral("/srv/backups"),
                                       {"869312000000001", "869312000000002", "869312000000003"}, &error);
    QVERIFY(job > 0);
    JournalUnit u;
    UnitOutcome done;
    // The state is left as constructed, and the view is expected to show it as done.
    done.result = Message::plain(QStringLiteral("saved"));
    done.backup = QStringLiteral("/srv/backups/869312000000001/20270103-010203.psf");
    // claim() fills u with the unit to work on and finish() closes it by id, so && keeps finish()
    // from running with an id that was not filled in.
    QVERIFY(journal.claim(job, &u, &error) && journal.finish(u.id, done, &error));
    UnitOutcome failed;
    failed.state = UnitState::Failed;
    // As pexo-tool keeps it: its code, read in the window's language.
    failed.result = Message::tr("PexoTool", "the relay server lists no device '%1'").arg(QStringLiteral("869312000000002"));
    QVERIFY(journal.claim(job, &u, &error) && journal.finish(u.id, failed, &error));
}

// Opens the view the way a user does, through the window's action. The view is found among the
// window's children, so the window owns it and the cases close it without deleting it. The result
// is null when there is no such view, which callers check first.
JournalView *open_view(MainWindow *w)
{
    w->findChild<QAction *>(QStringLiteral("JournalAction"))->trigger();
    return w->findChild<JournalView *>(QStringLiteral("journal_view"));
}

// Whether a label draws its text as markup, as QLabel decides.
bool shown_as_markup(const QLabel *label)
{
    // RichText is markup whatever the text; AutoText leaves it to mightBeRichText(), so a path
    // with a tag in it could be drawn as markup. A PlainText label gives false.
    return label->textFormat() == Qt::RichText
           || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// Whether the label's text is drawn in the red of a failure.
bool drawn_red(QLabel *label)
{
    // grab() paints the label afresh into a picture, so the check sees the colour drawn, however
    // it was set, and need not wait for a repaint.
    const QImage picture = label->grab().toImage();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // One pixel is enough. The limits leave room for smoothed letter edges: a red of 192,
            // 0, 0 passes, while black fails on red, and white or grey fails on green and blue.
            if (c.red() > 120 && c.green() < 90 && c.blue() < 90)
                return true;
        }
    return false;
}

// Filters hide rows and leave them in the table, so rowCount() would not change; the rows not
// hidden are counted instead.
int shown_rows(QTableWidget *t)
{
    int n = 0;
    for (int r = 0; r < t->rowCount(); ++r)
        n += t->isRowHidden(r) ? 0 : 1;
    return n;
}

} // namespace

// Each case goes in the same order: a Rig of its own, then the journal at Journal::default_path()
// written or removed, then open_view(). The file has to be ready before the view opens, because
// the checks that follow do not reload it. A Journal used for writing is out of scope by then.
class TestJournalView : public QObject
{
    Q_OBJECT

private slots:
    void shows_filters_and_exports_data()
    {
        // The index to set in LanguageCombo: 0 for Russian, 1 for English. The other columns are
        // what the view must show in that language for the same journal.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("failure");
        QTest::newRow("ru") << 0 << "Журнал заданий" << "готово"
                            << "в списке сервера-ретранслятора нет устройства «869312000000002»";
        QTest::newRow("en") << 1 << "Job journal" << "done" << "the relay server lists no device '869312000000002'";
    }
    void shows_filters_and_exports()
    {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, done);
        QFETCH(QString, failure);
        Rig rig({36});
        write_journal();
        // Set before the view is opened, so its title, states and stored failure have to come out
        // in this language from the start.
        rig.find<QComboBox>("LanguageCombo")->setCurrentIndex(language);
        JournalView *view = open_view(rig.window.get());
        QVERIFY(view);
        QCOMPARE(view->windowTitle(), title);
        auto *table = view->findChild<QTableWidget *>(QStringLiteral("journal_rows"));
        QCOMPARE(table->rowCount(), 3);
        // Rows follow the order of the job's trackers: row 0 is the finished 869312000000001, row
        // 1 the failed 869312000000002, row 2 the one not tried.
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("869312000000001"));
        QCOMPARE(table->item(0, 3)->text(), done);
        QCOMPARE(table->item(1, 5)->text(), failure);
        // The command column joins the two texts given to add_job(), the job's kind and its
        // arguments, with a space.
        QCOMPARE(table->item(0, 8)->text(), QStringLiteral("backup /srv/backups"));
        QVERIFY(table->item(0, 9)->text().endsWith(QStringLiteral("20270103-010203.psf")));

        // Part of an IMEI is enough to match: 0002 occurs in 869312000000002 and in neither of the
        // other two.
        view->findChild<QLineEdit *>(QStringLiteral("journal_imei"))->setText(QStringLiteral("0002"));
        QCOMPARE(shown_rows(table), 1);
        view->findChild<QLineEdit *>(QStringLiteral("journal_imei"))->clear();
        auto *state = view->findChild<QComboBox *>(QStringLiteral("journal_state"));
        // Entry 0 stands for every state and the states follow in the order of UnitState, hence
        // the 1 added to the enum value.
        state->setCurrentIndex(1 + int(UnitState::Waiting));
        QCOMPARE(shown_rows(table), 1);
        state->setCurrentIndex(0);
        QCOMPARE(shown_rows(table), 3);
        // Days before the attempts: only the tracker never tried stays.
        auto *to = view->findChild<QDateEdit *>(QStringLiteral("journal_to"));
        // The range becomes three to two days ago, while both attempts were made just now. The
        // unit without an attempt has no day to compare and stays shown.
        to->setDate(QDate::currentDate().addDays(-2));
        view->findChild<QDateEdit *>(QStringLiteral("journal_from"))->setDate(QDate::currentDate().addDays(-3));
        QCOMPARE(shown_rows(table), 1);
        to->setDate(QDate::currentDate());
        view->findChild<QDateEdit *>(QStringLiteral("journal_from"))->setDate(QDate::currentDate());

        // What is shown goes to the CSV, the header in the window's language.
        state->setCurrentIndex(1 + int(UnitState::Failed));
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("journal.csv"));
        QString error;
        QVERIFY2(view->export_csv(csv, &error), qPrintable(error));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // UTF-8 that spreadsheets on Windows read as such: after a byte-order mark.
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("\xef\xbb\xbf"));
        // mid(3) drops the three bytes of the mark, and SkipEmptyParts drops the empty piece after
        // a closing line break.
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith(language ? QStringLiteral("Job,Device,IMEI,State") : QStringLiteral("Задание,Устройство,IMEI,Состояние")));
        // Neither failure text contains a double quote, so CSV quoting cannot alter it and a plain
        // search finds it.
        QVERIFY2(lines.at(1).contains(QStringLiteral("869312000000002")) && lines.at(1).contains(failure),
                 qPrintable(lines.at(1)));
        view->close();
    }

    // What a relay said is shown as text: markup in a tooltip stays markup to
    // read, a control character is shown escaped on the one line of its row,
    // and the CSV holds the text itself.
    void outside_text_shown_plainly()
    {
        Rig rig({36});
        QFile::remove(Journal::default_path());
        // A \x escape takes as many hex digits as follow it. Here a bracket or a space ends each
        // one; a letter from a to f put in its place would be swallowed.
        const QString imei = QStringLiteral("<b>x</b>\x1b[2J");
        const QString result = QStringLiteral("<i>one</i>\ntwo\t\x1b]0;title\x07 & Склад");
        {
            // The block destroys this Journal before the view reads the same file.
            Journal journal;
            QString error;
            QVERIFY2(journal.open(Journal::default_path(), &error), qPrintable(error));
            const qint64 job = journal.add_job(QStringLiteral("info"), QStringLiteral("--relay r:1"), {imei}, &error);
            QVERIFY(job > 0);
            JournalUnit u;
            UnitOutcome failed;
            failed.state = UnitState::Failed;
            failed.result = Message::plain(result);
            QVERIFY(journal.claim(job, &u, &error) && journal.finish(u.id, failed, &error));
        }
        JournalView *view = open_view(rig.window.get());
        QVERIFY(view);
        auto *table = view->findChild<QTableWidget *>(QStringLiteral("journal_rows"));
        QCOMPARE(table->rowCount(), 1);
        // Each control character becomes a visible escape: the single ESC turns into the four
        // characters \x1b, and in the result the line break becomes \n and the bell \x07. Tags,
        // the ampersand and Cyrillic stay as they are.
        const QString shown_device = QStringLiteral("<b>x</b>\\x1b[2J");
        const QString shown_result = QStringLiteral("<i>one</i>\\ntwo\\t\\x1b]0;title\\x07 & Склад");
        QCOMPARE(table->item(0, 1)->text(), shown_device);
        QCOMPARE(table->item(0, 5)->text(), shown_result);
        for (int c = 0; c < table->columnCount(); ++c) {
            const QString text = table->item(0, c)->text();
            // Rules out the control characters below 0x20 and those from 0x7f to 0x9f, in every
            // column.
            for (const QChar ch : text)
                QVERIFY2(ch.unicode() >= 0x20 && (ch.unicode() < 0x7f || ch.unicode() > 0x9f), qPrintable(text));
            // What a tooltip shows: rich text when it looks like it, as QToolTip decides.
            const QString tip = table->item(0, c)->toolTip();
            QTextDocument seen;
            // A tooltip taken as rich text must have its tags escaped: &lt;b&gt; reads back as
            // <b>, whereas a raw <b> would vanish from toPlainText() and fail the comparison with
            // the cell.
            if (Qt::mightBeRichText(tip))
                seen.setHtml(tip);
            else
                seen.setPlainText(tip);
            QCOMPARE(seen.toPlainText(), text);
        }

        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("journal.csv"));
        QString error;
        QVERIFY2(view->export_csv(csv, &error), qPrintable(error));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("\xef\xbb\xbf"));
        const QString text = QString::fromUtf8(bytes.mid(3));
        // The device holds no comma, quote or line break, so it stands unquoted between commas.
        // The result contains a line break and must be quoted, which is also why the whole text is
        // searched and not split into lines.
        QVERIFY2(text.contains(QLatin1Char(',') + imei + QLatin1Char(',')), qPrintable(text));
        QVERIFY2(text.contains(QLatin1Char('"') + result + QLatin1Char('"')), qPrintable(text));
        view->close();
    }

    // Long results, command lines and paths leave every column in reach: the
    // columns up to the result and its header are in view on opening, every
    // header is whole, and a cell cut short reads whole in a tooltip that
    // fits on the screen, markup or not.
    void long_texts_leave_columns_in_reach()
    {
        Rig rig({36});
        QFile::remove(Journal::default_path());
        QString result;
        for (int i = 0; i < 12; ++i)
            result += QStringLiteral("прежняя попытка не дождалась конца %1; ").arg(i);
        QString folders;
        for (int i = 0; i < 20; ++i)
            folders += QStringLiteral("/склад-%1-резерв").arg(i);
        // Comes to 350 characters: 4 for /srv, 310 for the twenty folders, 16 for the IMEI part
        // and 20 for the file name. There is no space in it, so a tooltip that wraps only between
        // words could not break it.
        const QString backup = QStringLiteral("/srv%1/869312000000001/20270103-010203.psf").arg(folders);
        {
            Journal journal;
            QString error;
            QVERIFY2(journal.open(Journal::default_path(), &error), qPrintable(error));
            const qint64 job = journal.add_job(QStringLiteral("backup"), backup.left(230),
                                               {"869312000000001", "869312000000002"}, &error);
            QVERIFY(job > 0);
            // The same long result twice, the second starting with a tag, so tooltips are measured
            // for plain text and for text that looks like markup. Each turn claims the next of the
            // two units.
            for (const QString &text : {result, QStringLiteral("<b>склад</b> ") + result}) {
                JournalUnit u;
                UnitOutcome done;
                done.result = Message::plain(text);
                done.backup = backup;
                QVERIFY(journal.claim(job, &u, &error) && journal.finish(u.id, done, &error));
            }
        }
        JournalView *view = open_view(rig.window.get());
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        auto *table = view->findChild<QTableWidget *>(QStringLiteral("journal_rows"));
        QCOMPARE(table->rowCount(), 2);
        QHeaderView *header = table->horizontalHeader();
        const int result_column = 5;
        // Ties the column number to its header, so a change in column order fails here and not in
        // the width checks.
        QCOMPARE(table->horizontalHeaderItem(result_column)->text(), QStringLiteral("Результат"));
        // Left edge plus width gives the column's right edge in the viewport, which must lie
        // within the visible width before any scrolling.
        QVERIFY2(header->sectionViewportPosition(result_column) + header->sectionSize(result_column)
                     <= table->viewport()->width(),
                 qPrintable(QString::number(header->sectionSize(result_column))));
        for (int c = 0; c < table->columnCount(); ++c) {
            const int text = header->fontMetrics().horizontalAdvance(table->horizontalHeaderItem(c)->text());
            // The header text has to be narrower than its section, and no section may be wider
            // than the viewport, or part of that column could not be seen at once.
            QVERIFY2(text < header->sectionSize(c) && header->sectionSize(c) <= table->viewport()->width(),
                     qPrintable(table->horizontalHeaderItem(c)->text()));
        }
        const QRect screen = view->screen()->availableGeometry();
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c : {result_column, 8, 9}) {
                // An empty tooltip would show nothing, and the check for a visible tip below would
                // fail.
                QToolTip::showText(screen.topLeft(), table->item(r, c)->toolTip(), table);
                QWidget *tip = nullptr;
                // QTipLabel is private to Qt, so it is recognised by class name among the
                // top-level widgets; hidden ones are passed over.
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->inherits("QTipLabel") && w->isVisible())
                        tip = w;
                QVERIFY(tip);
                QVERIFY2(tip->width() <= screen.width(),
                         qPrintable(QStringLiteral("%1, %2: %3").arg(r).arg(c).arg(tip->width())));
                QToolTip::hideText();
            }
        view->close();
    }

    // A damaged journal is said to be, in red, never shown as empty; the
    // next journal looked at is said plainly, a path with markup as written.
    void damaged_journal_said()
    {
        Rig rig({36});
        write_journal();
        QTemporaryDir dir;
        const QString damaged = dir.filePath(QStringLiteral("journal.sqlite"));
        {
            QFile from(Journal::default_path());
            QVERIFY(from.open(QIODevice::ReadOnly));
            QByteArray bytes = from.readAll();
            QVERIFY(bytes.size() >= 4096);
            // Overwrites the middle half and keeps the size: of 4096 bytes, 1024 to 3071 change.
            // The first quarter stays intact, so the damage is not visible from the start of the
            // file.
            for (int i = bytes.size() / 4; i < bytes.size() * 3 / 4; ++i)
                bytes[i] = char(0x5a ^ i);
            QFile to(damaged);
            QVERIFY(to.open(QIODevice::WriteOnly) && to.write(bytes) == bytes.size());
        }
        JournalView *view = open_view(rig.window.get());
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        auto *table = view->findChild<QTableWidget *>(QStringLiteral("journal_rows"));
        auto *where = view->findChild<QLabel *>(QStringLiteral("journal_path"));
        // The sound journal is checked first, so the red seen later is known to come from loading
        // the damaged copy.
        QCOMPARE(table->rowCount(), 3);
        QVERIFY(!drawn_red(where));
        view->load(damaged);
        // The rows of the sound journal must be gone, so that they are not taken for the damaged
        // one's.
        QCOMPARE(table->rowCount(), 0);
        QVERIFY2(where->text().startsWith(QStringLiteral("Журнал не читается: %1 is damaged").arg(QDir::toNativeSeparators(damaged))),
                 qPrintable(where->text()));
        QVERIFY(drawn_red(where));
        // The folders in this path are not created, so the view finds no journal there. The same
        // label must lose its red and show the tags as written.
        const QString marked = dir.filePath(QStringLiteral("<b>склад</b>/journal.sqlite"));
        view->load(marked);
        QVERIFY2(where->text().startsWith(QStringLiteral("Журнала нет")), qPrintable(where->text()));
        QVERIFY(!drawn_red(where));
        QVERIFY(!shown_as_markup(where));
        view->close();
    }

    // No journal yet: the view says where it would be, and makes none.
    void no_journal_yet()
    {
        Rig rig({36});
        QFile::remove(Journal::default_path());
        JournalView *view = open_view(rig.window.get());
        QVERIFY(view);
        QCOMPARE(view->findChild<QTableWidget *>(QStringLiteral("journal_rows"))->rowCount(), 0);
        QVERIFY(view->findChild<QLabel *>(QStringLiteral("journal_path"))->text().startsWith(QStringLiteral("Журнала нет")));
        // Checked after the view has opened, as opening a database for writing could have created
        // the file.
        QVERIFY(!QFile::exists(Journal::default_path()));
        view->close();
    }
};

QTEST_MAIN(TestJournalView)
#include "tst_journal_view.moc"
