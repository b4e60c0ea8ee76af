// pexo-tool journal: what fleet jobs and the production line did, read from
// their journal: the jobs, the trackers of one, or all of it as CSV.
#include "commands.h"

#include "cli.h"
#include "control_escape.h"
#include "journal.h"
#include "messages.h"
#include "json_output.h"
#include "whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTextStream>

namespace {

const char kDescription[] =
    "The journal of fleet jobs and of the production line (--journal FILE, by default\n"
    "journal.sqlite in pexo-tool's data folder):\n"
    "  list             the jobs, newest first, with how many trackers are in each state and\n"
    "                   the process that runs a job now\n"
    "  show JOB         the trackers of one job: identifier, IMEI, state, step reached,\n"
    "                   attempts, result, backup\n"
    "  export --csv     every tracker of every job as CSV (to -o FILE or standard output), in\n"
    "                   UTF-8 after a byte-order mark; a cell that begins with =, +, -, @, a tab\n"
    "                   or a carriage return after an apostrophe, kept as text by spreadsheets\n"
    "--tracker TEXT: show keeps the trackers whose identifier or IMEI holds TEXT.\n"
    "Results are given in the language of --lang (ru, the default, or en), whichever\n"
    "language the run that wrote them spoke; those of journals written before are as written.\n"
    "Control characters of the journal's texts are shown as escapes (\\t, \\n, \\xHH; a\n"
    "backslash as \\\\); --json gives the texts as they are.\n"
    "The journal is only read: a read-only folder will do.\n"
    "exit status: 0 done, 1 no such journal or job, 2 usage, 9 the journal is damaged or\n"
    "             cannot be read\n";

// The default 1 serves for a missing journal or job and for output that could not be written; the
// caller passes 9 when the journal itself cannot be opened.
int fail(const QString &message, int status = 1)
{
    QTextStream(stderr) << "pexo-tool journal: " << message << '\n';
    return status;
}

// One tracker for show --json. Texts go in without escape_controls, as JSON does its own escaping;
// times are turned to UTC, and one that is not valid becomes an empty string.
QJsonObject unit_json(const JournalUnit &u)
{
    QJsonObject o;
    o.insert(QStringLiteral("device"), u.device);
    o.insert(QStringLiteral("imei"), u.imei);
    o.insert(QStringLiteral("device_type"), u.device_type);
    o.insert(QStringLiteral("state"), unit_state_name(u.state));
    o.insert(QStringLiteral("step"), unit_step_name(u.step));
    o.insert(QStringLiteral("attempts"), u.attempts);
    o.insert(QStringLiteral("started"), u.started.toUTC().toString(Qt::ISODate));
    o.insert(QStringLiteral("finished"), u.finished.toUTC().toString(Qt::ISODate));
    o.insert(QStringLiteral("result"), u.result);
    o.insert(QStringLiteral("backup"), u.backup);
    o.insert(QStringLiteral("hash_before"), u.hash_before);
    o.insert(QStringLiteral("hash_after"), u.hash_after);
    o.insert(QStringLiteral("versions"), u.versions);
    return o;
}

} // namespace

// Checks the whole command line before it touches the journal, then opens that read-only and
// branches: export and list return from their own blocks, and what is left after them is show.
// Text and JSON share each loop, so that both forms come from the same rows.
int run_journal_command(const QStringList &args)
{
    QCommandLineParser p;
    p.addOption({QStringLiteral("journal"), QStringLiteral("The journal's file."), QStringLiteral("FILE")});
    p.addOption({QStringLiteral("csv"), QStringLiteral("export: as CSV (the one form there is).")});
    p.addOption({QStringLiteral("tracker"), QStringLiteral("Only trackers whose identifier or IMEI holds TEXT."),
                 QStringLiteral("TEXT")});
    p.addOption(cli::json_option());
    p.addOption(cli::output_option());
    p.addOption(cli::lang_option());
    int status = 0;
    if (!cli::parse(p, QStringLiteral("journal"), QStringLiteral("list | show JOB | export --csv"),
                    QString::fromUtf8(kDescription), args, &status))
        return status;
    int lang = 0;
    QString lang_error;
    if (!cli::language(p, &lang, &lang_error))
        return cli::usage_error(QStringLiteral("journal"), lang_error);
    use_message_language(lang);
    const QStringList a = p.positionalArguments();
    // value() gives an empty string when there is no argument, so a bare command fails the test
    // below and does not run off the list's end.
    const QString what = a.value(0);
    if (what != QLatin1String("list") && what != QLatin1String("show") && what != QLatin1String("export"))
        return cli::usage_error(QStringLiteral("journal"), QStringLiteral("list, show JOB or export --csv"));
    bool job_ok = false;
    const qint64 job = a.value(1).toLongLong(&job_ok);
    // Each part catches what the others let by: 'show' and 'list 5' fail on the count of two,
    // 'show abc' on the number, and 'list 5 6' on the count of one. Only 'show 12', with its
    // number, and a bare 'list' or 'export' pass.
    if ((what == QLatin1String("show")) != (a.size() == 2) || (what == QLatin1String("show") && !job_ok)
        || (what != QLatin1String("show") && a.size() != 1))
        return cli::usage_error(QStringLiteral("journal"), QStringLiteral("list, show JOB or export --csv"));
    if (what == QLatin1String("export") && !p.isSet(QStringLiteral("csv")))
        return cli::usage_error(QStringLiteral("journal"), QStringLiteral("export takes --csv"));

    const QString path = p.isSet(QStringLiteral("journal")) ? p.value(QStringLiteral("journal")) : Journal::default_path();
    // Reading makes no journal where there is none, and writes nothing.
    if (!QFileInfo::exists(path))
        return fail(QStringLiteral("no journal at %1").arg(path));
    Journal journal;
    QString error;
    // A missing file was answered above with status 1, so a failure here means one that is there
    // but cannot be read, hence 9.
    if (!journal.open(path, &error, Journal::Mode::ReadOnly))
        return fail(QStringLiteral("cannot read the journal: %1").arg(error), 9);
    const QString tracker = p.value(QStringLiteral("tracker"));
    // Only show asks this. Without --tracker the text is empty and everything passes; otherwise
    // the identifier matches in either case of letters, the IMEI exactly, so 'ab' finds a device
    // 'XAB1'.
    const auto wanted = [&](const JournalUnit &u) {
        return tracker.isEmpty() || u.device.contains(tracker, Qt::CaseInsensitive) || u.imei.contains(tracker);
    };

    const bool json = p.isSet(QStringLiteral("json"));
    // Stays empty on the export path, which writes through its own QFile: nothing buffered here
    // can end up among the CSV's bytes.
    QTextStream out(stdout);
    if (what == QLatin1String("export")) {
        // The file's own bytes, whatever the terminal's encoding.
        const QByteArray csv = journal_csv_bytes(journal.csv());
        if (!p.isSet(QStringLiteral("output"))) {
            QFile standard_output;
            // The flush is part of the test: write may only fill a buffer, and a full disk then
            // shows first when it is emptied.
            if (!standard_output.open(stdout, QIODevice::WriteOnly) || standard_output.write(csv) != csv.size()
                || !standard_output.flush())
                return fail(QStringLiteral("cannot write the standard output: %1").arg(standard_output.errorString()));
            return 0;
        }
        if (!write_whole_file(p.value(QStringLiteral("output")), csv, &error))
            return fail(QStringLiteral("cannot write %1: %2").arg(p.value(QStringLiteral("output")), error));
        return 0;
    }
    if (what == QLatin1String("list")) {
        QJsonArray jobs;
        for (const JournalJob &j : journal.jobs()) {
            // Counted afresh from the job's units. QMap keeps its keys sorted, so the states come
            // in the order of their names, and one that no tracker is in is left out: five
            // trackers, three in state a and two in b, give '3 a, 2 b'.
            QMap<QString, int> counts;
            for (const JournalUnit &u : journal.units(j.id))
                ++counts[unit_state_name(u.state)];
            QJsonObject states;
            QStringList words;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
                states.insert(it.key(), it.value());
                words << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
            }
            if (json) {
                QJsonObject o;
                o.insert(QStringLiteral("job"), j.id);
                o.insert(QStringLiteral("action"), j.action);
                o.insert(QStringLiteral("details"), j.details);
                o.insert(QStringLiteral("created"), j.created.toUTC().toString(Qt::ISODate));
                o.insert(QStringLiteral("states"), states);
                o.insert(QStringLiteral("running"), Journal::owner_alive(j.owner));
                // The host and process number are given only for a live owner, so a script must
                // take these two fields as optional.
                if (Journal::owner_alive(j.owner)) {
                    o.insert(QStringLiteral("owner_host"), j.owner.host);
                    o.insert(QStringLiteral("owner_pid"), j.owner.pid);
                }
                jobs.append(o);
            } else {
                // The time is in UTC, as in the JSON, but without a mark that says so. Escaping
                // keeps a line break within the text from splitting the job's line in two.
                out << j.id << "  " << j.created.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << "  "
                    << escape_controls(journal_job_text(j)) << ": "
                    << words.join(QStringLiteral(", "));
                if (Journal::owner_alive(j.owner))
                    out << QStringLiteral(" (running: process %1 on %2)").arg(j.owner.pid).arg(j.owner.host);
                out << '\n';
            }
        }
        // A journal without jobs still gives a document with an empty array; the text form then
        // prints nothing. Both end with 0.
        if (json) {
            QJsonObject o;
            o.insert(QStringLiteral("jobs"), jobs);
            write_json(out, QJsonDocument(o), QJsonDocument::Indented);
        }
        return 0;
    }
    const QVector<JournalUnit> units = journal.units(job);
    // Looked at before --tracker is applied: no units at all is answered as an unknown job, with
    // 1, while a filter that matches none gives an empty result and 0.
    if (units.isEmpty())
        return fail(QStringLiteral("the journal has no job %1").arg(job));
    QJsonArray list;
    for (const JournalUnit &u : units) {
        if (!wanted(u))
            continue;
        if (json) {
            list.append(unit_json(u));
            continue;
        }
        out << escape_controls(u.device);
        if (!u.imei.isEmpty() && u.imei != u.device)
            out << " (IMEI " << escape_controls(u.imei) << ')';
        out << "  " << unit_state_name(u.state) << "  attempts " << u.attempts;
        // The step is told for a tracker that stopped or is still on its way; for one that is
        // done, or has none, it is left out.
        if (u.step != UnitStep::None && u.state != UnitState::Done)
            out << "  reached: " << unit_step_name(u.step);
        if (!u.result.isEmpty())
            out << "  " << escape_controls(u.result);
        if (!u.backup.isEmpty())
            out << "  backup " << escape_controls(u.backup);
        out << '\n';
    }
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("job"), job);
        o.insert(QStringLiteral("trackers"), list);
        write_json(out, QJsonDocument(o), QJsonDocument::Indented);
    }
    return 0;
}
