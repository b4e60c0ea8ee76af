#include "journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace {

const char *const kStates[] = {"waiting", "running", "done", "failed", "skipped", "uncertain"};
const char *const kSteps[] = {"", "connected", "identified", "backed up", "transfer begun", "transfer done",
                              "verified"};

QString iso(const QDateTime &t)
{
    return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime from_iso(const QVariant &v)
{
    return v.isNull() ? QDateTime() : QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
}

// Texts are never NULL: an empty one is bound as "", not as no value.
QVariant text(const QString &t)
{
    return t.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(t);
}

constexpr int kMaxResultCode = 256 * 1024;

bool message_of(const QString &code, Message *m)
{
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(code).toUtf8(), &e);
    return e.error == QJsonParseError::NoError && doc.array().size() == 1 && Message::from_json(doc.array().at(0), m);
}

QString code_of(const Message &m)
{
    const QByteArray a = QJsonDocument(QJsonArray{m.to_json()}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

// In the order unit_columns() gives them.
JournalUnit unit_of(const QSqlQuery &q, const QTranslator *catalogue)
{
    JournalUnit u;
    u.id = q.value(0).toLongLong();
    u.job = q.value(1).toLongLong();
    u.device = q.value(2).toString();
    unit_state_from_name(q.value(3).toString(), &u.state);
    u.attempts = q.value(4).toInt();
    u.started = from_iso(q.value(5));
    u.finished = from_iso(q.value(6));
    u.result = q.value(7).toString();
    u.backup = q.value(8).toString();
    u.hash_before = q.value(9).toString();
    u.hash_after = q.value(10).toString();
    u.versions = q.value(11).toString();
    u.imei = q.value(12).toString();
    u.device_type = q.value(13).isNull() ? -1 : q.value(13).toInt();
    const int step = q.value(14).toInt();
    u.step = step >= 0 && step <= int(UnitStep::Verified) ? UnitStep(step) : UnitStep::None;
    u.versions_before = q.value(15).toString();
    // The result in the reader's language, when its code was kept and is one we wrote.
    const QString code = q.value(16).toString();
    Message m;
    if (!code.isEmpty() && code.size() <= kMaxResultCode && message_of(code, &m))
        u.result = catalogue ? m.text(catalogue) : m.text();
    return u;
}

// Columns that journals written before them lack, added when such a journal
// is opened for writing and read as their default otherwise.
struct Added {
    const char *table;
    const char *name;
    const char *declaration;
    const char *fallback;
};
const Added kAdded[] = {
    {"units", "due", "TEXT", "NULL"},
    {"units", "device_imei", "TEXT NOT NULL DEFAULT ''", "''"},
    {"units", "device_type", "INTEGER", "NULL"},
    {"units", "step", "INTEGER NOT NULL DEFAULT 0", "0"},
    {"units", "versions_before", "TEXT NOT NULL DEFAULT ''", "''"},
    {"units", "result_code", "TEXT NOT NULL DEFAULT ''", "''"},  // JSON of the result's Message
    {"jobs", "owner", "TEXT", "NULL"},
    {"jobs", "owner_host", "TEXT", "NULL"},
    {"jobs", "owner_pid", "INTEGER", "NULL"},
    {"jobs", "heartbeat", "TEXT", "NULL"},
};

bool process_alive(qint64 pid)
{
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
#else
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

} // namespace

QString journal_csv_field(const QString &text)
{
    QString t = text;
    if (!t.isEmpty() && QStringLiteral("=+-@\t\r").contains(t.at(0)))
        t.prepend(QLatin1Char('\''));
    if (!t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char('"')) && !t.contains(QLatin1Char('\n'))
        && !t.contains(QLatin1Char('\r')))
        return t;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QByteArray journal_csv_bytes(const QString &csv)
{
    return QByteArray("\xef\xbb\xbf") + csv.toUtf8();
}

QString journal_job_text(const JournalJob &job)
{
    const QJsonObject o = QJsonDocument::fromJson(job.details.toUtf8()).object();
    if (o.isEmpty())
        return job.details.isEmpty() ? job.action : job.action + QLatin1Char(' ') + job.details;
    QStringList words;
    auto word = [&](const QString &w) {
        words << (w.contains(QLatin1Char(' ')) ? QLatin1Char('"') + w + QLatin1Char('"') : w);
    };
    if (o.contains(QStringLiteral("action"))) {
        for (const QJsonValue &v : o.value(QStringLiteral("action")).toArray())
            word(v.toString());
    } else {
        words << job.action;
    }
    for (const char *key : {"firmware", "settings", "set", "label", "printer", "label-pdf", "relay"}) {
        if (!o.contains(QLatin1String(key)))
            continue;
        const QJsonValue v = o.value(QLatin1String(key));
        const QJsonArray values = v.isArray() ? v.toArray() : QJsonArray{v};
        for (const QJsonValue &one : values) {
            if (one == QJsonValue(false))
                continue;
            words << QStringLiteral("--") + QLatin1String(key);
            if (one.isString())
                word(one.toString());
        }
    }
    return words.join(QLatin1Char(' '));
}

QString unit_state_name(UnitState state)
{
    return QString::fromLatin1(kStates[int(state)]);
}

bool unit_state_from_name(const QString &name, UnitState *state)
{
    for (int i = 0; i < kUnitStates; ++i)
        if (name == QLatin1String(kStates[i])) {
            *state = UnitState(i);
            return true;
        }
    return false;
}

QString unit_step_name(UnitStep step)
{
    return QString::fromLatin1(kSteps[int(step)]);
}

Journal::Journal() : connection_(QStringLiteral("journal-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

Journal::~Journal()
{
    if (db_) {
        db_->close();
        db_.reset();
        QSqlDatabase::removeDatabase(connection_);
    }
}

QString Journal::default_path()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("pexo-tool/journal.sqlite"));
}

const JournalOwner &Journal::self()
{
    static const JournalOwner owner = [] {
        JournalOwner o;
        o.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        o.host = QSysInfo::machineHostName();
        o.pid = QCoreApplication::applicationPid();
        return o;
    }();
    return owner;
}

bool Journal::owner_alive(const JournalOwner &owner)
{
    if (owner.id.isEmpty())
        return false;
    if (owner.id == self().id)
        return true;
    const bool fresh = owner.heartbeat.isValid()
                       && owner.heartbeat.secsTo(QDateTime::currentDateTimeUtc()) < kOwnerStaleS;
    // On our own host the process itself tells; a number taken again by
    // another process still needs the heartbeat.
    if (owner.host == self().host)
        return owner.pid != self().pid && process_alive(owner.pid) && fresh;
    return fresh;
}

bool Journal::is_open() const
{
    return db_ && db_->isOpen();
}

bool Journal::exec(const QString &sql, const QVariantList &values, QString *error, int *rows) const
{
    QSqlQuery q(*db_);
    if (!q.prepare(sql)) {
        *error = q.lastError().text();
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    if (rows)
        *rows = q.numRowsAffected();
    return true;
}

bool Journal::begin(QString *error)
{
    if (db_->transaction())
        return true;
    *error = db_->lastError().text();
    return false;
}

bool Journal::commit(QString *error)
{
    if (db_->commit())
        return true;
    *error = db_->lastError().text();
    db_->rollback();
    return false;
}

bool Journal::open(const QString &path, QString *error, Mode mode)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        *error = QStringLiteral("Qt's SQLite driver is missing (Debian: libqt5sql5-sqlite or libqt6sql6-sqlite)");
        return false;
    }
    const bool read_only = mode == Mode::ReadOnly;
    const QString shown = QDir::toNativeSeparators(path);
    if (read_only && !QFileInfo(path).isFile()) {
        *error = QStringLiteral("%1: no such journal").arg(shown);
        return false;
    }
    if (!read_only)
        QDir().mkpath(QFileInfo(path).absolutePath());
    db_ = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_));
    db_->setDatabaseName(path);
    // A journal another run holds is waited for, not taken for broken.
    db_->setConnectOptions(read_only ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000")
                                     : QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db_->open()) {
        *error = QStringLiteral("%1: %2").arg(shown, db_->lastError().text());
        return false;
    }
    if (read_only && !QFileInfo(QFileInfo(path).absolutePath()).isWritable()
        && !QFileInfo::exists(path + QStringLiteral("-shm"))) {
        // A journal in a folder we cannot write, that no run has open: SQLite
        // cannot make the files its shared reading needs, and reads it as a
        // file nobody changes meanwhile.
        db_->close();
        db_->setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        db_->setDatabaseName(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
                             + QStringLiteral("?immutable=1"));
        if (!db_->open()) {
            *error = QStringLiteral("%1: %2").arg(shown, db_->lastError().text());
            return false;
        }
    }
    const auto damaged = [&](const QString &why) {
        *error = QStringLiteral("%1 is damaged: %2").arg(shown, why);
        db_->close();
        return false;
    };
    {
        // A damaged file must never read as an empty journal.
        QSqlQuery check(*db_);
        if (!check.exec(QStringLiteral("PRAGMA quick_check")))
            return damaged(check.lastError().text());
        QStringList problems;
        while (check.next())
            if (check.value(0).toString() != QLatin1String("ok"))
                problems << check.value(0).toString();
        if (check.lastError().isValid())
            return damaged(check.lastError().text());
        if (!problems.isEmpty())
            return damaged(problems.mid(0, 3).join(QStringLiteral("; ")));
    }
    if (!read_only) {
        // Every commit is on the disk before it counts: a kill leaves the last
        // commit or the one before, never half of one.
        static const char *const setup[] = {
            "PRAGMA journal_mode=WAL",
            "PRAGMA synchronous=FULL",
            "CREATE TABLE IF NOT EXISTS jobs (id INTEGER PRIMARY KEY, action TEXT NOT NULL, details TEXT NOT NULL, "
            "created TEXT NOT NULL)",
            "CREATE TABLE IF NOT EXISTS units (id INTEGER PRIMARY KEY, job INTEGER NOT NULL REFERENCES jobs(id), "
            "imei TEXT NOT NULL, state TEXT NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, started TEXT, finished "
            "TEXT, result TEXT NOT NULL DEFAULT '', backup TEXT NOT NULL DEFAULT '', hash_before TEXT NOT NULL "
            "DEFAULT '', hash_after TEXT NOT NULL DEFAULT '', versions TEXT NOT NULL DEFAULT '', UNIQUE (job, imei))",
            "CREATE INDEX IF NOT EXISTS units_by_state ON units (job, state)",
        };
        for (const char *sql : setup)
            if (!exec(QString::fromLatin1(sql), {}, error)) {
                *error = QStringLiteral("%1: %2").arg(shown, *error);
                return false;
            }
    }
    const auto columns_of = [&](const char *table, QSet<QString> *columns) {
        columns->clear();
        QSqlQuery q(*db_);
        if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table))))
            return false;
        while (q.next())
            columns->insert(q.value(1).toString());
        return true;
    };
    if (!columns_of("units", &unit_columns_) || !columns_of("jobs", &job_columns_))
        return damaged(db_->lastError().text());
    if (unit_columns_.isEmpty() || job_columns_.isEmpty()) {
        *error = QStringLiteral("%1 holds no journal").arg(shown);
        db_->close();
        return false;
    }
    if (!read_only) {
        for (const Added &a : kAdded) {
            QSet<QString> &columns = QLatin1String(a.table) == QLatin1String("units") ? unit_columns_ : job_columns_;
            if (columns.contains(QLatin1String(a.name)))
                continue;
            if (!exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                          .arg(QLatin1String(a.table), QLatin1String(a.name), QLatin1String(a.declaration)),
                      {}, error)) {
                *error = QStringLiteral("%1: %2").arg(shown, *error);
                return false;
            }
            columns.insert(QLatin1String(a.name));
        }
    }
    return true;
}

QString Journal::column(const char *name, const char *fallback) const
{
    const bool units = unit_columns_.contains(QLatin1String(name));
    return units ? QString::fromLatin1(name) : QStringLiteral("%1 AS %2").arg(QLatin1String(fallback),
                                                                              QLatin1String(name));
}

QString Journal::unit_columns() const
{
    QString all = QStringLiteral("id, job, imei, state, attempts, started, finished, result, backup, hash_before, "
                                 "hash_after, versions");
    // In the order unit_of() reads them: the added columns of units after "due".
    for (const Added &a : kAdded)
        if (QLatin1String(a.table) == QLatin1String("units") && QLatin1String(a.name) != QLatin1String("due"))
            all += QStringLiteral(", ") + column(a.name, a.fallback);
    return all;
}

qint64 Journal::add_job(const QString &action, const QString &details, const QStringList &devices, QString *error)
{
    if (!begin(error))
        return 0;
    const auto failed = [&](const QSqlQuery &q) {
        *error = q.lastError().text();
        db_->rollback();
        return 0;
    };
    QSqlQuery q(*db_);
    q.prepare(QStringLiteral("INSERT INTO jobs (action, details, created, owner, owner_host, owner_pid, heartbeat) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    const QString now = iso(QDateTime::currentDateTimeUtc());
    for (const QVariant &v : QVariantList{action, text(details), now, self().id, self().host, self().pid, now})
        q.addBindValue(v);
    if (!q.exec())
        return failed(q);
    const qint64 job = q.lastInsertId().toLongLong();
    QSqlQuery unit(*db_);
    unit.prepare(QStringLiteral("INSERT INTO units (job, imei, state) VALUES (?, ?, 'waiting')"));
    QSet<QString> seen;
    for (const QString &device : devices) {
        if (seen.contains(device))
            continue;
        seen.insert(device);
        unit.addBindValue(job);
        unit.addBindValue(device);
        if (!unit.exec())
            return failed(unit);
    }
    return commit(error) ? job : 0;
}

QVector<JournalJob> Journal::jobs() const
{
    QVector<JournalJob> all;
    QSqlQuery q(*db_);
    const auto job_column = [&](const char *name) {
        return job_columns_.contains(QLatin1String(name)) ? QString::fromLatin1(name)
                                                          : QStringLiteral("NULL AS %1").arg(QLatin1String(name));
    };
    q.exec(QStringLiteral("SELECT id, action, details, created, %1, %2, %3, %4 FROM jobs ORDER BY id DESC")
               .arg(job_column("owner"), job_column("owner_host"), job_column("owner_pid"), job_column("heartbeat")));
    while (q.next()) {
        JournalJob j{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), from_iso(q.value(3)), {}};
        j.owner.id = q.value(4).toString();
        j.owner.host = q.value(5).toString();
        j.owner.pid = q.value(6).toLongLong();
        j.owner.heartbeat = from_iso(q.value(7));
        all.push_back(j);
    }
    return all;
}

QVector<JournalUnit> Journal::units(qint64 job) const
{
    QVector<JournalUnit> all;
    QSqlQuery q(*db_);
    q.prepare(QStringLiteral("SELECT %1 FROM units WHERE job = ? ORDER BY id").arg(unit_columns()));
    q.addBindValue(job);
    q.exec();
    while (q.next())
        all.push_back(unit_of(q, catalogue_));
    return all;
}

QVector<JournalUnit> Journal::all_units() const
{
    QVector<JournalUnit> all;
    QSqlQuery q(*db_);
    q.exec(QStringLiteral("SELECT %1 FROM units ORDER BY job DESC, id").arg(unit_columns()));
    while (q.next())
        all.push_back(unit_of(q, catalogue_));
    return all;
}

Journal::Take Journal::take_job(qint64 job, JournalOwner *holder, QString *error)
{
    // The write comes first, so that the transaction holds the journal's
    // write lock before it reads the owner: two runs cannot both take it.
    if (!begin(error))
        return Take::Failed;
    int rows = 0;
    if (!exec(QStringLiteral("UPDATE jobs SET heartbeat = heartbeat WHERE id = ?"), {job}, error, &rows)) {
        db_->rollback();
        return Take::Failed;
    }
    QSqlQuery q(*db_);
    q.prepare(QStringLiteral("SELECT owner, owner_host, owner_pid, heartbeat FROM jobs WHERE id = ?"));
    q.addBindValue(job);
    if (!q.exec() || !q.next()) {
        *error = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("no job %1").arg(job);
        q.finish();
        db_->rollback();
        return Take::Failed;
    }
    JournalOwner owner;
    owner.id = q.value(0).toString();
    owner.host = q.value(1).toString();
    owner.pid = q.value(2).toLongLong();
    owner.heartbeat = from_iso(q.value(3));
    q.finish();
    if (owner.id != self().id && owner_alive(owner)) {
        *holder = owner;
        db_->rollback();
        return Take::Held;
    }
    const QString now = iso(QDateTime::currentDateTimeUtc());
    if (!exec(QStringLiteral("UPDATE jobs SET owner = ?, owner_host = ?, owner_pid = ?, heartbeat = ? WHERE id = ?"),
              {self().id, self().host, self().pid, now, job}, error, &rows)
        || rows != 1) {
        if (error->isEmpty())
            *error = QStringLiteral("job %1 could not be taken").arg(job);
        db_->rollback();
        return Take::Failed;
    }
    return commit(error) ? Take::Taken : Take::Failed;
}

bool Journal::heartbeat(qint64 job, QString *error)
{
    int rows = 0;
    if (!exec(QStringLiteral("UPDATE jobs SET heartbeat = ? WHERE id = ? AND owner = ?"),
              {iso(QDateTime::currentDateTimeUtc()), job, self().id}, error, &rows))
        return false;
    if (rows != 1) {
        *error = QStringLiteral("job %1 was taken over by another run").arg(job);
        return false;
    }
    return true;
}

void Journal::release_job(qint64 job)
{
    QString ignored;
    exec(QStringLiteral("UPDATE jobs SET owner = NULL, owner_host = NULL, owner_pid = NULL WHERE id = ? AND "
                        "owner = ?"),
         {job, self().id}, &ignored);
}

int Journal::resume(qint64 job, bool failed_too, bool uncertain_too, QString *error)
{
    if (!begin(error))
        return -1;
    const QString mine = QStringLiteral(" AND job IN (SELECT id FROM jobs WHERE owner = ?)");
    int rows = 0, uncertain = 0;
    const QString states = failed_too ? QStringLiteral("('running', 'failed')") : QStringLiteral("('running')");
    if (!exec(QStringLiteral("UPDATE units SET state = 'waiting', due = NULL WHERE job = ? AND state IN %1").arg(states)
                  + mine,
              {job, self().id}, error, &rows)
        || (uncertain_too
            && !exec(QStringLiteral("UPDATE units SET state = 'waiting', due = NULL, step = 0 WHERE job = ? AND "
                                    "state = 'uncertain'")
                         + mine,
                     {job, self().id}, error, &uncertain))) {
        db_->rollback();
        return -1;
    }
    return commit(error) ? rows + uncertain : -1;
}

qint64 Journal::add_unit(qint64 job, const QString &device, QString *error)
{
    if (!begin(error))
        return 0;
    int rows = 0;
    const auto failed = [&] {
        db_->rollback();
        return 0;
    };
    if (!exec(QStringLiteral("UPDATE jobs SET heartbeat = ? WHERE id = ? AND owner = ?"),
              {iso(QDateTime::currentDateTimeUtc()), job, self().id}, error, &rows))
        return failed();
    if (rows != 1) {
        *error = QStringLiteral("job %1 is not this run's").arg(job);
        return failed();
    }
    QSqlQuery q(*db_);
    q.prepare(QStringLiteral("SELECT id FROM units WHERE job = ? AND imei = ?"));
    q.addBindValue(job);
    q.addBindValue(device);
    if (!q.exec()) {
        *error = q.lastError().text();
        return failed();
    }
    qint64 id = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    if (id) {
        // A unit plugged in again in the same job (after a failure, or to be
        // done again) waits again in its own row.
        if (!exec(QStringLiteral("UPDATE units SET state = 'waiting', due = NULL WHERE id = ?"), {id}, error, &rows))
            return failed();
    } else {
        QSqlQuery insert(*db_);
        insert.prepare(QStringLiteral("INSERT INTO units (job, imei, state) VALUES (?, ?, 'waiting')"));
        insert.addBindValue(job);
        insert.addBindValue(device);
        if (!insert.exec()) {
            *error = insert.lastError().text();
            return failed();
        }
        id = insert.lastInsertId().toLongLong();
    }
    return commit(error) ? id : 0;
}

bool Journal::find_done(const QString &action, const QString &device, JournalUnit *unit) const
{
    QSqlQuery q(*db_);
    q.prepare(QStringLiteral("SELECT %1 FROM units WHERE imei = ? AND state = 'done' AND job IN (SELECT id FROM jobs "
                             "WHERE action = ?) ORDER BY finished DESC, id DESC")
                  .arg(unit_columns()));
    q.addBindValue(device);
    q.addBindValue(action);
    if (!q.exec() || !q.next())
        return false;
    *unit = unit_of(q, catalogue_);
    return true;
}

QVector<int> Journal::counts(qint64 job) const
{
    QVector<int> n(kUnitStates, 0);
    QSqlQuery q(*db_);
    q.prepare(QStringLiteral("SELECT state, COUNT(*) FROM units WHERE job = ? GROUP BY state"));
    q.addBindValue(job);
    if (!q.exec())
        return n;
    while (q.next()) {
        UnitState state;
        if (unit_state_from_name(q.value(0).toString(), &state))
            n[int(state)] = q.value(1).toInt();
    }
    return n;
}

bool Journal::claim(qint64 job, JournalUnit *unit, QString *error)
{
    error->clear();
    if (!begin(error))
        return false;
    const auto failed = [&] {
        db_->rollback();
        return false;
    };
    // The job's heartbeat first: it takes the write lock, and a job that is no
    // longer ours gives nothing more.
    const QString now = iso(QDateTime::currentDateTimeUtc());
    int rows = 0;
    if (!exec(QStringLiteral("UPDATE jobs SET heartbeat = ? WHERE id = ? AND owner = ?"), {now, job, self().id}, error,
              &rows))
        return failed();
    if (rows != 1) {
        *error = QStringLiteral("job %1 was taken over by another run").arg(job);
        return failed();
    }
    QSqlQuery pick(*db_);
    pick.prepare(QStringLiteral("SELECT id FROM units WHERE job = ? AND state = 'waiting' AND (due IS NULL OR due <= ?) "
                                "ORDER BY attempts, id"));
    pick.addBindValue(job);
    pick.addBindValue(now);
    if (!pick.exec()) {
        *error = pick.lastError().text();
        return failed();
    }
    if (!pick.next()) {
        pick.finish();
        db_->rollback();
        return false;
    }
    const qint64 id = pick.value(0).toLongLong();
    pick.finish();
    if (!exec(QStringLiteral("UPDATE units SET state = 'running', attempts = attempts + 1, started = ?, finished = "
                             "NULL, due = NULL WHERE id = ? AND state = 'waiting'"),
              {now, id}, error, &rows))
        return failed();
    if (rows != 1) {
        *error = QStringLiteral("row %1 changed under the claim").arg(id);
        return failed();
    }
    QSqlQuery row(*db_);
    row.prepare(QStringLiteral("SELECT %1 FROM units WHERE id = ?").arg(unit_columns()));
    row.addBindValue(id);
    if (!row.exec() || !row.next()) {
        *error = row.lastError().text();
        return failed();
    }
    const JournalUnit claimed = unit_of(row, catalogue_);
    row.finish();
    if (!commit(error))
        return false;
    *unit = claimed;
    return true;
}

bool Journal::mark_step(qint64 unit, UnitStep step, const UnitFacts &facts, QString *error)
{
    // The furthest step any attempt reached stays: a transfer once begun is
    // never forgotten by a later attempt that has not yet got as far.
    QString sql = QStringLiteral("UPDATE units SET step = CASE WHEN step > ? THEN step ELSE ? END");
    QVariantList values{int(step), int(step)};
    if (step == UnitStep::TransferBegun)
        sql += QStringLiteral(", versions_before = versions");
    const auto set = [&](const char *column, const QVariant &value) {
        sql += QStringLiteral(", %1 = ?").arg(QLatin1String(column));
        values << value;
    };
    if (facts.device_type >= 0)
        set("device_type", facts.device_type);
    if (!facts.imei.isEmpty())
        set("device_imei", facts.imei);
    if (!facts.versions.isEmpty())
        set("versions", facts.versions);
    if (!facts.backup.isEmpty())
        set("backup", facts.backup);
    if (!facts.hash_before.isEmpty())
        set("hash_before", facts.hash_before);
    if (!facts.hash_after.isEmpty())
        set("hash_after", facts.hash_after);
    sql += QStringLiteral(" WHERE id = ? AND state = 'running' AND job IN (SELECT id FROM jobs WHERE owner = ?)");
    values << unit << self().id;
    int rows = 0;
    if (!exec(sql, values, error, &rows))
        return false;
    if (rows != 1) {
        *error = QStringLiteral("row %1 is no longer this run's").arg(unit);
        return false;
    }
    return true;
}

QString Journal::device_with_imei(qint64 job, const QString &imei, qint64 except_unit) const
{
    if (!unit_columns_.contains(QStringLiteral("device_imei")))
        return QString();
    QSqlQuery q(*db_);
    q.prepare(QStringLiteral("SELECT imei FROM units WHERE job = ? AND device_imei = ? AND id <> ? ORDER BY id"));
    q.addBindValue(job);
    q.addBindValue(imei);
    q.addBindValue(except_unit);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

bool Journal::finish(qint64 unit, const UnitOutcome &o, QString *error)
{
    error->clear();
    QSqlQuery q(*db_);
    const bool coded = unit_columns_.contains(QStringLiteral("result_code"));
    q.prepare(QStringLiteral("UPDATE units SET state = ?, finished = ?, due = ?, result = ?, backup = ?, "
                             "hash_before = ?, hash_after = ?, versions = ?%1 WHERE id = ? AND state = 'running' AND "
                             "job IN (SELECT id FROM jobs WHERE owner = ?)")
                  .arg(coded ? QStringLiteral(", result_code = ?") : QString()));
    q.addBindValue(unit_state_name(o.state));
    q.addBindValue(o.state == UnitState::Waiting ? QVariant() : QVariant(iso(QDateTime::currentDateTimeUtc())));
    q.addBindValue(o.state == UnitState::Waiting && o.retry_at.isValid() ? QVariant(iso(o.retry_at)) : QVariant());
    const QString result = o.result.text();
    for (const QString *t : {&result, &o.backup, &o.hash_before, &o.hash_after, &o.versions})
        q.addBindValue(text(*t));
    if (coded)
        q.addBindValue(o.result.isEmpty() ? text(QString()) : QVariant(code_of(o.result)));
    q.addBindValue(unit);
    q.addBindValue(self().id);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return q.numRowsAffected() == 1;
}

QString Journal::csv() const
{
    QString out = QStringLiteral("job,action,device,imei,device_type,state,step,attempts,started,finished,result,"
                                 "backup,hash_before,hash_after,versions\r\n");
    QSqlQuery q(*db_);
    q.exec(QStringLiteral("SELECT u.job, j.action, u.imei, %1, %2, u.state, %3, u.attempts, u.started, u.finished, "
                          "u.result, u.backup, u.hash_before, u.hash_after, u.versions, %4 FROM units u JOIN jobs j ON "
                          "j.id = u.job ORDER BY u.job, u.id")
               .arg(column("device_imei", "''"), column("device_type", "NULL"), column("step", "0"),
                    column("result_code", "''")));
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 15; ++i) {
            QString cell = q.value(i).toString();
            if (i == 6)
                cell = unit_step_name(UnitStep(qBound(0, q.value(i).toInt(), int(UnitStep::Verified))));
            Message m;
            const QString code = q.value(15).toString();
            if (i == 10 && !code.isEmpty() && code.size() <= kMaxResultCode && message_of(code, &m))
                cell = catalogue_ ? m.text(catalogue_) : m.text();
            row << journal_csv_field(cell);
        }
        out += row.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out;
}
