// The journal of fleet jobs and of the production line: every tracker of a
// job is a row with its state, the furthest step an attempt reached, its
// attempts, times, result, backup, the IMEI and type the tracker answered
// with, and what was read of it. It lives in an SQLite file whose every change
// is one transaction written through to the disk, so that a run killed at any
// moment leaves it whole. A job is run by one process at a time, its owner,
// which keeps a heartbeat in the job's row; a resumed row whose transfer may
// have reached the tracker is checked at the tracker, never sent again blindly.
//
// The statements keep to SQL that other databases speak too (no INSERT OR
// IGNORE, no RETURNING, no UPSERT), so that a shared server could hold a job
// for several machines; the setup (PRAGMAs, the integrity check) is SQLite's own.
#pragma once

#include "message.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

class QSqlDatabase;
class QTranslator;

// Uncertain: a transfer may or may not have reached the tracker, and the
// tracker cannot tell; done again only when asked to.
enum class UnitState { Waiting, Running, Done, Failed, Skipped, Uncertain };
constexpr int kUnitStates = 6;
QString unit_state_name(UnitState state);  // "waiting", ...
bool unit_state_from_name(const QString &name, UnitState *state);

// How far an attempt got with its tracker; each step is recorded before what
// follows it is begun. A row keeps the furthest step any attempt reached.
enum class UnitStep { None, Connected, Identified, BackedUp, TransferBegun, TransferDone, Verified };
QString unit_step_name(UnitStep step);  // "connected", ...; "" for None

// A field of the journal's CSV. One that begins with '=', '+', '-', '@', a tab or
// a carriage return would be taken by a spreadsheet for a formula: it gets a
// leading apostrophe, as spreadsheets expect. Every field is so treated (no
// number the journal holds is negative). Then it is quoted when it holds a
// separator, a quote or a line break.
QString journal_csv_field(const QString &text);
// The journal's CSV as a file holds it: UTF-8 after a byte-order mark, without
// which spreadsheets on Windows take it for the local code page.
QByteArray journal_csv_bytes(const QString &csv);

// Who runs a job: a process on a host, with the time it last said it was alive.
struct JournalOwner {
    QString id;  // one for each process
    QString host;
    qint64 pid = 0;
    QDateTime heartbeat;
};

struct JournalJob {
    qint64 id = 0;
    QString action;   // "backup", "set", "provision", ...
    QString details;  // the action's arguments as given
    QDateTime created;
    JournalOwner owner;  // empty id: no run holds it
};

// A job as people read it: its action and arguments as a command line gives
// them ("backup /srv/backups --relay host:25501").
QString journal_job_text(const JournalJob &job);

struct JournalUnit {
    qint64 id = 0;
    qint64 job = 0;
    QString device;      // the identifier the tracker was asked for (the relay's, or its IMEI)
    QString imei;        // what the tracker answered with; empty until read
    int device_type = -1;
    UnitState state = UnitState::Waiting;
    UnitStep step = UnitStep::None;
    int attempts = 0;
    QDateTime started;   // of the latest attempt
    QDateTime finished;  // done, failed, skipped or uncertain
    QString result;      // what happened, for people; in the reader's language where the journal kept its code
    QString backup;      // the backup's path, when one was saved
    QString hash_before; // of the tracker's settings, before and after
    QString hash_after;
    QString versions;         // what was read of the tracker: firmware, GSM, GPS
    QString versions_before;  // as they were when a transfer began
};

// What an attempt learnt on its way, recorded with its step (empty: unchanged).
struct UnitFacts {
    int device_type = -1;
    QString imei;
    QString versions;
    QString backup;
    QString hash_before;
    QString hash_after;
};

// What a finished attempt says of its tracker.
struct UnitOutcome {
    UnitState state = UnitState::Done;  // Done, Failed, Skipped, Uncertain, or Waiting to try again later
    Message result;  // kept as its code and arguments, and as the writer's text for older readers
    QString backup;
    QString hash_before;
    QString hash_after;
    QString versions;
    QDateTime retry_at;  // Waiting: not claimed again before this time
};

class Journal
{
public:
    enum class Mode { ReadWrite, ReadOnly };

    Journal();
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // Opens the journal at `path` after an integrity check; ReadWrite creates
    // it when new, ReadOnly never writes (a read-only folder will do). False
    // with *error, which names the file when it is damaged.
    bool open(const QString &path, QString *error, Mode mode = Mode::ReadWrite);
    bool is_open() const;
    // The journal's usual place: "journal.sqlite" in the user's data folder of pexo-tool.
    static QString default_path();
    // This process, as the owner of the jobs it runs.
    static const JournalOwner &self();
    // An owner that has not said it is alive for this long is taken for gone
    // (at once, on its own host, when its process has ended).
    static constexpr int kOwnerStaleS = 60;
    static bool owner_alive(const JournalOwner &owner);

    // A new job over these trackers, all waiting, owned by this process;
    // 0 with *error. A tracker named twice is one row.
    qint64 add_job(const QString &action, const QString &details, const QStringList &devices, QString *error);
    QVector<JournalJob> jobs() const;
    QVector<JournalUnit> units(qint64 job) const;
    // Every row of every job, newest job first, for the journal's views.
    QVector<JournalUnit> all_units() const;

    enum class Take { Taken, Held, Failed };
    // Makes this process the job's owner, unless another live one is
    // (Held, *holder says who); Failed with *error.
    Take take_job(qint64 job, JournalOwner *holder, QString *error);
    // This process is still the job's owner; false (with *error) once it is not.
    bool heartbeat(qint64 job, QString *error);
    // The job is left for another run to take.
    void release_job(qint64 job);

    // By the job's owner, after a crash: the attempts that were running when
    // it came wait again, keeping the step they reached; with `failed_too`,
    // so do the trackers that failed; with `uncertain_too`, the uncertain
    // ones, from the start. The number of rows, or -1 with *error.
    int resume(qint64 job, bool failed_too, bool uncertain_too, QString *error);
    // One more tracker for a job of this process's (the production line adds
    // them as they come), or one already in it waiting again; its row, or 0
    // with *error.
    qint64 add_unit(qint64 job, const QString &device, QString *error);
    // The latest row of `device` in jobs of `action` that ended done, if any.
    bool find_done(const QString &action, const QString &device, JournalUnit *unit) const;
    // How many trackers of the job are in each state (kUnitStates counts).
    QVector<int> counts(qint64 job) const;
    // The next waiting tracker of the job that is due, now running with one
    // more attempt; false when none is, or on an error (*error set).
    bool claim(qint64 job, JournalUnit *unit, QString *error);
    // An attempt reached `step`, with what it learnt; false (with *error) when
    // it could not be recorded or the row is no longer this process's.
    bool mark_step(qint64 unit, UnitStep step, const UnitFacts &facts, QString *error);
    // Another row of the job whose tracker answered with `imei`; its device, or empty.
    QString device_with_imei(qint64 job, const QString &imei, qint64 except_unit) const;
    // The attempt's end; false with *error when it could not be recorded, or
    // (no error) when the unit is not running under this process.
    bool finish(qint64 unit, const UnitOutcome &outcome, QString *error);

    // The journal as CSV, one row a tracker of a job, with a header row.
    QString csv() const;
    // Results whose code the journal kept are read in the language of
    // `catalogue` (null, the default: of the translators installed).
    void set_catalogue(const QTranslator *catalogue) { catalogue_ = catalogue; }

private:
    bool exec(const QString &sql, const QVariantList &values, QString *error, int *rows = nullptr) const;
    bool begin(QString *error);
    bool commit(QString *error);
    QString column(const char *name, const char *fallback) const;
    QString unit_columns() const;
    QString connection_;
    std::unique_ptr<QSqlDatabase> db_;
    QSet<QString> unit_columns_;  // what this journal's table has (older ones lack some)
    QSet<QString> job_columns_;
    const QTranslator *catalogue_ = nullptr;
};
