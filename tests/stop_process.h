// A program of ours asked to stop as a user stops it, so that it ends its work
// and says what it did: SIGTERM here; on Windows, where QProcess::terminate()
// only closes windows and a console program has none, Ctrl-Break sent to a
// process group of its own (given at start, so that the break reaches it
// alone). False when it cannot be asked: a test without a console (under wine
// with its output in pipes) has no Ctrl-Break to send, and kills at once
// rather than waiting for an end that cannot come.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#ifdef Q_OS_WIN
#include <winsock2.h>  // before windows.h, for the tests that use sockets too
#include <windows.h>
#endif

inline void start_stoppable(QProcess &p, const QString &program, const QStringList &args)
{
#ifdef Q_OS_WIN
    p.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *a) { a->flags |= CREATE_NEW_PROCESS_GROUP; });
#endif
    p.start(program, args);
}

inline bool ask_to_stop(QProcess &p)
{
#ifdef Q_OS_WIN
    return GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, DWORD(p.processId()));
#else
    p.terminate();
    return true;
#endif
}
