// Where the window's messages go: every line (the link's, the engine's, the
// window's) into a log file of the user's that rotates at a bounded size, and
// onto the terminal only what a user or developer must see (warnings), unless
// asked for everything (--verbose). Qt's message handler: any thread logs.
#pragma once

#include <QString>

#include <cstdio>

class SessionLog
{
public:
    struct Options {
        QString dir;                        // made when missing
        qint64 max_bytes = 2 * 1024 * 1024;  // a file is rotated past this
        int kept_files = 4;                  // the current one and the older ones
        bool verbose = false;                // every line on the terminal too
        std::FILE *terminal = stderr;
    };

    // Installs the handler (the previous one comes back when it goes). One at a time.
    explicit SessionLog(const Options &options);
    ~SessionLog();
    SessionLog(const SessionLog &) = delete;
    SessionLog &operator=(const SessionLog &) = delete;

    // The current file, and the n-th older one ("pexo-configurator.1.log").
    QString file_path(int n = 0) const;
    // The folder of the user's log files (QStandardPaths::AppLocalDataLocation/logs).
    static QString default_folder();
    // Warnings shown on the terminal before the rest stay in the file alone.
    static constexpr int kTerminalWarnings = 5;

    struct Private;

private:
    Private *d;
};
