// pexo-sim as a test starts it: its relay port, and what its banner says of
// each tracker.
#pragma once

#include "stop_process.h"
#include "test_programs.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QtTest>

struct SimBanner {
    quint16 port = 0;
    QStringList trackers;  // identifiers, in the order listed
    QStringList imeis;     // the IMEI each of them reports, in the same order
    QStringList faulty;    // identifiers of those the faults hit
    QString pty;           // the pty tracker's path, with --pty
    QString text;
};

// Starts pexo-sim with `args` on a free port; false when it does not come up.
inline bool start_sim(QProcess &sim, const QStringList &args, SimBanner *banner)
{
    start_stoppable(sim, pexo_sim_program(), QStringList{"--relay", "127.0.0.1:0", "--ping-interval", "300"} + args);
    if (!sim.waitForStarted())
        return false;
    if (!QTest::qWaitFor([&] {
            banner->text += QString::fromUtf8(sim.readAllStandardOutput());
            return banner->text.contains(QStringLiteral("running"));
        }, 20000))
        return false;
    banner->port = quint16(
        QRegularExpression(QStringLiteral("relay server on [0-9.]+:(\\d+)")).match(banner->text).captured(1).toUInt());
    // "  tracker ID type T: DESCRIPTION", then " (IMEI N)" where the relay lists
    // it under another identifier, then " [faults]" where the faults hit it.
    const QRegularExpression tracker(
        QStringLiteral("^  tracker (\\S+) type \\d+:.*?(?: \\(IMEI (\\d+)\\))?( \\[faults\\])?$"));
    for (const QString &line : banner->text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = tracker.match(line);
        if (m.hasMatch()) {
            banner->trackers << m.captured(1);
            banner->imeis << (m.captured(2).isEmpty() ? m.captured(1) : m.captured(2));
            if (!m.captured(3).isEmpty())
                banner->faulty << m.captured(1);
        }
        const QRegularExpressionMatch t = QRegularExpression(QStringLiteral("pty tracker type \\d+ on (\\S+)")).match(line);
        if (t.hasMatch())
            banner->pty = t.captured(1);
    }
    return banner->port != 0;
}

inline void stop_sim(QProcess &sim)
{
    if (!ask_to_stop(sim) || !sim.waitForFinished(5000))
        sim.kill();
    sim.waitForFinished();
}
