// Runs pexo-tool as an engineer would, and reads files back.
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

struct Run {
    int status;  // exit code; -1 did not finish, -2 crashed
    QString out;
    QString err;
};

inline Run tool(const QStringList &args, int timeout_ms = 60000)
{
    QProcess p;
    p.start(QStringLiteral(PEXO_TOOL_PATH), args);
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, QStringLiteral("did not finish")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

inline QByteArray read_all(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
