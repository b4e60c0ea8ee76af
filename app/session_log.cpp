#include "session_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <chrono>
#include <cstring>
#include <mutex>

namespace {

// One lock for the handler's state: std::mutex rather than QMutex, which the
// thread checker misreads when contended.
std::mutex g_mutex;

// A broken file is tried again this long after it failed.
constexpr std::chrono::seconds kRetry(30);

} // namespace

struct SessionLog::Private {
    Options options;
    QtMessageHandler previous = nullptr;
    QFile file;
    qint64 size = 0;
    bool broken = false;
    std::chrono::steady_clock::time_point retry_at;
    int warnings_shown = 0;

    QString path(int n) const
    {
        return QDir(options.dir).filePath(n == 0 ? QStringLiteral("pexo-configurator.log")
                                                 : QStringLiteral("pexo-configurator.%1.log").arg(n));
    }

    void to_terminal(const QByteArray &line)
    {
        if (!options.terminal)
            return;
        std::fwrite(line.constData(), 1, size_t(line.size()), options.terminal);
        std::fflush(options.terminal);
    }

    bool open()
    {
        QDir().mkpath(options.dir);
        file.setFileName(path(0));
        // Unbuffered: a write that fails (a full disk) says so at once and
        // leaves nothing behind in a buffer.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        size = file.size();
        return true;
    }

    // The older files move up one; the oldest goes. A file that cannot be
    // moved (another program holds it) starts again empty, so the size stays bounded.
    void rotate()
    {
        file.close();
        bool moved = options.kept_files > 1;
        for (int n = options.kept_files - 2; n >= 0; --n) {
            if (!QFile::exists(path(n)))
                continue;
            QFile::remove(path(n + 1));
            if (!QFile::rename(path(n), path(n + 1)) && n == 0)
                moved = false;
        }
        if (!moved)
            QFile::resize(path(0), 0);
        if (!open())
            fail();
    }

    void fail()
    {
        const QString error = file.errorString();
        file.close();
        broken = true;
        retry_at = std::chrono::steady_clock::now() + kRetry;
        // Said once for each time it breaks: the rest would only repeat it.
        to_terminal(QStringLiteral("pexo-configurator: the log file %1 cannot be written (%2); its lines are "
                                   "lost until it can be\n")
                        .arg(QDir::toNativeSeparators(path(0)), error)
                        .toLocal8Bit());
    }

    void write(QtMsgType type, const char *category, const QString &message)
    {
        const char *kind = "D";
        switch (type) {
        case QtDebugMsg: kind = "D"; break;
        case QtInfoMsg: kind = "I"; break;
        case QtWarningMsg: kind = "W"; break;
        case QtCriticalMsg: kind = "C"; break;
        case QtFatalMsg: kind = "F"; break;
        }
        QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
        line += ' ';
        line += kind;
        line += ' ';
        if (category && std::strcmp(category, "default") != 0) {
            line += category;
            line += ": ";
        }
        line += message.toUtf8();
        line += '\n';

        if (broken && std::chrono::steady_clock::now() >= retry_at && open())
            broken = false;
        if (!broken && file.isOpen()) {
            if (size > 0 && size + line.size() > options.max_bytes)
                rotate();
            if (!broken) {
                if (file.write(line) != line.size())
                    fail();
                else
                    size += line.size();
            }
        }

        if (options.verbose || type == QtCriticalMsg || type == QtFatalMsg) {
            to_terminal(line);
        } else if (type == QtWarningMsg) {
            // A session says little on the terminal: the first warnings (a
            // missing catalogue at start), then where the rest are.
            if (warnings_shown < kTerminalWarnings)
                to_terminal(line);
            else if (warnings_shown == kTerminalWarnings)
                to_terminal(QStringLiteral("pexo-configurator: further warnings are in %1\n")
                                .arg(QDir::toNativeSeparators(path(0)))
                                .toLocal8Bit());
            if (warnings_shown <= kTerminalWarnings)
                ++warnings_shown;
        }
    }
};

namespace {

SessionLog::Private *g_log = nullptr;

void handle_message(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A message raised while a line is written (Qt warning about the file)
    // would wait on the lock this thread holds: it goes to the terminal alone.
    thread_local bool inside = false;
    if (inside) {
        const QByteArray text = message.toLocal8Bit() + '\n';
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        return;
    }
    inside = true;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_log)
            g_log->write(type, context.category, message);
    }
    inside = false;
}

} // namespace

SessionLog::SessionLog(const Options &options) : d(new Private)
{
    d->options = options;
    if (d->options.kept_files < 1)
        d->options.kept_files = 1;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!d->open())
        d->fail();
    else if (d->size > d->options.max_bytes)
        d->rotate();
    g_log = d;
    d->previous = qInstallMessageHandler(handle_message);
}

SessionLog::~SessionLog()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        qInstallMessageHandler(d->previous);
        g_log = nullptr;
    }
    delete d;
}

QString SessionLog::file_path(int n) const
{
    return d->path(n);
}

QString SessionLog::default_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/logs");
}
