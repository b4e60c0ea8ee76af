// The journal of fleet jobs: trackers go waiting, running, done or failed, a
// tracker is never taken twice, and a run killed at any moment and resumed
// does every tracker that is not done and none twice.
#include "journal.h"

#include "test_programs.h"
#include "tool/run_tool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <csignal>

namespace {

// What the tool writes on standard output, byte for byte (its CSV's mark included).
QByteArray tool_bytes(const QStringList &args)
{
    // Runs the tool apart from the tool() helper so that the output stays raw bytes. A QString in
    // between would hide the byte order mark and any encoding difference the CSV tests look for.
    QProcess p;
    p.start(pexo_tool_program(), args);
    // A timeout, a crash and a non-zero exit all come back as an empty array. A caller that
    // compares with real CSV bytes, which hold at least the header line, therefore fails instead
    // of passing on a broken run.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void job_as_people_read_it_data()
    {
        // The details of a job are either a JSON object or plain words, and the rows cover both.
        // In JSON, the "action" array gives the words and the other keys become options.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("text");
        // The word holding a space is quoted so the line can be read back as separate arguments,
        // while the relay address needs no quotes.
        QTest::newRow("fleet") << "set"
                               << R"({"action":["set","sim[0].apn=a b"],"relay":"10.0.0.1:25501"})"
                               << R"(set "sim[0].apn=a b" --relay 10.0.0.1:25501)";
        // An array repeats its option for each element, and true gives the bare option without a
        // value. The order matters too: QJsonObject hands out its keys sorted, label before set,
        // yet --set is expected before --label.
        QTest::newRow("production line")
            << "provision" << R"({"firmware":"/fw.pbf","set":["a=1","b=2"],"label":true,"printer":"zebra"})"
            << "provision --firmware /fw.pbf --set a=1 --set b=2 --label --printer zebra";
        // Details that are not JSON are put after the action as they stand; empty details, as in
        // the next row, add no trailing space.
        QTest::newRow("words") << "backup" << "/srv/backups" << "backup /srv/backups";
        QTest::newRow("nothing") << "info" << "" << "info";
    }
    void job_as_people_read_it()
    {
        QFETCH(QString, action);
        QFETCH(QString, details);
        QFETCH(QString, text);
        JournalJob job;
        job.action = action;
        job.details = details;
        QCOMPARE(journal_job_text(job), text);
    }

    void states_of_a_job()
    {
        Journal journal;
        QString error;
        QVERIFY2(journal.open(dir_.filePath(QStringLiteral("states.sqlite")), &error), qPrintable(error));
        // 111 is named twice on purpose: four names go in and three rows must come out, in the
        // order of first mention.
        const qint64 job = journal.add_job(QStringLiteral("backup"), QStringLiteral("DIR"),
                                           {"111", "222", "333", "111"}, &error);
        QVERIFY2(job > 0, qPrintable(error));
        QCOMPARE(journal.units(job).size(), 3);  // a tracker named twice is one row

        JournalUnit a, b, c, d;
        QVERIFY(journal.claim(job, &a, &error));
        QVERIFY(journal.claim(job, &b, &error));
        QVERIFY(journal.claim(job, &c, &error));
        QCOMPARE(QStringList({a.device, b.device, c.device}), QStringList({"111", "222", "333"}));
        QCOMPARE(a.state, UnitState::Running);
        // The attempt is counted when the tracker is claimed, not when it is finished, so a run
        // killed in between has still used one.
        QCOMPARE(a.attempts, 1);
        // claim() returns false both when no tracker waits and when the journal fails; the empty
        // error tells the two apart. The worker's loop depends on this, as it ends on false and
        // then takes its exit code from the error.
        QVERIFY(!journal.claim(job, &d, &error));  // all taken
        QVERIFY(error.isEmpty());

        // The state is not set here, and the row is expected to be done below, so a fresh
        // UnitOutcome stands for success. Failed and Waiting have to be asked for.
        UnitOutcome done;
        done.result = Message::plain(QStringLiteral("saved, \"quoted\""));
        done.backup = QStringLiteral("/backups/111/a.psf");
        QVERIFY(journal.finish(a.id, done, &error));
        QVERIFY(!journal.finish(a.id, done, &error));  // not running any more: left alone
        UnitOutcome failed;
        failed.state = UnitState::Failed;
        failed.result = Message::plain(QStringLiteral("lost"));
        QVERIFY(journal.finish(b.id, failed, &error));
        UnitOutcome later;
        // Finishing as Waiting gives the tracker back to the queue: 333 can be claimed again,
        // while 111 (done) and 222 (failed) cannot.
        later.state = UnitState::Waiting;
        later.result = Message::plain(QStringLiteral("busy"));
        QVERIFY(journal.finish(c.id, later, &error));
        // Only the one waiting again is taken again, with its second attempt.
        QVERIFY(journal.claim(job, &d, &error));
        QCOMPARE(d.device, QStringLiteral("333"));
        QCOMPARE(d.attempts, 2);
        QVERIFY(!journal.claim(job, &d, &error));

        // At this point 111 is done, 222 failed and 333 is running its second attempt, which is
        // the state a crash would leave.
        const QVector<JournalUnit> units = journal.units(job);
        QCOMPARE(units.at(0).state, UnitState::Done);
        QCOMPARE(units.at(0).backup, QStringLiteral("/backups/111/a.psf"));
        QVERIFY(units.at(0).finished.isValid());
        QCOMPARE(units.at(1).state, UnitState::Failed);
        QCOMPARE(units.at(2).state, UnitState::Running);
        // A crash leaves it running; resumed, it waits again.
        QCOMPARE(journal.resume(job, false, false, &error), 1);
        // resume() returned 1 because 333 alone was running. With both flags false the failed 222
        // is not put back, and read_by_the_tool() later counts on exactly one done, one failed and
        // one waiting.
        QCOMPARE(journal.units(job).at(2).state, UnitState::Waiting);

        const QStringList csv = journal.csv().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // One header line and one line for each of the three trackers; the quoted result holds no
        // line break, so splitting on CRLF is enough here.
        QCOMPARE(csv.size(), 4);
        QVERIFY(csv.at(0).startsWith(QStringLiteral("job,action,device,imei,device_type,state,step,attempts")));
        // The empty fields between 111 and done are imei and device_type, the one after done is
        // step, and 1 is the number of attempts.
        QVERIFY2(csv.at(1).contains(QStringLiteral(",111,,,done,,1,")), qPrintable(csv.at(1)));
        // The result holds a comma and quotes, so the field is wrapped in quotes and each inner
        // quote is doubled.
        QVERIFY2(csv.at(1).contains(QStringLiteral("\"saved, \"\"quoted\"\"\"")), qPrintable(csv.at(1)));

        // Opened again, it holds the same.
        Journal again;
        // The first Journal is still open here, so this also shows that two connections to one
        // file can live side by side and see the same committed rows.
        QVERIFY(again.open(dir_.filePath(QStringLiteral("states.sqlite")), &error));
        QCOMPARE(again.jobs().size(), 1);
        QCOMPARE(again.jobs().first().action, QStringLiteral("backup"));
        QCOMPARE(again.units(job).at(1).result, QStringLiteral("lost"));
    }

    // What the tool shows of it: the jobs with their states, one job's
    // trackers, and all of it as CSV.
    void read_by_the_tool()
    {
        // The journal that states_of_a_job() filled, now read by the tool in a process of its own.
        const QString path = dir_.filePath(QStringLiteral("states.sqlite"));
        const Run list = tool({"journal", "--journal", path, "list"});
        QCOMPARE(list.status, 0);
        QVERIFY2(list.out.contains(QStringLiteral("backup DIR: 1 done, 1 failed, 1 waiting")), qPrintable(list.out));
        const QJsonObject json =
            QJsonDocument::fromJson(tool({"journal", "--journal", path, "--json", "list"}).out.toUtf8()).object();
        const QJsonObject job = json.value("jobs").toArray().at(0).toObject();
        QCOMPARE(job.value("action").toString(), QStringLiteral("backup"));
        QCOMPARE(job.value("states").toObject().value("done").toInt(), 1);

        const Run show = tool({"journal", "--journal", path, "show", QString::number(job.value("job").toInt())});
        QCOMPARE(show.status, 0);
        // Three line ends for three trackers: show prints one line for each and no heading.
        QCOMPARE(show.out.count(QLatin1Char('\n')), 3);
        QVERIFY2(show.out.contains(QStringLiteral("111  done  attempts 1  saved, \"quoted\"  backup /backups/111/a.psf")),
                 qPrintable(show.out));

        Journal journal;
        QString error;
        QVERIFY(journal.open(path, &error));
        // The tool's raw output must equal what the library makes of the same journal, so the
        // export has no second formatting of its own.
        QCOMPARE(tool_bytes({"journal", "--journal", path, "export", "--csv"}), journal_csv_bytes(journal.csv()));

        const Run none = tool({"journal", "--journal", dir_.filePath(QStringLiteral("none.sqlite")), "list"});
        QCOMPARE(none.status, 1);
        QVERIFY(none.err.contains(QStringLiteral("no journal at")));
        // SQLite creates a missing file when it opens one for writing, so a mistyped path could
        // leave an empty journal behind. Listing must not do that.
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("none.sqlite"))));
        // An unknown job ends with status 1, like a missing journal, while an export without its
        // format is a usage error with status 2.
        QCOMPARE(tool({"journal", "--journal", path, "show", "99"}).status, 1);
        QCOMPARE(tool({"journal", "--journal", path, "export"}).status, 2);
    }

    // A result is read in the reader's language, whichever the writer spoke;
    // text from outside stays as it came, and the row keeps the writer's words
    // for readers that know no codes.
    void results_in_the_readers_language()
    {
        const QString path = dir_.filePath(QStringLiteral("languages.sqlite"));
        QTranslator russian;
        QVERIFY(russian.load(QStringLiteral(":/pexo-tool_ru.qm")));
        // One message is the argument of another, so rendering has to translate the inner one too
        // before it goes into the outer one. unit-7 is data and must come through unchanged in
        // both languages.
        const Message said = Message::tr("PexoTool", "%1; tried again later")
                                 .arg(Message::tr("PexoTool", "the relay server lists no device '%1'")
                                          .arg(QStringLiteral("unit-7")));
        const QString english = said.text(), in_russian = said.text(&russian);
        // Guards the rest of the test: if the catalogue lacked these phrases both texts would be
        // equal, and the later comparisons would prove nothing.
        QVERIFY(english != in_russian && in_russian.contains(QStringLiteral("unit-7")));
        // The text is the same as a phrase that could be translated, so a lookup by text would
        // wrongly change it. Being stored through Message::plain() is what keeps it as it came.
        const QString outside = QStringLiteral("firmware sent");  // a message's source, but from outside
        qint64 job = 0;
        {
            Journal journal;
            QString error;
            QVERIFY(journal.open(path, &error));
            job = journal.add_job(QStringLiteral("backup"), QStringLiteral("{}"),
                                  {QStringLiteral("unit-7"), QStringLiteral("unit-8")}, &error);
            QVERIFY(job > 0);
            // Written by a run that speaks Russian.
            QVERIFY(QCoreApplication::installTranslator(&russian));
            JournalUnit u;
            UnitOutcome o;
            o.state = UnitState::Failed;
            o.result = said;
            // The outcome is kept in a flag and checked after the translator is removed. A QVERIFY
            // here would return at once on failure and leave Russian installed for the tests that
            // follow.
            const bool first = journal.claim(job, &u, &error) && journal.finish(u.id, o, &error);
            o.result = Message::plain(outside);
            const bool second = journal.claim(job, &u, &error) && journal.finish(u.id, o, &error);
            QCoreApplication::removeTranslator(&russian);
            QVERIFY2(first && second, qPrintable(error));
        }
        Journal reader;
        QString error;
        QVERIFY(reader.open(path, &error, Journal::Mode::ReadOnly));
        // No catalogue is set yet, so the reader gives the English source text although a Russian
        // run wrote the row.
        QCOMPARE(reader.units(job).at(0).result, english);
        QCOMPARE(reader.units(job).at(1).result, outside);
        QVERIFY(reader.csv().contains(english));
        // The same open reader changes language, so the text is built at each read and not kept
        // from the first one.
        reader.set_catalogue(&russian);
        QCOMPARE(reader.units(job).at(0).result, in_russian);
        QCOMPARE(reader.all_units().at(0).result, in_russian);
        QCOMPARE(reader.units(job).at(1).result, outside);
        QVERIFY(reader.csv().contains(in_russian));

        const QStringList show{"journal", "--journal", path, "show", QString::number(job)};
        const Run in_english = tool(QStringList(show) << "--lang" << "en");
        QVERIFY2(in_english.out.contains(english), qPrintable(in_english.out));
        const Run by_default = tool(show);
        QVERIFY2(by_default.out.contains(in_russian), qPrintable(by_default.out));

        // The row's own text is the writer's; a code no message of ours has leaves it as the result.
        {
            // A plain SQLite connection, under its own name, sees the stored columns without the
            // translation that Journal adds on reading.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("languages"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT result FROM units ORDER BY id")) && q.next());
            QCOMPARE(q.value(0).toString(), in_russian);
            // Both rows get a result_code that is valid JSON but names no message, so reading has
            // to fall back on the result column.
            QVERIFY(q.exec(QStringLiteral("UPDATE units SET result_code = '{\"s\": 1}'")));
            db.close();
        }
        // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed, which is
        // why both live in the block above.
        QSqlDatabase::removeDatabase(QStringLiteral("languages"));
        // Without a catalogue the first row read as English before. That it now reads as Russian
        // shows the text comes from the stored column and not from the code.
        reader.set_catalogue(nullptr);
        QCOMPARE(reader.units(job).at(0).result, in_russian);
        QCOMPARE(reader.units(job).at(1).result, outside);
    }

    void csv_fields_data()
    {
        // Two rules apply in turn. A field that starts with =, +, -, @, a tab or a carriage return
        // gets an apostrophe in front, so a spreadsheet takes it as text. Then a field with a
        // comma, a quote or a line break is wrapped in quotes.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "869312000000001" << "869312000000001";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("formula") << "=1+2" << "'=1+2";
        QTest::newRow("command") << "=cmd|' /C calc'!A0" << "'=cmd|' /C calc'!A0";
        QTest::newRow("plus") << "+7 999 000-00-00" << "'+7 999 000-00-00";
        QTest::newRow("minus, even a number") << "-5" << "'-5";
        QTest::newRow("at") << "@SUM(A1:A9)" << "'@SUM(A1:A9)";
        // A tab calls for the apostrophe but not for quotes; the carriage return in the next row
        // calls for both, and the apostrophe goes inside the quotes.
        QTest::newRow("tab first") << "\t=1" << "'\t=1";
        QTest::newRow("carriage return first") << "\r=1" << "\"'\r=1\"";
        // Both rules on one field: the leading = gets the apostrophe, the comma calls for the
        // outer quotes, and each of the four inner quotes is doubled.
        QTest::newRow("formula with a separator and quotes")
            << "=HYPERLINK(\"http://x\",\"y\")" << "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"";
        // The sign counts only as the first character, so ordinary text with signs inside is left
        // alone.
        QTest::newRow("sign inside") << "a=b-c+d@e" << "a=b-c+d@e";
        QTest::newRow("separator") << "saved, kept" << "\"saved, kept\"";
        QTest::newRow("line break") << "one\ntwo" << "\"one\ntwo\"";
        QTest::newRow("Cyrillic") << "Камаз №5" << "Камаз №5";
    }
    void csv_fields()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(journal_csv_field(text), field);
    }

    // A journal that holds what a relay said: the CSV keeps it as text for a
    // spreadsheet, in UTF-8 that spreadsheets on Windows read as such, to a
    // file as to standard output; the tool's lines show its control
    // characters escaped, its JSON the text itself.
    void outside_text_in_the_tool()
    {
        const QString path = dir_.filePath(QStringLiteral("outside.sqlite"));
        // Chosen to meet several rules at once: the leading = needs the apostrophe, the line break
        // needs quotes in CSV, and the escape character and tab must not reach a terminal raw.
        const QString hostile = QStringLiteral("=1+2\x1b[2J\tx\ny");
        // Here @SUM is not at the start and a semicolon is not the separator, so the CSV field
        // stays without apostrophe or quotes.
        const QString result = QStringLiteral("Склад №5\x1b]0;title\x07; @SUM(A1)");
        qint64 job = 0;
        {
            Journal journal;
            QString error;
            QVERIFY2(journal.open(path, &error), qPrintable(error));
            job = journal.add_job(QStringLiteral("info"), QStringLiteral("{\"action\":[\"info\"],\"relay\":\"r:1\"}"),
                                  {hostile, QStringLiteral("-5")}, &error);
            QVERIFY(job > 0);
            JournalUnit u;
            UnitOutcome o;
            o.result = Message::plain(result);
            QVERIFY(journal.claim(job, &u, &error) && journal.finish(u.id, o, &error));
        }
        Journal journal;
        QString error;
        QVERIFY(journal.open(path, &error));
        const QString csv = journal.csv();
        QVERIFY2(csv.contains(QStringLiteral(",\"'=1+2\x1b[2J\tx\ny\",,,done,,1,")), qPrintable(csv));
        QVERIFY2(csv.contains(QStringLiteral(",Склад №5\x1b]0;title\x07; @SUM(A1),")), qPrintable(csv));
        // The second tracker was not claimed, so it is waiting with 0 attempts; its name -5 gets
        // the apostrophe although it reads as a number.
        QVERIFY2(csv.contains(QStringLiteral(",'-5,,,waiting,,0,")), qPrintable(csv));

        const QByteArray bytes = journal_csv_bytes(csv);
        // The three bytes before the header are the UTF-8 byte order mark. journal_csv_bytes()
        // adds it, as csv() returns text and not encoded bytes.
        QVERIFY(bytes.startsWith("\xef\xbb\xbfjob,action,device,imei,"));
        QVERIFY(bytes.contains("\xd0\xa1\xd0\xba\xd0\xbb\xd0\xb0\xd0\xb4"));  // "Склад" in UTF-8
        QCOMPARE(tool_bytes({"journal", "--journal", path, "export", "--csv"}), bytes);
        const QString file = dir_.filePath(QStringLiteral("outside.csv"));
        QCOMPARE(tool({"journal", "--journal", path, "export", "--csv", "-o", file}).status, 0);
        QCOMPARE(read_all(file), bytes);

        const Run show = tool({"journal", "--journal", path, "show", QString::number(job)});
        QCOMPARE(show.status, 0);
        const QStringList lines = show.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Two trackers give two lines although the first name holds a line break. Without the
        // escaping, that name could pass for a further line of output.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("=1+2\\x1b[2J\\tx\\ny  done  attempts 1  Склад №5\\x1b]0;title\\x07; @SUM(A1)"));
        QCOMPARE(lines.at(1), QStringLiteral("-5  waiting  attempts 0"));
        const QJsonArray units =
            QJsonDocument::fromJson(tool({"journal", "--journal", path, "--json", "show", QString::number(job)}).out.toUtf8())
                .object()
                .value("trackers")
                .toArray();
        // JSON has its own escaping, so a program that parses it gets back the exact name, with no
        // apostrophe and no visible escapes.
        QCOMPARE(units.at(0).toObject().value("device").toString(), hostile);
        QCOMPARE(units.at(0).toObject().value("result").toString(), result);
    }


    // A job is run by one process at a time: one that lives keeps it, on this
    // host or (by its heartbeat) on another; one that has gone leaves it.
    void one_run_a_job_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("pid_alive");
        QTest::addColumn<int>("heard_s_ago");
        // The exit code of the worker's take mode: 0 when the job was taken, 8 when another run
        // holds it.
        QTest::addColumn<int>("status");
        QTest::newRow("this host, alive") << "" << true << 1 << 8;
        // On this host an ended process frees the job at once, even with a heartbeat one second
        // old. The next row shows the other side: a living process that has been silent for 600
        // seconds loses it.
        QTest::newRow("this host, ended") << "" << false << 1 << 0;
        QTest::newRow("this host, alive but silent") << "" << true << 600 << 0;
        // A process identifier means nothing on another host, so the heartbeat alone decides: one
        // second old holds the job, 600 seconds old gives it up.
        QTest::newRow("another host, heard of") << "elsewhere" << false << 1 << 8;
        QTest::newRow("another host, silent") << "elsewhere" << false << 600 << 0;
    }
    void one_run_a_job()
    {
        QFETCH(QString, host);
        QFETCH(bool, pid_alive);
        QFETCH(int, heard_s_ago);
        QFETCH(int, status);
        const QString path = dir_.filePath(QStringLiteral("owners.sqlite"));
        qint64 job = 0;
        {
            Journal journal;
            QString error;
            QVERIFY2(journal.open(path, &error), qPrintable(error));
            job = journal.add_job(QStringLiteral("info"), QString(), {QStringLiteral("111")}, &error);
            QVERIFY(job > 0);
        }
        // A process that has ended, or this one (which lives), stands for the owner.
        qint64 pid = QCoreApplication::applicationPid();
        if (!pid_alive) {
            // Any program of ours that ends at once (the worker without
            // arguments); its identifier taken while it runs, as Windows forgets
            // it once the process has ended.
            QProcess ended;
            // The slot runs on the started signal and catches the identifier while the process
            // exists; the wait below then makes sure it has ended before the number is used.
            connect(&ended, &QProcess::started, this, [&] { pid = ended.processId(); });
            ended.start(journal_worker_program(), QStringList());
            QVERIFY(ended.waitForFinished());
            QVERIFY(pid != QCoreApplication::applicationPid());
        }
        {
            const QString name = QStringLiteral("owner-%1").arg(QTest::currentDataTag());
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Writes the owner straight into the row, over whatever add_job() left there, because
            // a foreign host or an old heartbeat cannot be had through Journal itself.
            q.prepare(QStringLiteral("UPDATE jobs SET owner = 'someone', owner_host = ?, owner_pid = ?, heartbeat = ? "
                                     "WHERE id = ?"));
            // An empty host in the data means this one, written exactly as Journal names it, or
            // the owner would look like one on another machine.
            q.addBindValue(host.isEmpty() ? Journal::self().host : host);
            q.addBindValue(pid);
            q.addBindValue(QDateTime::currentDateTimeUtc().addSecs(-heard_s_ago).toString(Qt::ISODateWithMs));
            q.addBindValue(job);
            QVERIFY(q.exec());
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("owner-%1").arg(QTest::currentDataTag()));
        // The attempt is made from another process, since an owner with this process's identifier
        // has to look like a stranger to the one that asks.
        QProcess taker;
        taker.start(journal_worker_program(), {QStringLiteral("take"), path, QString::number(job)});
        QVERIFY(taker.waitForFinished(30000));
        QCOMPARE(taker.exitCode(), status);
        // A job held elsewhere gives this process nothing either.
        Journal journal;
        QString error;
        QVERIFY(journal.open(path, &error));
        JournalUnit unit;
        // This Journal did not call take_job(), so claim() refuses in every row, also where the
        // worker was able to take the job. The error is set, which tells this from a job with no
        // tracker waiting.
        QCOMPARE(journal.claim(job, &unit, &error), false);
        QVERIFY(!error.isEmpty());
    }

    // A damaged file is an error that names it, never an empty journal; a
    // journal is read without writing anything.
    void damaged_journal_is_said()
    {
        const QString path = dir_.filePath(QStringLiteral("damaged.sqlite"));
        {
            Journal journal;
            QString error;
            QVERIFY(journal.open(path, &error));
            QStringList many;
            // The number is padded to five digits, so 7 gives 869312000000007, fifteen digits like
            // an IMEI. The 400 rows make the file large enough to have a page to damage past the
            // first ones.
            for (int i = 0; i < 400; ++i)
                many << QStringLiteral("8693120000%1").arg(i, 5, 10, QLatin1Char('0'));
            QVERIFY(journal.add_job(QStringLiteral("backup"), QStringLiteral("DIR"), many, &error) > 0);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 3 * 4096);
        // Overwrites bytes 8192 to 12287 and leaves the start of the file intact. It still looks
        // like an SQLite database, so the damage has to be found by checking the content.
        f.seek(2 * 4096);
        f.write(QByteArray(4096, '\x5a'));
        f.close();
        Journal journal;
        QString error;
        // Opening itself must fail. If the damage showed up only at a later query, a reader could
        // already have given out part of the journal.
        QVERIFY(!journal.open(path, &error, Journal::Mode::ReadOnly));
        QVERIFY2(error.contains(QStringLiteral("damaged")) && error.contains(QStringLiteral("damaged.sqlite")),
                 qPrintable(error));
        for (const QStringList &args : {QStringList{"list"}, QStringList{"show", "1"}, QStringList{"export", "--csv"}}) {
            const Run r = tool(QStringList{"journal", "--journal", path} + args);
            // Damage has a status of its own, 9, apart from 1 for a missing journal, and standard
            // output stays empty so that a script cannot take a partial list for a whole one.
            QCOMPARE(r.status, 9);
            QVERIFY2(r.err.contains(QStringLiteral("damaged.sqlite")), qPrintable(r.err));
            QVERIFY(r.out.isEmpty());
        }
    }

    // Reading needs no write access: a journal on a read-only mount is listed.
    void read_from_a_read_only_folder()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
            QSKIP("no unshare: no read-only mount of our own");
        const QString folder = dir_.filePath(QStringLiteral("ro"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("journal.sqlite"));
        {
            Journal journal;
            QString error;
            QVERIFY(journal.open(path, &error));
            QVERIFY(journal.add_job(QStringLiteral("backup"), QStringLiteral("DIR"), {QStringLiteral("111")}, &error));
        }
        // The folder is bound onto itself, because only a mount point can be remounted read-only.
        // Exit code 99 keeps a failed mount apart from the tool's own failures, and shift drops
        // the folder so that the tool's command line is what remains to run.
        const QString script = QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 99\n"
                                              "shift; exec \"$@\"");
        QProcess p;
        // The options -rm give user and mount namespaces of their own with root mapped inside, so
        // no real root is needed and the mount vanishes with the process. The second sh becomes
        // $0, which makes the folder $1.
        p.start(QStringLiteral("unshare"), {"-rm", "sh", "-c", script, "sh", folder, pexo_tool_program(), "journal",
                                            "--journal", path, "list"});
        QVERIFY(p.waitForFinished(30000));
        if (p.exitCode() == 99)
            QSKIP("a read-only mount cannot be made here");
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("backup DIR: 1 waiting")));
    }

    // Killed (SIGKILL) at chance moments fifty times and resumed each time:
    // in the end every tracker is done once, and no finish was told twice.
    void survives_being_killed()
    {
        const QString path = dir_.filePath(QStringLiteral("killed.sqlite"));
        const QString told = dir_.filePath(QStringLiteral("told.txt"));
        QStringList imeis;
        for (int i = 0; i < 120; ++i)
            imeis << QStringLiteral("8693120000%1").arg(i, 5, 10, QLatin1Char('0'));
        qint64 job = 0;
        {
            Journal journal;
            QString error;
            QVERIFY2(journal.open(path, &error), qPrintable(error));
            job = journal.add_job(QStringLiteral("set"), QStringLiteral("track.every_s=30"), imeis, &error);
            QVERIFY(job > 0);
            journal.release_job(job);  // for the workers to take
        }
        // The fixed seed repeats the same delays, 5 to 59 ms, in each run of the test; where in
        // its work the worker is hit still depends on the machine.
        QRandomGenerator chance(7);
        int killed = 0;
        for (int run = 0; run < 50; ++run) {
            QProcess worker;
            worker.start(journal_worker_program(), {path, QString::number(job), told});
            QVERIFY(worker.waitForStarted());
            QThread::msleep(chance.bounded(5, 60));
            // A worker may have ended by itself, for example when no tracker is left, so only
            // those still running are killed and counted.
            if (worker.state() == QProcess::Running) {
                worker.kill();  // SIGKILL; TerminateProcess on Windows
                ++killed;
            }
            // The killed worker must be gone before the next one starts: take_job() frees a job
            // whose owner on this host has ended, and would find it held while that process lives.
            QVERIFY(worker.waitForFinished(10000));
        }
        // One run without a kill does whatever is left, and its exit code 0 shows that the last
        // dead owner did not block the job.
        QProcess last;
        last.start(journal_worker_program(), {path, QString::number(job), told});
        QVERIFY(last.waitForFinished(60000));
        QCOMPARE(last.exitCode(), 0);
        // Without a single kill the test would pass without having tried what it is for.
        QVERIFY(killed > 0);

        Journal journal;
        QString error;
        QVERIFY(journal.open(path, &error));
        const QVector<JournalUnit> units = journal.units(job);
        QCOMPARE(units.size(), imeis.size());
        for (const JournalUnit &u : units) {
            QCOMPARE(u.state, UnitState::Done);
            // The worker sends a tracker ending in 3 back to waiting on its first attempt, so that
            // one needs at least two. A kill between claim and finish adds another, hence a lower
            // bound and not an exact number.
            QVERIFY(u.attempts >= (u.device.endsWith(QLatin1Char('3')) ? 2 : 1));
            QCOMPARE(u.hash_after, QStringLiteral("after-") + u.device);
        }
        QFile f(told);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Looks for repeats and not for 120 lines: a kill between the committed finish() and the
        // write leaves a tracker done but not noted. A line that comes twice would mean one
        // tracker was finished as done twice.
        QCOMPARE(QSet<QString>(lines.begin(), lines.end()).size(), lines.size());
    }
};

// Gives the tests a QCoreApplication without a display, which installTranslator() needs in the
// language test.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
