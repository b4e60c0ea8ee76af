/*
 * Turns a first interruption into a flag, read through interruption_requested, and a second into
 * an exit on the spot. install_interruption makes both messages and then sets the handler, one for
 * the Windows console and one for signals elsewhere. Both lead to interrupted, which shares the
 * flag and the texts with them.
 */
#include "interruption.h"

#include "device_session.h"

#include <atomic>
#include <csignal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace device_tool {

namespace {

std::atomic<bool> g_requested{false};
// Made before the handler is set: a handler may only write bytes that are there.
QByteArray g_stopping_text;
QByteArray g_stopped_text;

// Goes straight to the system's write: a stream could lock or allocate, which a signal handler
// must not do.
void say_from_handler(const QByteArray &text)
{
#ifdef Q_OS_WIN
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.constData(), DWORD(text.size()), &written, nullptr);
#else
    const ssize_t ignored = ::write(STDERR_FILENO, text.constData(), size_t(text.size()));
    (void)ignored;
#endif
}

void interrupted()
{
    // exchange gives the old value in the same step, so even handlers running at once on two
    // threads cannot both take themselves for the first.
    if (g_requested.exchange(true)) {
        say_from_handler(g_stopped_text);
        ::_exit(EXIT_CANCELLED);
    }
    say_from_handler(g_stopping_text);
}

#ifdef Q_OS_WIN
BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    interrupted();
    return TRUE;
}
#else
void on_signal(int) { interrupted(); }
#endif

} // namespace

void install_interruption()
{
    g_stopping_text = ("\npexo-tool: "
                       + PexoTool::tr("stopping: the step under way ends first, and no other begins (interrupt "
                                      "again to stop at once)").text()
                       + QLatin1Char('\n'))
                          .toUtf8();
    g_stopped_text = ("\npexo-tool: "
                      + PexoTool::tr("stopped at once: what the tracker holds of the step under way is not known")
                            .text()
                      + QLatin1Char('\n'))
                         .toUtf8();
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(on_console_event, TRUE);
#else
    struct sigaction a {};
    a.sa_handler = on_signal;
    sigemptyset(&a.sa_mask);
    ::sigaction(SIGINT, &a, nullptr);
    ::sigaction(SIGTERM, &a, nullptr);
#endif
}

bool interruption_requested() { return g_requested.load(); }

} // namespace device_tool
