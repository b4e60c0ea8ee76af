// The journal of fleet jobs and of the production line: every tracker of a
// job is a row with its state (waiting, running, done, failed, skipped), its
// attempts, times, result, backup and what was read of it. It lives in an
// SQLite file whose every change is one transaction written through to the
// disk, so that a run killed at any moment leaves it whole, and a run resumed
// does every tracker that is not done and none twice.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

class QSqlDatabase;

enum class UnitState { Waiting, Running, Done, Failed, Skipped };
QString unit_state_name(UnitState state);  // "waiting", ...
// A field of the journal's CSV: quoted when it holds a separator, a quote or a line break.
QString journal_csv_field(const QString &text);
bool unit_state_from_name(const QString &name, UnitState *state);

struct JournalJob {
    qint64 id = 0;
    QString action;   // "backup", "set", "provision", ...
    QString details;  // the action's arguments as given
    QDateTime created;
};

// A job as people read it: its action and arguments as a command line gives
// them ("backup /srv/backups --relay host:25501").
QString journal_job_text(const JournalJob &job);

struct JournalUnit {
    qint64 id = 0;
    qint64 job = 0;
    QString imei;
    UnitState state = UnitState::Waiting;
    int attempts = 0;
    QDateTime started;   // of the latest attempt
    QDateTime finished;  // done, failed or skipped
    QString result;      // what happened, for people
    QString backup;      // the backup's path, when one was saved
    QString hash_before; // of the tracker's settings, before and after
    QString hash_after;
    QString versions;    // what was read of the tracker: firmware, CAN, ...
};

// What a finished attempt says of its tracker.
struct UnitOutcome {
    UnitState state = UnitState::Done;  // Done, Failed, Skipped, or Waiting to try again later
    QString result;
    QString backup;
    QString hash_before;
    QString hash_after;
    QString versions;
    QDateTime retry_at;  // Waiting: not claimed again before this time
};

class Journal
{
public:
    Journal();
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // Opens (creating when new) the journal at `path`; false with *error.
    bool open(const QString &path, QString *error);
    bool is_open() const;
    // The journal's usual place: "journal.sqlite" in the user's data folder of pexo-tool.
    static QString default_path();

    // A new job over these trackers, all waiting; 0 with *error.
    qint64 add_job(const QString &action, const QString &details, const QStringList &imeis, QString *error);
    QVector<JournalJob> jobs() const;
    QVector<JournalUnit> units(qint64 job) const;
    // Every row of every job, newest job first, for the journal's views.
    QVector<JournalUnit> all_units() const;

    // After a crash: the attempts that were running when it came are waiting
    // again; with `failed_too`, so are the trackers that failed.
    int resume(qint64 job, bool failed_too = false);
    // One more tracker for a job (the production line adds them as they come),
    // or one already in it waiting again; its row, or 0 with *error.
    qint64 add_unit(qint64 job, const QString &imei, QString *error);
    // The latest row of `imei` in jobs of `action` that ended done, if any.
    bool find_done(const QString &action, const QString &imei, JournalUnit *unit) const;
    // How many trackers of the job are in each state.
    QVector<int> counts(qint64 job) const;
    // The next waiting tracker of the job that is due, now running with one
    // more attempt; false when none is (or on an error, in *error).
    bool claim(qint64 job, JournalUnit *unit, QString *error);
    // The attempt's end; a unit that is not running is left alone (false).
    bool finish(qint64 unit, const UnitOutcome &outcome, QString *error);

    // The journal as CSV, one row a tracker of a job, with a header row.
    QString csv() const;

private:
    bool exec(const QString &sql, const QVariantList &values, QString *error) const;
    QString connection_;
    std::unique_ptr<QSqlDatabase> db_;
};
