/*
 * Sets up and runs a throwaway cupsd inside a temporary folder, with configuration and a
 * shell-script backend written on the spot. A document sent to its loopback port goes through the
 * queue to that script, which drops it into the out folder, where jobs() and wait_for_jobs() find
 * it by listing files. Callers and the scheduler therefore share nothing but the port and the
 * folder. start() has to succeed before the rest is of use; hold() and release() signal the
 * running process, and the destructor ends it.
 */
#include "private_cups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>

namespace {

// Empty `permissions` leave the mode the file was created with. A short write counts as failure.
bool write_file(const QString &path, const QByteArray &text, QFile::Permissions permissions = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return false;
    f.close();
    return permissions == QFile::Permissions() || f.setPermissions(permissions);
}

// The first match in list order wins; an empty string means none was found, which start() reports
// as CUPS being absent.
QString first_existing(const QStringList &paths)
{
    for (const QString &p : paths)
        if (QFileInfo(p).isExecutable())
            return p;
    return QString();
}

} // namespace

// Asks politely first and kills after five seconds. The process is gone before the members are
// destroyed, so the folder is not removed under a running scheduler.
PrivateCups::~PrivateCups()
{
    if (cupsd_.state() != QProcess::NotRunning) {
        release();  // a held scheduler would not hear the request to end
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(5000)) {
            cupsd_.kill();
            cupsd_.waitForFinished(5000);
        }
    }
}

// A false return can leave cupsd running, for instance when it never listened in time; the
// destructor then ends it.
bool PrivateCups::start(QString *reason)
{
    // With folders given, findExecutable searches those instead of PATH, which for ordinary users
    // often lacks the sbin folders.
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"),
                                                                                    QStringLiteral("/usr/local/sbin")});
    const QString exec = first_existing({QStringLiteral("/usr/lib/cups/daemon/cups-exec"),
                                         QStringLiteral("/usr/libexec/cups/daemon/cups-exec"),
                                         QStringLiteral("/usr/local/lib/cups/daemon/cups-exec")});
    if (cupsd.isEmpty() || exec.isEmpty()) {
        *reason = QStringLiteral("no CUPS scheduler here (Debian package cups-daemon)");
        return false;
    }
    if (!dir_.isValid()) {
        *reason = QStringLiteral("no temporary folder: %1").arg(dir_.errorString());
        return false;
    }
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of this block, so
        // that cupsd can bind the same number.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            *reason = QStringLiteral("no free loopback port");
            return false;
        }
        port_ = probe.serverPort();
    }
    const QString d = dir_.path();
    const QDir root(d);
    for (const char *sub : {"spool", "tmp", "cache", "state", "log", "out", "ppd", "bin/backend", "bin/daemon", "bin/filter"})
        root.mkpath(QLatin1String(sub));
    // In octal, owner_only is 0700 and readable 0755; the out folder below gets 0777.
    const QFile::Permissions owner_only = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions readable = owner_only | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // The scheduler refuses programs in folders others may write to.
    for (const char *sub : {"", "bin", "bin/backend", "bin/daemon", "bin/filter"})
        QFile::setPermissions(root.filePath(QLatin1String(sub)), readable);
    // The device writes as the scheduler's job user.
    QFile::setPermissions(root.filePath(QStringLiteral("out")), readable | QFile::WriteGroup | QFile::WriteOther);
    // ServerBin points into our folder, so the helper must be there too. QFile::copy does not
    // overwrite, so a second start() on the same object fails here.
    if (!QFile::copy(exec, root.filePath(QStringLiteral("bin/daemon/cups-exec")))) {
        *reason = QStringLiteral("cannot copy %1").arg(exec);
        return false;
    }
    QFile::setPermissions(root.filePath(QStringLiteral("bin/daemon/cups-exec")), readable);

    // For job 7 with a file argument the script runs cat on it into out/.job-7, then renames that
    // to out/job-7.pdf. Without argument 6, "${6:--}" becomes "-" and cat reads standard input.
    const QByteArray out = root.filePath(QStringLiteral("out")).toLocal8Bit();
    // A backend: with no arguments it describes itself, else it keeps the
    // job's document (argument 6, or standard input) as out/job-ID.pdf, written
    // under another name first so that a reader never sees half of it.
    const QByteArray backend = "#!/bin/sh\n"
                               "[ $# -eq 0 ] && { echo 'direct labelfile \"Label file\" \"Label printer keeping files\"'; exit 0; }\n"
                               "cat \"${6:--}\" > \"" + out + "/.job-$1\" && mv \"" + out + "/.job-$1\" \"" + out + "/job-$1.pdf\"\n";
    const QByteArray files = "ServerRoot " + d.toLocal8Bit() + "\nRequestRoot " + d.toLocal8Bit()
                             + "/spool\nTempDir " + d.toLocal8Bit() + "/tmp\nCacheDir " + d.toLocal8Bit()
                             + "/cache\nStateDir " + d.toLocal8Bit() + "/state\nServerBin " + d.toLocal8Bit()
                             + "/bin\nDataDir /usr/share/cups\nErrorLog " + d.toLocal8Bit() + "/log/error_log\nAccessLog "
                             + d.toLocal8Bit() + "/log/access_log\nPageLog " + d.toLocal8Bit()
                             + "/log/page_log\nPrintcap " + d.toLocal8Bit() + "/printcap\n";
    const QByteArray conf = "Listen 127.0.0.1:" + QByteArray::number(port_)
                            + "\nLogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    // The URI's scheme, labelfile, must equal the backend's file name in bin/backend, and the
    // queue's name must equal kQueue.
    const QByteArray printers = "<DefaultPrinter label>\nInfo Label printer\nDeviceURI labelfile:/out\nState Idle\n"
                                "StateTime 0\nType 4\nAccepting Yes\nShared No\n</DefaultPrinter>\n";
    // The backend needs its execute bit, hence the explicit mode; the configuration files do
    // without.
    if (!write_file(root.filePath(QStringLiteral("bin/backend/labelfile")), backend, owner_only)
        || !write_file(root.filePath(QStringLiteral("cups-files.conf")), files)
        || !write_file(root.filePath(QStringLiteral("cupsd.conf")), conf)
        || !write_file(root.filePath(QStringLiteral("printers.conf")), printers)) {
        *reason = QStringLiteral("cannot write the scheduler's files in %1").arg(d);
        return false;
    }

    // Error output joins standard output, so that the "cupsd stopped" reason can quote both.
    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground: it stays our child process, and its process ID remains the
    // one to signal.
    cupsd_.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root.filePath(QStringLiteral("cupsd.conf")),
                         QStringLiteral("-s"), root.filePath(QStringLiteral("cups-files.conf"))});
    if (!cupsd_.waitForStarted(5000)) {
        *reason = QStringLiteral("cupsd did not start: %1").arg(cupsd_.errorString());
        return false;
    }
    // Serving once it says it listens on its port, its queue loaded before:
    // a connection alone could reach another program that took the port
    // between our probe and the scheduler (tests run side by side).
    const QByteArray listening = "Listening to 127.0.0.1:" + QByteArray::number(port_) + " ";
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (cupsd_.state() == QProcess::NotRunning) {
            *reason = QStringLiteral("cupsd stopped: %1").arg(QString::fromLocal8Bit(cupsd_.readAll()).trimmed());
            return false;
        }
        // Opened afresh on each pass to see new lines. The space ending `listening` keeps port
        // 4321 from matching a line about 43210.
        QFile log(root.filePath(QStringLiteral("log/error_log")));
        if (log.open(QIODevice::ReadOnly) && log.readAll().contains(listening)) {
            // A failed connection is not final: the loop sleeps and tries again until the
            // deadline.
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port_);
            if (probe.waitForConnected(500))
                return true;
        }
        QThread::msleep(50);
    }
    *reason = QStringLiteral("cupsd did not listen on port %1").arg(port_);
    return false;
}

// Lists the folder anew on each call. The pattern leaves out the .job-ID files still being
// written.
QStringList PrivateCups::jobs() const
{
    const QDir out(dir_.filePath(QStringLiteral("out")));
    QStringList paths;
    for (const QFileInfo &f : out.entryInfoList({QStringLiteral("job-*.pdf")}, QDir::Files, QDir::Name))
        paths << f.absoluteFilePath();
    return paths;
}

// Counts all documents since start(), not just new ones. The folder is checked before the
// deadline, so documents already there succeed even with a zero timeout.
bool PrivateCups::wait_for_jobs(int count, int timeout_ms) const
{
    const QDeadlineTimer deadline(timeout_ms);
    while (jobs().size() < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The state check matters: without a process the ID is 0, and kill() with 0 would stop the test's
// own process group. A stopped process still counts as Running for QProcess, so release() gets
// past the same check.
void PrivateCups::hold()
{
    if (cupsd_.state() == QProcess::Running)
        ::kill(pid_t(cupsd_.processId()), SIGSTOP);
}

// Signals do not add up: one release() undoes several hold() calls, and it does no harm to a
// scheduler that was not held.
void PrivateCups::release()
{
    if (cupsd_.state() == QProcess::Running)
        ::kill(pid_t(cupsd_.processId()), SIGCONT);
}
