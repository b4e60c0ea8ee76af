// pexo-tool fleet against a fleet of simulated trackers behind pexo-sim's
// relay: every tracker ends done or failed with its reason, busy and lost ones
// are tried again, backups hold what each tracker held, and a run killed at
// any moment is resumed without doing a tracker twice.
#include "private_cups.h"
#include "run_tool.h"
#include "sim_process.h"

#include "../link/sim_host.h"
#include "relay_messages.h"
#include "settings_blob.h"
#include "settings_file.h"
#include "settings_signature.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <utility>

#include <unistd.h>

namespace {

QString relay_of(const SimBanner &b)
{
    return QStringLiteral("127.0.0.1:%1").arg(b.port);
}

// The backups kept of one tracker.
QStringList backups_of(const QString &dir, const QString &id)
{
    return QDir(QDir(dir).filePath(id)).entryList({"*.psf"}, QDir::Files, QDir::Name);
}

// The setting records of a settings file (without its signed header).
QByteArray records_of(const QString &path)
{
    QByteArray blob;
    QString error;
    if (read_settings_file(path, &blob, &error) != SettingsFileRead::Ok)
        return QByteArray();
    return blob.mid(kSettingsHeaderSize);
}

struct Row {
    QString state;
    int attempts = 0;
    QString finished;
    QString result;
    QString backup;
    int step = 0;
};

// Each row a query gives of the journal, read past the tool.
void for_each_row(const QString &journal, const QString &sql, const QVariantList &values,
                  const std::function<void(const QSqlQuery &)> &row)
{
    const QString name = QStringLiteral("check-%1").arg(QRandomGenerator::global()->generate());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(journal);
        if (QFileInfo::exists(journal) && db.open()) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant &v : values)
                q.addBindValue(v);
            q.exec();
            while (q.next())
                row(q);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The journal's rows of one job by tracker.
QMap<QString, Row> rows_of(const QString &journal, qint64 job)
{
    QMap<QString, Row> rows;
    for_each_row(journal, QStringLiteral("SELECT imei, state, attempts, finished, result, backup, step FROM units WHERE job = ?"),
                 {job}, [&](const QSqlQuery &q) {
        rows.insert(q.value(0).toString(), {q.value(1).toString(), q.value(2).toInt(), q.value(3).toString(),
                                             q.value(4).toString(), q.value(5).toString(), q.value(6).toInt()});
    });
    return rows;
}

// What reached each simulated tracker, by its IMEI, as pexo-sim counts it.
QJsonObject counts_of(const QString &file)
{
    return QJsonDocument::fromJson(read_all(file)).object();
}

int count_at(const QJsonObject &counts, const QString &imei, const char *what)
{
    return counts.value(imei).toObject().value(QLatin1String(what)).toInt();
}

// A firmware file the simulated tracker takes.
QString write_firmware(const QString &dir, const QString &name, int variant = 0)
{
    QByteArray body;
    for (int i = 0; i < 20000; ++i)
        body.append(char((i * 13 + i / 5 + variant) & 0xFF));
    const QString pbf = QDir(dir).filePath(name);
    QFile fw(pbf);
    if (fw.open(QIODevice::WriteOnly))
        fw.write(settings_signature(body) + body);
    return pbf;
}

QJsonObject json_of(const Run &r)
{
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// Holds a tracker through the relay, as another configurator would.
class Holder
{
public:
    bool hold(const SimBanner &b, const QString &id)
    {
        socket_.connectToHost(QStringLiteral("127.0.0.1"), b.port);
        if (!socket_.waitForConnected(5000))
            return false;
        socket_.write(encode_connect_to_dev(make_device_info(id.toLatin1(), QByteArray())));
        // The result packet: the tracker is ours once it came.
        return socket_.waitForBytesWritten(5000) && QTest::qWaitFor([&] { return socket_.bytesAvailable() > 0; }, 5000);
    }
    void release() { socket_.abort(); }

private:
    QTcpSocket socket_;
};

// The production line as a terminal runs it: in a process group of its own,
// which a Ctrl-C at the terminal reaches whole (the line and the label it makes).
class Line_process : public QProcess
{
public:
    Line_process()
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    }
    void interrupt_at_the_terminal() { ::kill(-pid_t(processId()), SIGINT); }

protected:
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    void setupChildProcess() override { ::setpgid(0, 0); }
#endif
};

// A process `parent` started whose first argument is `command`; 0 when none is there.
qint64 child_running(qint64 parent, const QString &command)
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        const QByteArray stat = read_all(QStringLiteral("/proc/%1/stat").arg(pid));
        // "PID (NAME) STATE PPID ...": the name may hold anything but the last ')'.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields.at(1).toLongLong() != parent)
            continue;
        const QList<QByteArray> argv = read_all(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0');
        if (argv.size() > 1 && argv.at(1) == command.toUtf8())
            return pid.toLongLong();
    }
    return 0;
}

// The control characters of a text, but those of its own format (line ends, tabs).
bool no_controls(const QString &text, const QString &format)
{
    for (const QChar c : text)
        if (!format.contains(c) && (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f)))
            return false;
    return true;
}

// The journal's rows of a job as 'pexo-tool journal show --json' gives them.
QJsonArray shown_rows(const QString &journal, qint64 job)
{
    const Run shown = tool({"journal", "show", QString::number(job), "--json", "--lang", "en", "--journal", journal});
    return QJsonDocument::fromJson(shown.out.toUtf8()).object().value("trackers").toArray();
}

// The newest job of a journal.
qint64 newest_job(const QString &journal)
{
    const Run listed = tool({"journal", "list", "--json", "--journal", journal});
    const QJsonArray jobs = QJsonDocument::fromJson(listed.out.toUtf8()).object().value("jobs").toArray();
    return jobs.isEmpty() ? 0 : qint64(jobs.first().toObject().value("job").toDouble());
}

} // namespace

class TestPexoToolFleet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void every_tracker_ends_done_or_failed();
    void set_keeps_each_trackers_settings();
    void killed_runs_resume_without_doing_a_tracker_twice();
    void production_line_one_unit_after_another();
    void production_line_says_what_failed();
    void production_line_unit_without_imei_gets_its_row();
    void production_line_interrupted_finishes_the_step_under_way_data();
    void production_line_interrupted_finishes_the_step_under_way();
    void production_line_shows_tracker_texts_escaped();
    void resume_beside_a_live_run_is_refused();
    void killed_and_resumed_each_tracker_written_once_data();
    void killed_and_resumed_each_tracker_written_once();
    void nothing_to_do_ends_at_once();
    void wrong_tracker_behind_an_identifier_is_refused();
    void relay_outage_waited_for();
    void journal_on_a_full_disk_stops_every_transfer();
    void relay_texts_reach_the_terminal_escaped();
    void refusals_before_anything_is_connected_data();
    void refusals_before_anything_is_connected();

private:
    QTemporaryDir dir_;
    PrivateCups cups_;
    QString no_cups_;
};

void TestPexoToolFleet::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The line's labels printed reach this queue, through the environment the tool inherits.
    if (cups_.start(&no_cups_))
        qputenv("CUPS_SERVER", cups_.server().toLatin1());
    // The guarded uploads keep their backups in the user's data folder: here, ours.
    qputenv("XDG_DATA_HOME", QDir(dir_.path()).filePath(QStringLiteral("data")).toUtf8());
}

void TestPexoToolFleet::every_tracker_ends_done_or_failed()
{
    QProcess sim;
    SimBanner b;
    QVERIFY(start_sim(sim, {"--trackers", "50", "--fault", "disconnect-mid-file", "--fault-share", "0.2",
                            "--latency", "5"},
                      &b));
    QCOMPARE(b.trackers.size(), 50);
    QVERIFY2(!b.faulty.isEmpty() && b.faulty.size() < 20, qPrintable(b.text));
    QString held;
    for (const QString &id : b.trackers)
        if (held.isEmpty() && !b.faulty.contains(id))
            held = id;
    Holder holder;
    QVERIFY(holder.hold(b, held));

    const QString journal = QDir(dir_.path()).filePath(QStringLiteral("faults.sqlite"));
    const QString backups = QDir(dir_.path()).filePath(QStringLiteral("faults-backups"));
    QProcess fleet;
    fleet.start(pexo_tool_program(), {"fleet", "--lang", "en", "--json", "--relay", relay_of(b), "--all",
                                      "--parallel", "16", "--attempts", "3", "--retry-delay", "1", "--journal",
                                      journal, "backup", backups});
    // The tracker held is busy until the job has found it so; then it is let go.
    const QString busy = held + QStringLiteral(": waiting: the device is busy with another configurator");
    QString said;
    QVERIFY(QTest::qWaitFor([&] {
        said += QString::fromUtf8(fleet.readAllStandardError());
        return said.contains(busy) || fleet.state() == QProcess::NotRunning;
    }, 240000));
    holder.release();
    QVERIFY(QTest::qWaitFor([&] { return fleet.state() == QProcess::NotRunning; }, 240000));
    const Run r{fleet.exitCode(), QString::fromUtf8(fleet.readAllStandardOutput()),
                said + QString::fromUtf8(fleet.readAllStandardError())};
    show_sanitizer_report(r.err);
    QCOMPARE(r.status, 1);  // some failed
    const QJsonObject o = json_of(r);
    QCOMPARE(o.value("action").toString(), QStringLiteral("fleet"));
    const qint64 job = qint64(o.value("job").toDouble());
    QVERIFY(job > 0);
    const QJsonObject counts = o.value("counts").toObject();
    QCOMPARE(counts.value("done").toInt(), 50 - b.faulty.size());
    QCOMPARE(counts.value("failed").toInt(), b.faulty.size());
    QCOMPARE(o.value("units").toArray().size(), 50);

    const QMap<QString, Row> rows = rows_of(journal, job);
    QCOMPARE(rows.size(), 50);
    for (const QString &id : b.trackers) {
        const Row &row = rows[id];
        const QStringList kept = backups_of(backups, id);
        if (b.faulty.contains(id)) {
            QVERIFY2(row.state == QLatin1String("failed"), qPrintable(id + ' ' + row.state));
            QCOMPARE(row.attempts, 3);  // lost each time, tried again up to the bound
            QVERIFY2(row.result.contains(QLatin1String("lost")), qPrintable(row.result));
            QVERIFY2(kept.isEmpty(), qPrintable(kept.join(' ')));
        } else {
            QVERIFY2(row.state == QLatin1String("done"), qPrintable(id + ' ' + row.state + ' ' + row.result));
            QCOMPARE(kept.size(), 1);  // done once
            QCOMPARE(QDir::fromNativeSeparators(row.backup), QDir(QDir(backups).filePath(id)).filePath(kept.first()));
            QVERIFY(!records_of(row.backup).isEmpty());
        }
    }
    QVERIFY2(r.err.contains(busy), qPrintable(r.err));
    QVERIFY2(rows[held].attempts >= 2, qPrintable(r.err));

    // Resumed: the failed ones are tried again, the done ones left as they are.
    const Run again = tool({"fleet", "--lang", "en", "--resume", "--job", QString::number(job), "--journal", journal, "--attempts", "1"}, 240000);
    QCOMPARE(again.status, 1);
    const QMap<QString, Row> after = rows_of(journal, job);
    for (const QString &id : b.trackers) {
        if (b.faulty.contains(id)) {
            QCOMPARE(after[id].attempts, 4);
            QCOMPARE(after[id].state, QStringLiteral("failed"));
        } else {
            QCOMPARE(after[id].finished, rows[id].finished);
            QCOMPARE(backups_of(backups, id).size(), 1);
        }
    }
    // What the journal says of the job, read by the tool.
    const Run shown = tool({"journal", "show", QString::number(job), "--lang", "en", "--journal", journal});
    QCOMPARE(shown.status, 0);
    QCOMPARE(shown.out.count(QStringLiteral("  done  ")), 50 - b.faulty.size());
    stop_sim(sim);
}

void TestPexoToolFleet::set_keeps_each_trackers_settings()
{
    const QString counts = QDir(dir_.path()).filePath(QStringLiteral("set-counts.json"));
    QProcess sim;
    SimBanner b;
    QVERIFY(start_sim(sim, {"--trackers", "4", "--latency", "5", "--counts", counts}, &b));
    const QString relay = relay_of(b);
    // Each tracker holds settings of its own before the job.
    QMap<QString, QByteArray> before;
    const QString own = QDir(dir_.path()).filePath(QStringLiteral("own"));
    for (int i = 0; i < b.trackers.size(); ++i) {
        const QString &id = b.trackers[i];
        const Run set = tool({"device", "--relay", relay, "--device", id, "set",
                              QStringLiteral("track.every_s=%1").arg(100 + i)}, 120000);
        QVERIFY2(set.status == 0, qPrintable(set.err));
        const Run kept = tool({"device", "--relay", relay, "--device", id, "backup", own}, 120000);
        QVERIFY2(kept.status == 0, qPrintable(kept.err));
        before.insert(id, records_of(kept.out.trimmed()));
        QVERIFY(!before[id].isEmpty());
    }
    QCOMPARE(QSet<QByteArray>(before.cbegin(), before.cend()).size(), 4);

    const QString journal = QDir(dir_.path()).filePath(QStringLiteral("set.sqlite"));
    const QJsonObject counted_before = counts_of(counts);
    const Run r = tool({"fleet", "--lang", "en", "--json", "--relay", relay, "--match", "fleet unit", "--journal",
                        journal, "--parallel", "4", "set", "sim[0].apn=fleet.example"},
                       240000);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // Each tracker's settings were read once, for the change and the backup
    // alike, and once more after the upload to check it.
    const QJsonObject counted_after = counts_of(counts);
    for (const QString &id : b.trackers)
        QCOMPARE(count_at(counted_after, id, "base_downloads") - count_at(counted_before, id, "base_downloads"), 2);
    const QJsonArray units = json_of(r).value("units").toArray();
    QCOMPARE(units.size(), 4);
    for (const QJsonValue &v : units) {
        const QJsonObject u = v.toObject();
        const QString id = u.value("id").toString();
        QCOMPARE(u.value("state").toString(), QStringLiteral("done"));
        // The guarded upload's backup holds what this tracker held, byte for byte.
        QCOMPARE(records_of(u.value("backup").toString()), before[id]);
        QCOMPARE(u.value("settings_before").toString(),
                 QString::fromLatin1(QCryptographicHash::hash(before[id], QCryptographicHash::Sha1).toHex()));
        QVERIFY(u.value("settings_after").toString() != u.value("settings_before").toString());
        QVERIFY(!u.value("versions").toString().isEmpty());
        const Run get = tool({"device", "--relay", relay, "--device", id, "get", "sim[0].apn", "track.every_s"});
        QCOMPARE(get.status, 0);
        QCOMPARE(get.out, QStringLiteral("sim[0].apn=fleet.example\ntrack.every_s=%1\n")
                              .arg(100 + b.trackers.indexOf(id)));
    }
    stop_sim(sim);
}

void TestPexoToolFleet::killed_runs_resume_without_doing_a_tracker_twice()
{
    QProcess sim;
    SimBanner b;
    QVERIFY(start_sim(sim, {"--trackers", "12", "--latency", "10"}, &b));
    const QString journal = QDir(dir_.path()).filePath(QStringLiteral("killed.sqlite"));
    const QString backups = QDir(dir_.path()).filePath(QStringLiteral("killed-backups"));
    QRandomGenerator chance(31);
    int kills = 0, jobs = 0;
    qint64 job = 0;
    QMap<QString, Row> done;  // of the job under way, as last seen
    while (kills < 50) {
        QStringList args{"fleet", "--lang", "en", "--journal", journal, "--parallel", "4", "--retry-delay", "1",
                         "--attempts", "10"};
        if (job)
            args << "--resume" << "--job" << QString::number(job);
        else
            args << "--relay" << relay_of(b) << "--all" << "backup" << backups;
        QProcess run;
        run.start(pexo_tool_program(), args);
        QVERIFY(run.waitForStarted());
        const int after_ms = int(chance.bounded(20, 1500));
        const bool ended = run.waitForFinished(after_ms);
        if (!ended) {
            run.kill();  // SIGKILL
            run.waitForFinished();
            ++kills;
        } else {
            QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
        }
        if (!job) {
            // The job the first run made: the newest in the journal.
            const Run list = tool({"journal", "list", "--json", "--journal", journal});
            const QJsonArray all = QJsonDocument::fromJson(list.out.toUtf8()).object().value("jobs").toArray();
            if (all.isEmpty())
                continue;  // killed before it wrote its job: started afresh
            job = qint64(all.first().toObject().value("job").toDouble());
            ++jobs;
        }
        const QMap<QString, Row> rows = rows_of(journal, job);
        int finished = 0;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            // A tracker once done is never taken again.
            if (done.contains(it.key())) {
                QCOMPARE(it.value().state, QStringLiteral("done"));
                QCOMPARE(it.value().finished, done[it.key()].finished);
                QCOMPARE(it.value().attempts, done[it.key()].attempts);
            }
            if (it.value().state == QLatin1String("done")) {
                done.insert(it.key(), it.value());
                QVERIFY(!records_of(it.value().backup).isEmpty());
                ++finished;
            }
            QVERIFY2(it.value().state != QLatin1String("failed"), qPrintable(it.value().result));
        }
        QCOMPARE(rows.size(), 12);
        if (finished == 12) {
            // The next job starts afresh, with the kills still to come.
            job = 0;
            done.clear();
        }
    }
    QVERIFY(jobs >= 1);
    // Every backup is of a tracker done, but for at most one a kill: a kill
    // between a backup and its row leaves the backup, and the tracker is done again.
    int rows_done = 0, files = 0;
    for (qint64 j = 1; j <= jobs; ++j)
        for (const Row &row : rows_of(journal, j))
            rows_done += row.state == QLatin1String("done") ? 1 : 0;
    for (const QString &id : b.trackers)
        files += backups_of(backups, id).size();
    QVERIFY2(files >= rows_done && files <= rows_done + kills, qPrintable(QStringLiteral("%1 backups, %2 done, %3 kills")
                                                                             .arg(files).arg(rows_done).arg(kills)));
    stop_sim(sim);
}

void TestPexoToolFleet::production_line_one_unit_after_another()
{
    const QString link = QDir(dir_.path()).filePath(QStringLiteral("line-port"));
    const QString labels = QDir(dir_.path()).filePath(QStringLiteral("labels"));
    const QString journal = QDir(dir_.path()).filePath(QStringLiteral("line.sqlite"));
    const QStringList imeis{"869313000000001", "869313000000002", "869313000000001"};
    auto plug = [&](QProcess &sim, const QString &imei) {
        SimBanner b;
        return start_sim(sim, {"--pty", "--pty-link", link, "--pty-imei", imei}, &b);
    };
    // The settings every unit gets: those of a first unit, one name over them.
    const QString psf = QDir(dir_.path()).filePath(QStringLiteral("line.psf"));
    {
        QProcess sim;
        QVERIFY(plug(sim, QStringLiteral("869313000000099")));
        const Run r = tool({"device", "--port", link, "settings-download", psf});
        stop_sim(sim);
        QVERIFY2(r.status == 0, qPrintable(r.err));
    }
    QByteArray body;
    for (int i = 0; i < 4000; ++i)
        body.append(char((i * 11 + i / 7) & 0xFF));
    const QString pbf = QDir(dir_.path()).filePath(QStringLiteral("line.pbf"));
    {
        QFile fw(pbf);
        QVERIFY(fw.open(QIODevice::WriteOnly));
        fw.write(settings_signature(body) + body);
    }

    QProcess line;
    line.start(pexo_tool_program(), {"provision", "--lang", "en", "--json", "--port", link, "--firmware", pbf,
                                     "--settings", psf, "--set", "sim[0].apn=line.example", "--label-pdf", labels,
                                     "--count", "3", "--journal", journal});
    QVERIFY(line.waitForStarted());
    QString said;
    QList<QJsonObject> units;
    for (int k = 0; k < imeis.size(); ++k) {
        QProcess sim;
        sim.setProcessChannelMode(QProcess::MergedChannels);
        QVERIFY(plug(sim, imeis[k]));
        // The unit's line once it is through; then it is unplugged.
        QVERIFY2(QTest::qWaitFor([&] {
                     said += QString::fromUtf8(line.readAllStandardError());
                     while (line.canReadLine())
                         units << QJsonDocument::fromJson(line.readLine()).object();
                     return units.size() == k + 1;
                 }, 120000),
                 qPrintable(said));
        const QString sim_said = QString::fromUtf8(sim.readAll());
        stop_sim(sim);  // unplugged
        // The next is plugged in once the line is waiting for it, as a person would.
        if (k + 1 < imeis.size())
            QVERIFY2(QTest::qWaitFor([&] {
                         said += QString::fromUtf8(line.readAllStandardError());
                         return said.count(QStringLiteral("waiting for a tracker")) == k + 2;
                     }, 30000),
                     qPrintable(said));
        if (k < 2) {
            QVERIFY2(sim_said.contains(QStringLiteral("firmware accepted, %1 bytes").arg(QFileInfo(pbf).size())),
                     qPrintable(sim_said));
            QVERIFY2(sim_said.contains(QStringLiteral("pty tracker back on")), qPrintable(sim_said));
        }
    }
    QVERIFY(line.state() == QProcess::NotRunning || line.waitForFinished(30000));
    said += QString::fromUtf8(line.readAllStandardError());
    while (line.canReadLine())
        units << QJsonDocument::fromJson(line.readLine()).object();
    QCOMPARE(line.exitCode(), 0);
    QCOMPARE(units.size(), 3);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject &u = units[i];
        QCOMPARE(u.value("imei").toString(), imeis[i]);
        QVERIFY2(u.value("state").toString() == QLatin1String("done"), qPrintable(u.value("result").toString()));
        QVERIFY(u.value("result").toString().contains(QLatin1String("settings verified")));
        QVERIFY(!u.value("versions").toString().isEmpty());
        QVERIFY(!u.value("settings_after").toString().isEmpty());
        QVERIFY(read_all(QDir(labels).filePath(imeis[i] + QStringLiteral(".pdf"))).startsWith("%PDF"));
    }
    // The first unit plugged in again: said so, and left alone.
    QCOMPARE(units[2].value("state").toString(), QStringLiteral("already"));
    QVERIFY(said.contains(QStringLiteral("869313000000001 was provisioned on")));

    // The journal's rows, one for each unit done, with what it got.
    const Run shown = tool({"journal", "list", "--json", "--journal", journal});
    const QJsonArray jobs = QJsonDocument::fromJson(shown.out.toUtf8()).object().value("jobs").toArray();
    QCOMPARE(jobs.size(), 1);
    const QMap<QString, Row> rows = rows_of(journal, qint64(jobs.first().toObject().value("job").toDouble()));
    QCOMPARE(rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(rows[imeis[i]].state, QStringLiteral("done"));
        QVERIFY(rows[imeis[i]].result.contains(QLatin1String("label printed")));
    }
}

void TestPexoToolFleet::production_line_says_what_failed()
{
    const QString link = QDir(dir_.path()).filePath(QStringLiteral("failing-port"));
    const QString journal = QDir(dir_.path()).filePath(QStringLiteral("failing.sqlite"));
    QProcess sim;
    SimBanner b;
    QVERIFY(start_sim(sim, {"--pty", "--pty-link", link, "--pty-imei", "869313000000042"}, &b));
    // A value the unit's type cannot take: nothing is sent, and the line says why,
    // framed. The unit plugged in again fails again, in the same row.
    QProcess line;
    line.start(pexo_tool_program(), {"provision", "--lang", "en", "--port", link, "--set", "track.every_s=70000",
                                     "--count", "2", "--journal", journal});
    QString said;
    QVERIFY2(QTest::qWaitFor([&] {
                 said += QString::fromUtf8(line.readAllStandardError());
                 return said.contains(QStringLiteral("unplug the tracker"));
             }, 60000),
             qPrintable(said));
    stop_sim(sim);
    QVERIFY2(QTest::qWaitFor([&] {
                 said += QString::fromUtf8(line.readAllStandardError());
                 return said.count(QStringLiteral("waiting for a tracker")) == 2;
             }, 30000),
             qPrintable(said));
    QVERIFY(start_sim(sim, {"--pty", "--pty-link", link, "--pty-imei", "869313000000042"}, &b));
    QVERIFY(QTest::qWaitFor([&] { return line.state() == QProcess::NotRunning; }, 60000));
    stop_sim(sim);
    const Run r{line.exitCode(), QString::fromUtf8(line.readAllStandardOutput()),
                said + QString::fromUtf8(line.readAllStandardError())};
    QCOMPARE(r.status, 1);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);  // one line a unit
    for (const QString &l : lines)
        QVERIFY2(l.startsWith(QStringLiteral("869313000000042\tfailed\tsettings: track.every_s: '70000' is not "
                                             "allowed")),
                 qPrintable(l));
    QCOMPARE(r.err.count(QStringLiteral("! FAILED 869313000000042: settings:")), 2);
    const Run shown = tool({"journal", "list", "--json", "--journal", journal});
    const QJsonArray jobs = QJsonDocument::fromJson(shown.out.toUtf8()).object().value("jobs").toArray();
    QCOMPARE(jobs.size(), 1);
    const Row row = rows_of(journal, qint64(jobs.first().toObject().value("job").toDouble()))
                        .value(QStringLiteral("869313000000042"));
    QCOMPARE(row.state, QStringLiteral("failed"));
    QCOMPARE(row.attempts, 2);
    QVERIFY2(row.result.contains(QLatin1String("nothing was sent")), qPrintable(row.result));
}

// A unit whose IMEI cannot be read (here: it refuses the line's PIN) has its
// row all the same, named by its port and time and failed with the reason; the
// same tracker plugged in right after with the PIN it expects is done, not
// taken for one the journal knows.
void TestPexoToolFleet::production_line_unit_without_imei_gets_its_row()
{
    const QString link = QDir(dir_.path()).filePath(QStringLiteral("no-imei-port"));
    const QString journal = QDir(dir_.path()).filePath(QStringLiteral("no-imei.sqlite"));
    const QString imei = QStringLiteral("869313000000051");
    QProcess line;
    line.start(pexo_tool_program(), {"provision", "--lang", "en", "--json", "--port", link, "--set",
                                     "track.every_s=4321", "--count", "2", "--journal", journal});
    QVERIFY(line.waitForStarted());
    QString said;
    QList<QJsonObject> units;
    const auto wait_for_unit = [&](int n) {
        return QTest::qWaitFor([&] {
            said += QString::fromUtf8(line.readAllStandardError());
            while (line.canReadLine())
                units << QJsonDocument::fromJson(line.readLine()).object();
            return units.size() == n || line.state() == QProcess::NotRunning;
        }, 120000);
    };
    for (const QStringList &pin : {QStringList{"--pin", "9876"}, QStringList{}}) {
        QProcess sim;
        SimBanner b;
        QVERIFY(start_sim(sim, QStringList{"--pty", "--pty-link", link, "--pty-imei", imei} + pin, &b));
        QVERIFY2(wait_for_unit(units.size() + 1), qPrintable(said));
        stop_sim(sim);  // unplugged
        if (units.size() == 1)
            QVERIFY2(QTest::qWaitFor([&] {
                         said += QString::fromUtf8(line.readAllStandardError());
                         return said.count(QStringLiteral("waiting for a tracker")) == 2;
                     }, 30000),
                     qPrintable(said));
    }
    QVERIFY(line.state() == QProcess::NotRunning || line.waitForFinished(30000));
    said += QString::fromUtf8(line.readAllStandardError());
    QCOMPARE(line.exitCode(), 1);
    QCOMPARE(units.size(), 2);
    const QRegularExpression named(QStringLiteral("^\\(no IMEI\\) %1 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                                       .arg(QRegularExpression::escape(link)));
    const QString refused = units[0].value("device").toString();
    QVERIFY2(named.match(refused).hasMatch(), qPrintable(refused));
    QCOMPARE(units[0].value("imei").toString(), QString());
    QCOMPARE(units[0].value("state").toString(), QStringLiteral("failed"));
    QCOMPARE(units[0].value("result").toString(), QStringLiteral("the device rejected the PIN"));
    QVERIFY2(said.contains(QStringLiteral("! FAILED %1: cannot read the tracker: the device rejected the PIN")
                               .arg(refused)),
             qPrintable(said));
    QCOMPARE(units[1].value("device").toString(), imei);
    QVERIFY2(units[1].value("state").toString() == QLatin1String("done"), qPrintable(units[1].value("result").toString()));

    const QJsonArray rows = shown_rows(journal, newest_job(journal));
    QCOMPARE(rows.size(), 2);
    QMap<QString, QJsonObject> by_device;
    for (const QJsonValue &v : rows)
        by_device.insert(v.toObject().value("device").toString(), v.toObject());
    QCOMPARE(by_device.value(refused).value("state").toString(), QStringLiteral("failed"));
    QCOMPARE(by_device.value(refused).value("result").toString(), QStringLiteral("the device rejected the PIN"));
    QCOMPARE(by_device.value(refused).value("attempts").toInt(), 1);
    QCOMPARE(by_device.value(imei).value("state").toString(), QStringLiteral("done"));
}

void TestPexoToolFleet::production_line_interrupted_finishes_the_step_under_way_data()
{
    QTest::addColumn<QString>("step");       // the one the interruption comes in
    QTest::addColumn<bool>("firmware");      // the line gives the firmware too
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("firmware_accepted");
    QTest::addColumn<int>("settings_applied");
    QTest::newRow("firmware upload") << "firmware" << true << 7 << "failed"
                                     << "interrupted; done: firmware sent; not done: the wait for its restart, "
                                        "settings, label"
                                     << 1 << 0;
    QTest::newRow("restart wait") << "restart" << true << 7 << "failed"
                                  << "interrupted; done: firmware sent, back after its firmware; not done: settings, "
                                     "label"
                                  << 1 << 0;
    QTest::newRow("settings") << "settings" << false << 7 << "failed"
                              << "interrupted; done: settings verified; not done: label" << 0 << 1;
    // The label, the last step, finished: the unit is done and nothing was cut short.
    QTest::newRow("label") << "label" << false << 0 << "done" << "settings verified; label printed (label)" << 0 << 1;
}

// Interrupted as at the terminal (SIGINT to the line's process group) while a
// unit's step is under way, held still there so that the interruption comes in
// it: that step is finished, no other is begun, the unit's row and line say
// what was done and what not, and the line ends.
void TestPexoToolFleet::production_line_interrupted_finishes_the_step_under_way()
{
    QFETCH(QString, step);
    QFETCH(bool, firmware);
    QFETCH(int, status);
    QFETCH(QString, state);
    QFETCH(QString, result);
    QFETCH(int, firmware_accepted);
    QFETCH(int, settings_applied);
    const bool printed = step == QLatin1String("label");
    if (printed && !no_cups_.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no private print queue: %1").arg(no_cups_)));
    const QString tag = QStringLiteral("interrupted-%1").arg(step);
    const QString link = QDir(dir_.path()).filePath(tag + QStringLiteral("-port"));
    const QString journal = QDir(dir_.path()).filePath(tag + QStringLiteral(".sqlite"));
    const QString labels = QDir(dir_.path()).filePath(tag + QStringLiteral("-labels"));
    const QString counts = QDir(dir_.path()).filePath(tag + QStringLiteral("-counts.json"));
    const QString imei = QStringLiteral("869313000000061");
    // Every reply of the tracker a little late: its steps take a while.
    QProcess sim;
    SimBanner b;
    QVERIFY(start_sim(sim, {"--pty", "--pty-link", link, "--pty-imei", imei, "--fault", "delay", "--fault-delay", "40",
                            "--counts", counts},
                      &b));
    QStringList args{"provision", "--lang", "en", "--port", link, "--set", "track.every_s=4321", "--journal", journal};
    if (firmware)
        args << "--firmware" << write_firmware(dir_.path(), tag + QStringLiteral(".pbf"));
    if (printed)
        args << "--label" << "--printer" << PrivateCups::kQueue;
    else
        args << "--label-pdf" << labels;
    const int printed_before = printed ? cups_.jobs().size() : 0;
    // The label's printer answers nothing while held: the label waits on it.
    if (printed)
        cups_.hold();
    Line_process line;
    line.start(pexo_tool_program(), args);
    QVERIFY(line.waitForStarted());
    const QString mark = step == QLatin1String("restart")
                             ? QStringLiteral("%1: waiting for the tracker to restart...").arg(imei)
                             : QStringLiteral("%1: %2...").arg(imei, step);
    QString said;
    QVERIFY2(QTest::qWaitFor([&] {
                 said += QString::fromUtf8(line.readAllStandardError());
                 return said.contains(mark) || line.state() == QProcess::NotRunning;
             }, 120000),
             qPrintable(said));
    QVERIFY2(line.state() == QProcess::Running, qPrintable(said));
    // The step held still where it cannot have ended: the tracker stopped
    // before it took the upload, or while its port is away; the label's
    // process there, waiting on the printer.
    const pid_t tracker = pid_t(sim.processId());
    if (step == QLatin1String("restart"))
        QVERIFY2(QTest::qWaitFor([&] { return !QFileInfo::exists(link); }, 30000), "the port did not go");
    if (printed)
        QVERIFY2(QTest::qWaitFor([&] { return child_running(line.processId(), QStringLiteral("label")) != 0; }, 30000),
                 "no label is being made");
    else
        ::kill(tracker, SIGSTOP);
    if (step == QLatin1String("firmware"))
        QCOMPARE(count_at(counts_of(counts), imei, "firmware_accepted"), 0);
    if (step == QLatin1String("settings"))
        QCOMPARE(count_at(counts_of(counts), imei, "settings_applied"), 0);
    if (step == QLatin1String("restart"))
        QVERIFY(!QFileInfo::exists(link));
    line.interrupt_at_the_terminal();
    if (printed)
        cups_.release();
    else
        ::kill(tracker, SIGCONT);
    QVERIFY(line.waitForFinished(120000));
    said += QString::fromUtf8(line.readAllStandardError());
    const QString out = QString::fromUtf8(line.readAllStandardOutput());
    show_sanitizer_report(said);
    QVERIFY2(line.exitStatus() == QProcess::NormalExit, qPrintable(said));
    QVERIFY2(line.exitCode() == status, qPrintable(QStringLiteral("status %1\n%2").arg(line.exitCode()).arg(said)));
    QVERIFY2(said.contains(QStringLiteral("stopping: the step under way is finished")), qPrintable(said));
    QCOMPARE(out, QStringLiteral("%1\t%2\t%3\n").arg(imei, state, result));
    // The line has ended: what it did not begin never came.
    const QJsonArray rows = shown_rows(journal, newest_job(journal));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).toObject().value("device").toString(), imei);
    QCOMPARE(rows.at(0).toObject().value("state").toString(), state);
    QCOMPARE(rows.at(0).toObject().value("result").toString(), result);
    const QJsonObject at = counts_of(counts);
    QCOMPARE(count_at(at, imei, "firmware_accepted"), firmware_accepted);
    QCOMPARE(count_at(at, imei, "settings_applied"), settings_applied);
    if (printed) {
        QVERIFY(cups_.wait_for_jobs(printed_before + 1));
    } else {
        QVERIFY2(!said.contains(QStringLiteral("label...")), qPrintable(said));
        QCOMPARE(QDir(labels).entryList(QDir::Files), QStringList());
    }
    if (settings_applied) {
        const Run get = tool({"device", "--port", link, "get", "track.every_s"}, 120000);
        QCOMPARE(get.out, QStringLiteral("track.every_s=4321\n"));
    }
    stop_sim(sim);
}

// What the tracker says of itself reaches standard error with its control
// characters escaped; the JSON and the journal keep it as it was said.
void TestPexoToolFleet::production_line_shows_tracker_texts_escaped()
{
    const QString link = QDir(dir_.path()).filePath(QStringLiteral("escaped-port"));
    const QString journal = QDir(dir_.path()).filePath(QStringLiteral("escaped-line.sqlite"));
    const QString imei = QStringLiteral("869313000000071");
    // The tracker's texts are Latin-1: a C1 control among them is one byte too.
    const QString version = QStringLiteral("\x1b]0;owned\x07" "FW\t1\n2 \u009b" "2J é");
    const QString shown = QStringLiteral("\\x1b]0;owned\\x07" "FW\\t1\\n2 \\x9b" "2J é");
    QProcess sim;
    SimBanner b;
    QVERIFY(start_sim(sim, {"--pty", "--pty-link", link, "--pty-imei", imei, "--pty-firmware", version}, &b));
    const Run r = tool({"provision", "--lang", "en", "--json", "--port", link, "--set", "track.every_s=4321", "--count",
                        "1", "--journal", journal},
                       120000);
    stop_sim(sim);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(no_controls(r.err, QStringLiteral("\n")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("%1: type 36; Firmware version: %2;").arg(imei, shown)), qPrintable(r.err));
    const QJsonObject unit = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(unit.value("state").toString(), QStringLiteral("done"));
    QVERIFY2(unit.value("versions").toString().startsWith(QStringLiteral("Firmware version: %1;").arg(version)),
             qPrintable(unit.value("versions").toString()));
    const QJsonArray rows = shown_rows(journal, newest_job(journal));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).toObject().value("versions").toString(), unit.value("versions").toString());
}


// A second run of a job that a live run holds is refused, and no tracker is
// written twice: counted where the settings land.
void TestPexoToolFleet::resume_beside_a_live_run_is_refused()
{
    const QString counts = QDir(dir_.path()).filePath(QStringLiteral("beside-counts.json"));
    QProcess sim;
    SimBanner b;
    QVERIFY(start_sim(sim, {"--trackers", "16", "--latency", "15", "--counts", counts}, &b));
    const QString journal = QDir(dir_.path()).filePath(QStringLiteral("beside.sqlite"));
    QProcess first;
    first.start(pexo_tool_program(), {"fleet", "--lang", "en", "--relay", relay_of(b), "--all", "--parallel", "2",
                                      "--journal", journal, "set", "track.every_s=4321"});
    QString said;
    QVERIFY2(QTest::qWaitFor([&] {
                 said += QString::fromUtf8(first.readAllStandardError());
                 return said.contains(QStringLiteral(": done")) || first.state() == QProcess::NotRunning;
             }, 120000),
             qPrintable(said));
    QVERIFY2(first.state() == QProcess::Running, qPrintable(said));
    for (const QStringList &resume : {QStringList{"--resume"}, QStringList{"--resume", "--job", "1"}}) {
        const Run second = tool(QStringList{"fleet", "--lang", "en", "--journal", journal} + resume);
        QCOMPARE(second.status, 8);
        QVERIFY2(second.err.contains(QStringLiteral("is being run by process")), qPrintable(second.err));
    }
    QVERIFY(first.waitForFinished(240000));
    said += QString::fromUtf8(first.readAllStandardError());
    QVERIFY2(first.exitCode() == 0, qPrintable(said));
    const QJsonObject at = counts_of(counts);
    for (const QString &id : b.trackers)
        QVERIFY2(count_at(at, id, "settings_applied") == 1, qPrintable(id + QStringLiteral(" ") + QString::number(
                                                                 count_at(at, id, "settings_applied"))));
    stop_sim(sim);
}

void TestPexoToolFleet::killed_and_resumed_each_tracker_written_once_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("counted");
    QTest::newRow("set") << "set" << "settings_applied";
    QTest::newRow("firmware") << "firmware" << "firmware_accepted";
}

// Killed (SIGKILL) at chance moments thirty times and resumed each time: every
// tracker takes what the job sends once, counted by the tracker itself, or is
// named uncertain; none is written twice, none is left out unsaid.
void TestPexoToolFleet::killed_and_resumed_each_tracker_written_once()
{
    QFETCH(QString, action);
    QFETCH(QString, counted);
    const QString tag = QStringLiteral("killed-%1").arg(action);
    const QString counts = QDir(dir_.path()).filePath(tag + QStringLiteral(".json"));
    QProcess sim;
    SimBanner b;
    // Slow enough that thirty kills fall within one job, at every step of it.
    QVERIFY(start_sim(sim, {"--trackers", "6", "--latency", "20", "--counts", counts}, &b));
    const QString journal = QDir(dir_.path()).filePath(tag + QStringLiteral(".sqlite"));
    // Each job sends something new: the next value, another firmware.
    const auto what = [&](int n) {
        return action == QLatin1String("set")
                   ? QStringList{"set", QStringLiteral("track.every_s=%1").arg(4321 + n)}
                   : QStringList{"firmware", write_firmware(dir_.path(), QStringLiteral("%1-%2.pbf").arg(tag).arg(n), n)};
    };
    const auto newest_job = [&] {
        qint64 newest = 0;
        for_each_row(journal, QStringLiteral("SELECT MAX(id) FROM jobs"), {},
                     [&](const QSqlQuery &q) { newest = q.value(0).toLongLong(); });
        return newest;
    };
    QRandomGenerator chance(action == QLatin1String("set") ? 38 : 83);
    int kills = 0;
    qint64 job = 0, last_ended = 0;
    QList<qint64> jobs;
    while (kills < 30 || job) {
        QStringList args{"fleet", "--lang", "en", "--journal", journal, "--parallel", "2", "--retry-delay", "0",
                         "--attempts", "20"};
        if (job)
            args << "--resume" << "--job" << QString::number(job);
        else
            args << "--relay" << relay_of(b) << "--all" << what(jobs.size());
        QProcess p;
        p.start(pexo_tool_program(), args);
        QVERIFY(p.waitForStarted());
        const bool killed = kills < 30 && !p.waitForFinished(int(chance.bounded(30, 3000)));
        if (killed) {
            p.kill();  // SIGKILL
            p.waitForFinished();
            ++kills;
        } else {
            QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(240000));
            const QString err = QString::fromUtf8(p.readAllStandardError());
            show_sanitizer_report(err);
            QVERIFY2(p.exitCode() == 0 || p.exitCode() == 1, qPrintable(err));
        }
        if (!job && newest_job() > last_ended) {
            job = newest_job();
            jobs << job;
        }
        if (!killed && job) {
            last_ended = job;  // a job ended: the next one begins afresh
            job = 0;
        }
    }
    QVERIFY(!jobs.isEmpty());
    qInfo("%d kills over %d jobs", kills, int(jobs.size()));
    const QJsonObject at = counts_of(counts);
    int uncertain = 0;
    for (const QString &id : b.trackers) {
        int done = 0, unsure = 0;
        for (qint64 j : jobs) {
            const Row row = rows_of(journal, j).value(id);
            QVERIFY2(row.state == QLatin1String("done") || row.state == QLatin1String("uncertain"),
                     qPrintable(QStringLiteral("%1 in job %2: %3 (%4)").arg(id).arg(j).arg(row.state, row.result)));
            done += row.state == QLatin1String("done") ? 1 : 0;
            unsure += row.state == QLatin1String("uncertain") ? 1 : 0;
        }
        const int n = count_at(at, id, qPrintable(counted));
        QVERIFY2(n >= done && n <= done + unsure,
                 qPrintable(QStringLiteral("%1: taken %2 times, done in %3 jobs, uncertain in %4").arg(id).arg(n).arg(done).arg(unsure)));
        uncertain += unsure;
    }
    // Settings can always be told at the tracker.
    if (action == QLatin1String("set"))
        QCOMPARE(uncertain, 0);
    stop_sim(sim);
}

// A run with nothing it can do ends at once rather than waiting for ever.
void TestPexoToolFleet::nothing_to_do_ends_at_once()
{
    QProcess sim;
    SimBanner b;
    QVERIFY(start_sim(sim, {"--trackers", "2"}, &b));
    const QString journal = QDir(dir_.path()).filePath(QStringLiteral("nothing.sqlite"));
    const QString list = QDir(dir_.path()).filePath(QStringLiteral("unlisted.txt"));
    {
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("869399999999999: not behind this relay\n");
    }
    const Run unlisted = tool({"fleet", "--lang", "en", "--json", "--relay", relay_of(b), "--devices", list,
                               "--journal", journal, "info"});
    QCOMPARE(unlisted.status, 1);
    QVERIFY2(unlisted.err.contains(QStringLiteral("lists no device '869399999999999'")), qPrintable(unlisted.err));
    QCOMPARE(json_of(unlisted).value("counts").toObject().value("failed").toInt(), 1);
    const Run all = tool({"fleet", "--lang", "en", "--relay", relay_of(b), "--all", "--journal", journal, "info"});
    QCOMPARE(all.status, 0);
    // The job ended: resumed by its number, it has nothing left and ends.
    const Run again = tool({"fleet", "--lang", "en", "--resume", "--job", "2", "--journal", journal});
    QCOMPARE(again.status, 0);
    const Run newest = tool({"fleet", "--lang", "en", "--json", "--resume", "--journal", journal});
    QCOMPARE(newest.status, 3);
    QVERIFY2(newest.err.contains(QStringLiteral("has ended")), qPrintable(newest.err));
    QCOMPARE(json_of(newest).value("status").toInt(), 3);
    stop_sim(sim);
}

// A relay that lists a tracker under another's identifier, or one identifier
// twice: nothing is written to a tracker that is not the one meant.
void TestPexoToolFleet::wrong_tracker_behind_an_identifier_is_refused()
{
    {
        const QString counts = QDir(dir_.path()).filePath(QStringLiteral("wrong-counts.json"));
        QProcess sim;
        SimBanner b;
        QVERIFY(start_sim(sim, {"--trackers", "4", "--counts", counts, "--misroute", "869312000000001=869312000000002",
                                "--duplicate", "869312000000003"},
                          &b));
        const QString journal = QDir(dir_.path()).filePath(QStringLiteral("wrong.sqlite"));
        const Run r = tool({"fleet", "--lang", "en", "--json", "--relay", relay_of(b), "--all", "--parallel", "1",
                            "--journal", journal, "set", "track.every_s=4444"},
                           240000);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("lists '869312000000003' 2 times")), qPrintable(r.err));
        const QMap<QString, Row> rows = rows_of(journal, json_of(r).value("job").toInt());
        QCOMPARE(rows.value("869312000000001").state, QStringLiteral("failed"));
        QVERIFY2(rows.value("869312000000001").result.contains(
                     QStringLiteral("the relay connected IMEI 869312000000002 for 869312000000001")),
                 qPrintable(rows.value("869312000000001").result));
        QCOMPARE(rows.value("869312000000002").state, QStringLiteral("done"));
        QCOMPARE(rows.value("869312000000003").state, QStringLiteral("failed"));
        QVERIFY(rows.value("869312000000003").result.contains(QStringLiteral("2 times: it is left alone")));
        QCOMPARE(rows.value("869312000000004").state, QStringLiteral("done"));
        // Kept as what was said, not as the words of the run: read in Russian.
        const Run in_russian = tool({"journal", "show", QString::number(json_of(r).value("job").toInt()), "--lang",
                                     "ru", "--tracker", "869312000000001", "--journal", journal});
        QVERIFY2(in_russian.out.contains(
                     QStringLiteral("сервер-ретранслятор подключил IMEI 869312000000002 вместо 869312000000001")),
                 qPrintable(in_russian.out));
        const QJsonObject at = counts_of(counts);
        for (const auto &[imei, n] : {std::pair<const char *, int>{"869312000000001", 0}, {"869312000000002", 1},
                                      {"869312000000003", 0}, {"869312000000004", 1}})
            QVERIFY2(count_at(at, QLatin1String(imei), "settings_applied") == n, imei);
        stop_sim(sim);
    }
    {
        // Identifiers that are not IMEIs: two that reach one tracker write it once.
        const QString counts = QDir(dir_.path()).filePath(QStringLiteral("named-counts.json"));
        QProcess sim;
        SimBanner b;
        QVERIFY(start_sim(sim, {"--trackers", "3", "--named-ids", "--counts", counts, "--misroute", "unit-0001=unit-0002"},
                          &b));
        QCOMPARE(b.imeis.size(), 3);
        const QString journal = QDir(dir_.path()).filePath(QStringLiteral("named.sqlite"));
        const Run r = tool({"fleet", "--lang", "en", "--json", "--relay", relay_of(b), "--all", "--parallel", "1",
                            "--journal", journal, "set", "track.every_s=4444"},
                           240000);
        QCOMPARE(r.status, 1);
        int done = 0;
        for (const QJsonValue &v : json_of(r).value("units").toArray()) {
            const QJsonObject u = v.toObject();
            if (u.value("state").toString() == QLatin1String("done")) {
                ++done;
                // unit-0001 reaches the second tracker; the others their own.
                const int listed = b.trackers.indexOf(u.value("id").toString());
                QCOMPARE(u.value("imei").toString(), b.imeis[listed == 0 ? 1 : listed]);
            } else {
                QVERIFY2(u.value("result").toString().contains(QStringLiteral("already in this job")),
                         qPrintable(u.value("result").toString()));
            }
        }
        QCOMPARE(done, 2);
        const QJsonObject at = counts_of(counts);
        QCOMPARE(count_at(at, b.imeis[0], "settings_applied"), 0);
        QCOMPARE(count_at(at, b.imeis[1], "settings_applied"), 1);
        QCOMPARE(count_at(at, b.imeis[2], "settings_applied"), 1);
        stop_sim(sim);
    }
}

// A relay that goes down for a while is waited for: the trackers' attempts are
// not used up, and the job ends done once it is back.
void TestPexoToolFleet::relay_outage_waited_for()
{
    QProcess sim;
    SimBanner b;
    QVERIFY(start_sim(sim, {"--trackers", "6", "--latency", "20"}, &b));
    const QString journal = QDir(dir_.path()).filePath(QStringLiteral("outage.sqlite"));
    const QString backups = QDir(dir_.path()).filePath(QStringLiteral("outage-backups"));
    QProcess fleet;
    fleet.start(pexo_tool_program(), {"fleet", "--lang", "en", "--relay", relay_of(b), "--all", "--parallel", "1",
                                      "--attempts", "1", "--retry-delay", "0", "--journal", journal, "backup", backups});
    QString said;
    const auto wait_for = [&](const QString &text) {
        return QTest::qWaitFor([&] {
            said += QString::fromUtf8(fleet.readAllStandardError());
            return said.contains(text) || fleet.state() == QProcess::NotRunning;
        }, 120000);
    };
    QVERIFY2(wait_for(QStringLiteral(": done")), qPrintable(said));
    ::kill(pid_t(sim.processId()), SIGUSR1);
    QVERIFY2(wait_for(QStringLiteral("cannot be reached: waiting for it")), qPrintable(said));
    ::kill(pid_t(sim.processId()), SIGUSR2);
    QVERIFY(fleet.waitForFinished(240000));
    said += QString::fromUtf8(fleet.readAllStandardError());
    // The attempt the outage cut short (lost, with one attempt) may fail; none refused by the outage does.
    const QMap<QString, Row> rows = rows_of(journal, 1);
    QCOMPARE(rows.size(), 6);
    for (const Row &row : rows)
        QVERIFY2(row.state == QLatin1String("done") || row.result.contains(QLatin1String("lost")),
                 qPrintable(row.state + ": " + row.result + "\n" + said));
    stop_sim(sim);
}

// Standard error and output have no control character of a tracker's
// identifier in them, only its escape, the line formats one line a tracker;
// the list 'pexo-tool devices' printed names the tracker again; the JSON and
// the journal hold the identifier as the relay sent it.
void TestPexoToolFleet::relay_texts_reach_the_terminal_escaped()
{
    const QByteArray id = "\x1b[2J\x1b]0;t\x07\t7\n\\";
    const QString shown = QStringLiteral("\\x1b[2J\\x1b]0;t\\x07\\t7\\n\\\\");
    SimHost host;
    host.add_tracker(36, id, "\x1b]52;c;eA==\x07 Склад");
    const quint16 port = host.start_relay();
    QVERIFY(port != 0);
    const QString relay = QStringLiteral("127.0.0.1:%1").arg(port);
    const QString list = QDir(dir_.path()).filePath(QStringLiteral("escaped.txt"));
    {
        const Run devices = tool({"devices", "--relay", relay});
        QVERIFY2(devices.status == 0, qPrintable(devices.err));
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(devices.out.toUtf8());
    }
    // Line ends, and on standard output the tabs between the fields.
    const QString out_format = QStringLiteral("\t\n"), err_format = QStringLiteral("\n");
    const QString journal = QDir(dir_.path()).filePath(QStringLiteral("escaped.sqlite"));
    const Run r = tool({"fleet", "--lang", "en", "--relay", relay, "--devices", list, "--journal", journal, "info"},
                       120000);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(no_controls(r.out, out_format) && no_controls(r.err, err_format), qPrintable(r.out + r.err));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    const QStringList fields = lines.first().split(QLatin1Char('\t'));
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields.at(0), shown);
    QCOMPARE(fields.at(1), QStringLiteral("done"));
    QVERIFY2(r.err.contains(QLatin1Char('\n') + shown + QStringLiteral(": done: device type 36")), qPrintable(r.err));
    const QStringList jobs = r.err.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^job \\d+:")));
    QVERIFY2(!jobs.isEmpty(), qPrintable(r.err));
    const qint64 job = QRegularExpression(QStringLiteral("^job (\\d+):")).match(jobs.first()).captured(1).toLongLong();
    QCOMPARE(rows_of(journal, job).keys(), QStringList{QString::fromUtf8(id)});

    // A job of only trackers the relay does not list ends at once, each
    // failed and said so, escaped.
    const QString missing = QDir(dir_.path()).filePath(QStringLiteral("missing.txt"));
    {
        QFile f(missing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\\x1b]0;gone\\x07: not listed\n");
    }
    const Run gone = tool({"fleet", "--lang", "en", "--relay", relay, "--devices", missing, "--journal", journal, "info"},
                          120000);
    QCOMPARE(gone.status, 1);
    QVERIFY2(no_controls(gone.out, out_format) && no_controls(gone.err, err_format), qPrintable(gone.out + gone.err));
    QCOMPARE(gone.out, QStringLiteral("\\x1b]0;gone\\x07\tfailed\tthe relay server lists no device "
                                      "'\\x1b]0;gone\\x07'\n"));

    const Run json = tool({"fleet", "--lang", "en", "--json", "--relay", relay, "--all", "--journal", journal, "info"},
                          120000);
    QVERIFY2(json.status == 0, qPrintable(json.err));
    QVERIFY2(no_controls(json.err, err_format), qPrintable(json.err));
    const QJsonArray units = json_of(json).value("units").toArray();
    QCOMPARE(units.size(), 1);
    QCOMPARE(units.at(0).toObject().value("id").toString(), QString::fromUtf8(id));
}

// The journal on a small disk that fills during the job: once a step cannot
// be recorded no transfer begins, the run says so and ends with status 9, and
// the job resumed elsewhere writes each tracker once in all, counted at the
// trackers.
void TestPexoToolFleet::journal_on_a_full_disk_stops_every_transfer()
{
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("no unshare: a small disk of our own cannot be made");
    const QString counts = QDir(dir_.path()).filePath(QStringLiteral("full-counts.json"));
    QProcess sim;
    SimBanner b;
    QVERIFY(start_sim(sim, {"--trackers", "12", "--latency", "5", "--counts", counts}, &b));
    const QString disk = QDir(dir_.path()).filePath(QStringLiteral("full-disk"));
    const QString kept = QDir(dir_.path()).filePath(QStringLiteral("full-kept"));
    QVERIFY(QDir().mkpath(disk) && QDir().mkpath(kept));
    // A private tmpfs in a mount namespace of the tool's own; the journal is
    // copied out (with its write-ahead log) once the tool has ended.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=300k none \"$DISK\" || exit 99\n"
        "\"$@\"\n"
        "status=$?\n"
        "cp \"$DISK\"/journal.sqlite* \"$KEPT\"/\n"
        "exit $status\n");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISK"), disk);
    env.insert(QStringLiteral("KEPT"), kept);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("unshare"),
            QStringList{"-rm", "sh", "-c", script, "sh", pexo_tool_program(), "fleet", "--lang", "en", "--relay",
                        relay_of(b), "--all", "--parallel", "2", "--journal", disk + QStringLiteral("/journal.sqlite"),
                        "set", "track.every_s=4321"});
    QVERIFY(p.waitForFinished(240000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    show_sanitizer_report(err);
    if (p.exitCode() == 99)
        QSKIP("a tmpfs cannot be mounted here");
    QVERIFY2(p.exitCode() == 9, qPrintable(QStringLiteral("%1\n%2").arg(p.exitCode()).arg(err)));
    QVERIFY2(err.contains(QStringLiteral("the journal cannot be written")), qPrintable(err));
    const QString journal = QDir(kept).filePath(QStringLiteral("journal.sqlite"));
    QVERIFY(QFileInfo::exists(journal));

    // What the journal holds of each tracker, and what reached it.
    QMap<QString, int> steps;
    for (auto [id, row] : rows_of(journal, 1).toStdMap())
        steps.insert(id, row.state == QLatin1String("done") ? 99 : row.step);
    QCOMPARE(steps.size(), 12);
    QJsonObject at = counts_of(counts);
    int written = 0;
    for (const QString &id : b.trackers) {
        const int n = count_at(at, id, "settings_applied");
        // A transfer only ever follows its recorded beginning (step 4).
        QVERIFY2(n <= 1 && (n == 0 || steps.value(id) >= 4),
                 qPrintable(QStringLiteral("%1: written %2 times, step %3").arg(id).arg(n).arg(steps.value(id))));
        written += n;
    }
    QVERIFY2(written < 12, "the disk never filled: the test proves nothing");
    qInfo("%d of 12 written before the journal filled its disk", written);

    // Resumed where the disk has room: every tracker once in all.
    const Run resumed = tool({"fleet", "--lang", "en", "--resume", "--journal", journal}, 240000);
    QVERIFY2(resumed.status == 0, qPrintable(resumed.err));
    at = counts_of(counts);
    for (const QString &id : b.trackers)
        QVERIFY2(count_at(at, id, "settings_applied") == 1, qPrintable(id));
    stop_sim(sim);
}

void TestPexoToolFleet::refusals_before_anything_is_connected_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");
    QTest::addColumn<int>("status");
    const QStringList relay{"--relay", "127.0.0.1:9"};
    QTest::newRow("no trackers chosen") << (relay + QStringList{"info"}) << "choose the trackers" << 2;
    QTest::newRow("two ways of choosing") << (relay + QStringList{"--all", "--devices", "x", "info"})
                                          << "choose the trackers" << 2;
    QTest::newRow("unknown action") << (relay + QStringList{"--all", "state", "1"}) << "unknown action 'state'" << 2;
    QTest::newRow("set without a value") << (relay + QStringList{"--all", "set", "track.every_s"}) << "NAME=VALUE" << 2;
    QTest::newRow("unknown setting") << (relay + QStringList{"--all", "set", "no.such=1"}) << "no setting is named" << 2;
    QTest::newRow("upload of no file") << (relay + QStringList{"--all", "upload", "/nonexistent.psf"})
                                       << "cannot open /nonexistent.psf" << 2;
    QTest::newRow("parallel out of range") << (relay + QStringList{"--all", "--parallel", "0", "info"})
                                           << "--parallel takes 1..256" << 2;
    QTest::newRow("resume with a choice") << QStringList{"--resume", "--all"} << "--resume goes on" << 2;
    QTest::newRow("resume of no job") << QStringList{"--resume", "--job", "x"} << "--job takes a job's number" << 2;
    QTest::newRow("no relay") << QStringList{"--all", "info"} << "--relay HOST:PORT is needed" << 2;
    // A value refused has a status of its own.
    QTest::newRow("value no type holds") << (relay + QStringList{"--all", "set", "track.every_s=banana"})
                                         << "'banana' is not allowed" << 10;
    QTest::newRow("value the type cannot hold") << (relay + QStringList{"--type", "36", "set", "track.every_s=70000"})
                                                << "'70000' is not allowed" << 10;
    QTest::newRow("unknown type") << (relay + QStringList{"--type", "99", "info"}) << "--type takes a known device type" << 2;
    QTest::newRow("again without resume") << (relay + QStringList{"--all", "--again", "info"}) << "--again is for --resume" << 2;
}

void TestPexoToolFleet::refusals_before_anything_is_connected()
{
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    QFETCH(int, status);
    const QString journal = QDir(dir_.path()).filePath(QStringLiteral("refusals.sqlite"));
    const Run r = tool(QStringList{"fleet", "--lang", "en", "--journal", journal} + args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    // No job was begun.
    QVERIFY2(!r.err.contains(QRegularExpression(QStringLiteral("job \\d+:"))), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestPexoToolFleet)
#include "tst_pexo_tool_fleet.moc"
