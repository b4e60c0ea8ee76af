// Runs pexo-tool as an engineer would, and reads files back.
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include "test_programs.h"

struct Run {
    int status;  // exit code; -1 did not finish, -2 crashed
    QString out;
    QString err;
};

// A sanitizer's report in the tool's standard error, shown on its own before
// anything the test says: a failure message quoting the whole output would
// bury it under the progress lines.
inline void show_sanitizer_report(const QString &err)
{
    static const char *const marks[] = {"WARNING: ThreadSanitizer", "ERROR: AddressSanitizer",
                                        "ERROR: LeakSanitizer", "runtime error:"};
    for (const char *mark : marks) {
        const int at = err.indexOf(QLatin1String(mark));
        if (at >= 0) {
            const int from = qMax(0, err.lastIndexOf(QLatin1Char('\n'), at) + 1);
            qWarning("pexo-tool's sanitizer report:\n%s", qPrintable(err.mid(from, 6000)));
            return;
        }
    }
}

// "device" and "devices" speak the language of --lang (Russian unless told):
// the tests read their messages in English unless they choose.
inline QStringList in_english(const QStringList &args)
{
    const bool device = !args.isEmpty() && (args.first() == QLatin1String("device")
                                            || args.first() == QLatin1String("devices"));
    return device && !args.contains(QStringLiteral("--lang")) ? QStringList{args.first(), "--lang", "en"} + args.mid(1)
                                                              : args;
}

// The tool run with exactly these arguments.
inline Run tool_as_given(const QStringList &args, int timeout_ms = 60000)
{
    QProcess p;
    p.start(pexo_tool_program(), args);
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, QStringLiteral("did not finish")};
    }
    const Run r{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    show_sanitizer_report(r.err);
    return r;
}

inline Run tool(const QStringList &args, int timeout_ms = 60000)
{
    return tool_as_given(in_english(args), timeout_ms);
}

inline QByteArray read_all(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
