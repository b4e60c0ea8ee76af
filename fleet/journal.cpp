#include "journal.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QVariant>

namespace {

const char *const kStates[] = {"waiting", "running", "done", "failed", "skipped"};

QString iso(const QDateTime &t)
{
    return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime from_iso(const QVariant &v)
{
    return v.isNull() ? QDateTime() : QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
}

JournalUnit unit_of(const QSqlQuery &q)
{
    JournalUnit u;
    u.id = q.value(0).toLongLong();
    u.job = q.value(1).toLongLong();
    u.imei = q.value(2).toString();
    unit_state_from_name(q.value(3).toString(), &u.state);
    u.attempts = q.value(4).toInt();
    u.started = from_iso(q.value(5));
    u.finished = from_iso(q.value(6));
    u.result = q.value(7).toString();
    u.backup = q.value(8).toString();
    u.hash_before = q.value(9).toString();
    u.hash_after = q.value(10).toString();
    u.versions = q.value(11).toString();
    return u;
}

const char kUnitColumns[] =
    "id, job, imei, state, attempts, started, finished, result, backup, hash_before, hash_after, versions";

} // namespace

QString journal_csv_field(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString t = text;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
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
    for (int i = 0; i < 5; ++i)
        if (name == QLatin1String(kStates[i])) {
            *state = UnitState(i);
            return true;
        }
    return false;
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

bool Journal::is_open() const
{
    return db_ && db_->isOpen();
}

bool Journal::exec(const QString &sql, const QVariantList &values, QString *error) const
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
    return true;
}

bool Journal::open(const QString &path, QString *error)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        *error = QStringLiteral("Qt's SQLite driver is missing (Debian: libqt5sql5-sqlite or libqt6sql6-sqlite)");
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    db_ = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_));
    db_->setDatabaseName(path);
    // A journal another run holds is waited for, not taken for broken.
    db_->setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db_->open()) {
        *error = db_->lastError().text();
        return false;
    }
    // Every commit is on the disk before it counts: a kill leaves the last
    // commit or the one before, never half of one.
    static const char *const setup[] = {
        "PRAGMA journal_mode=WAL",
        "PRAGMA synchronous=FULL",
        "CREATE TABLE IF NOT EXISTS jobs (id INTEGER PRIMARY KEY, action TEXT NOT NULL, details TEXT NOT NULL, "
        "created TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS units (id INTEGER PRIMARY KEY, job INTEGER NOT NULL REFERENCES jobs(id), "
        "imei TEXT NOT NULL, state TEXT NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, started TEXT, finished TEXT, "
        "result TEXT NOT NULL DEFAULT '', backup TEXT NOT NULL DEFAULT '', hash_before TEXT NOT NULL DEFAULT '', "
        "hash_after TEXT NOT NULL DEFAULT '', versions TEXT NOT NULL DEFAULT '', UNIQUE (job, imei))",
        "CREATE INDEX IF NOT EXISTS units_by_state ON units (job, state)",
    };
    for (const char *sql : setup)
        if (!exec(QString::fromLatin1(sql), {}, error))
            return false;
    // When a waiting tracker is tried again; journals written before it was
    // kept gain the column.
    QSqlQuery columns(*db_);
    bool has_due = false;
    columns.exec(QStringLiteral("PRAGMA table_info(units)"));
    while (columns.next())
        has_due = has_due || columns.value(1).toString() == QLatin1String("due");
    columns.finish();
    if (!has_due && !exec(QStringLiteral("ALTER TABLE units ADD COLUMN due TEXT"), {}, error))
        return false;
    return true;
}

qint64 Journal::add_job(const QString &action, const QString &details, const QStringList &imeis, QString *error)
{
    if (!db_->transaction()) {
        *error = db_->lastError().text();
        return 0;
    }
    QSqlQuery q(*db_);
    q.prepare(QStringLiteral("INSERT INTO jobs (action, details, created) VALUES (?, ?, ?)"));
    q.addBindValue(action);
    q.addBindValue(details);
    q.addBindValue(iso(QDateTime::currentDateTimeUtc()));
    if (!q.exec()) {
        *error = q.lastError().text();
        db_->rollback();
        return 0;
    }
    const qint64 job = q.lastInsertId().toLongLong();
    QSqlQuery unit(*db_);
    unit.prepare(QStringLiteral("INSERT OR IGNORE INTO units (job, imei, state) VALUES (?, ?, 'waiting')"));
    for (const QString &imei : imeis) {
        unit.addBindValue(job);
        unit.addBindValue(imei);
        if (!unit.exec()) {
            *error = unit.lastError().text();
            db_->rollback();
            return 0;
        }
    }
    if (!db_->commit()) {
        *error = db_->lastError().text();
        return 0;
    }
    return job;
}

QVector<JournalJob> Journal::jobs() const
{
    QVector<JournalJob> all;
    QSqlQuery q(*db_);
    q.exec(QStringLiteral("SELECT id, action, details, created FROM jobs ORDER BY id DESC"));
    while (q.next())
        all.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), from_iso(q.value(3))});
    return all;
}

QVector<JournalUnit> Journal::units(qint64 job) const
{
    QVector<JournalUnit> all;
    QSqlQuery q(*db_);
    q.prepare(QStringLiteral("SELECT %1 FROM units WHERE job = ? ORDER BY id").arg(QLatin1String(kUnitColumns)));
    q.addBindValue(job);
    q.exec();
    while (q.next())
        all.push_back(unit_of(q));
    return all;
}

QVector<JournalUnit> Journal::all_units() const
{
    QVector<JournalUnit> all;
    QSqlQuery q(*db_);
    q.exec(QStringLiteral("SELECT %1 FROM units ORDER BY job DESC, id").arg(QLatin1String(kUnitColumns)));
    while (q.next())
        all.push_back(unit_of(q));
    return all;
}

int Journal::resume(qint64 job, bool failed_too)
{
    QSqlQuery q(*db_);
    q.prepare(failed_too ? QStringLiteral("UPDATE units SET state = 'waiting', due = NULL WHERE job = ? AND state IN "
                                          "('running', 'failed')")
                         : QStringLiteral("UPDATE units SET state = 'waiting', due = NULL WHERE job = ? AND state = "
                                          "'running'"));
    q.addBindValue(job);
    return q.exec() ? q.numRowsAffected() : 0;
}

qint64 Journal::add_unit(qint64 job, const QString &imei, QString *error)
{
    QSqlQuery q(*db_);
    // A unit plugged in again in the same job (after a failure, or to be done
    // again) waits again in its own row.
    q.prepare(QStringLiteral("INSERT INTO units (job, imei, state) VALUES (?, ?, 'waiting') ON CONFLICT (job, imei) "
                             "DO UPDATE SET state = 'waiting', due = NULL RETURNING id"));
    q.addBindValue(job);
    q.addBindValue(imei);
    if (!q.exec() || !q.next()) {
        *error = q.lastError().text();
        return 0;
    }
    const qint64 id = q.value(0).toLongLong();
    // The statement runs to its end, which commits it.
    while (q.next()) {
    }
    q.finish();
    return id;
}

bool Journal::find_done(const QString &action, const QString &imei, JournalUnit *unit) const
{
    QSqlQuery q(*db_);
    q.prepare(QStringLiteral("SELECT %1 FROM units WHERE imei = ? AND state = 'done' AND job IN (SELECT id FROM jobs "
                             "WHERE action = ?) ORDER BY finished DESC, id DESC LIMIT 1")
                  .arg(QLatin1String(kUnitColumns)));
    q.addBindValue(imei);
    q.addBindValue(action);
    if (!q.exec() || !q.next())
        return false;
    *unit = unit_of(q);
    return true;
}

QVector<int> Journal::counts(qint64 job) const
{
    QVector<int> n(5, 0);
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
    // One statement: the row taken is the row changed, whoever else claims.
    QSqlQuery q(*db_);
    q.prepare(QStringLiteral("UPDATE units SET state = 'running', attempts = attempts + 1, started = ?, "
                             "finished = NULL, due = NULL WHERE id = (SELECT id FROM units WHERE job = ? AND state = 'waiting' "
                             "AND (due IS NULL OR due <= ?) ORDER BY attempts, id LIMIT 1) RETURNING %1")
                  .arg(QLatin1String(kUnitColumns)));
    const QString now = iso(QDateTime::currentDateTimeUtc());
    q.addBindValue(now);
    q.addBindValue(job);
    q.addBindValue(now);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    if (!q.next())
        return false;
    *unit = unit_of(q);
    // The statement runs to its end, which commits the claim.
    while (q.next()) {
    }
    q.finish();
    return true;
}

bool Journal::finish(qint64 unit, const UnitOutcome &o, QString *error)
{
    QSqlQuery q(*db_);
    q.prepare(QStringLiteral("UPDATE units SET state = ?, finished = ?, due = ?, result = ?, backup = ?, "
                             "hash_before = ?, hash_after = ?, versions = ? WHERE id = ? AND state = 'running'"));
    q.addBindValue(unit_state_name(o.state));
    q.addBindValue(o.state == UnitState::Waiting ? QVariant() : QVariant(iso(QDateTime::currentDateTimeUtc())));
    q.addBindValue(o.state == UnitState::Waiting && o.retry_at.isValid() ? QVariant(iso(o.retry_at)) : QVariant());
    // Texts never NULL: an empty one is bound as "", not as no value.
    for (const QString *text : {&o.result, &o.backup, &o.hash_before, &o.hash_after, &o.versions})
        q.addBindValue(text->isNull() ? QString(QLatin1String("")) : *text);
    q.addBindValue(unit);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return q.numRowsAffected() == 1;
}

QString Journal::csv() const
{
    QString out = QStringLiteral("job,action,imei,state,attempts,started,finished,result,backup,hash_before,"
                                 "hash_after,versions\r\n");
    QSqlQuery q(*db_);
    q.exec(QStringLiteral("SELECT u.job, j.action, u.imei, u.state, u.attempts, u.started, u.finished, u.result, "
                          "u.backup, u.hash_before, u.hash_after, u.versions FROM units u JOIN jobs j ON j.id = u.job "
                          "ORDER BY u.job, u.id"));
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 12; ++i)
            row << journal_csv_field(q.value(i).toString());
        out += row.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out;
}
