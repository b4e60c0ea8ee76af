// Works through a job of the journal as a fleet run would, for the crash test:
// claims a tracker, takes a moment, finishes it, and notes each finish it was
// told of in a file of its own; killed at any moment by the test.
#include "journal.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // "take PATH JOB": only tries to take the job; 0 taken, 8 held by another run.
    if (args.size() == 4 && args.at(1) == QLatin1String("take")) {
        Journal journal;
        QString error;
        if (!journal.open(args.at(2), &error))
            return 1;
        JournalOwner holder;
        const Journal::Take t = journal.take_job(args.at(3).toLongLong(), &holder, &error);
        return t == Journal::Take::Taken ? 0 : t == Journal::Take::Held ? 8 : 1;
    }
    if (args.size() != 4)
        return 2;
    Journal journal;
    QString error;
    if (!journal.open(args.at(1), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 job = args.at(2).toLongLong();
    JournalOwner holder;
    if (journal.take_job(job, &holder, &error) != Journal::Take::Taken) {
        std::fprintf(stderr, "job held or journal failed: %s\n", qPrintable(error));
        return 8;
    }
    if (journal.resume(job, false, false, &error) < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QFile finished(args.at(3));
    if (!finished.open(QIODevice::Append))
        return 1;
    JournalUnit unit;
    while (journal.claim(job, &unit, &error)) {
        QThread::usleep(500);
        UnitOutcome o;
        // Every third tracker fails its first attempt and waits for another.
        o.state = unit.device.endsWith(QLatin1Char('3')) && unit.attempts == 1 ? UnitState::Waiting : UnitState::Done;
        o.result = Message::plain(o.state == UnitState::Done ? QStringLiteral("done") : QStringLiteral("busy, later"));
        o.hash_before = QStringLiteral("before-") + unit.device;
        o.hash_after = QStringLiteral("after-") + unit.device;
        if (journal.finish(unit.id, o, &error) && o.state == UnitState::Done) {
            finished.write(unit.device.toLatin1() + '\n');
            finished.flush();
        }
    }
    return error.isEmpty() ? 0 : 1;
}
