// A private CUPS scheduler for tests: its own folder and loopback port, one raw
// queue "label" whose device keeps each job's document as a file, so that a
// test can print through a real print queue and read back what the printer got.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class PrivateCups
{
public:
    static constexpr const char *kQueue = "label";

    PrivateCups() = default;
    ~PrivateCups();
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    // Starts the scheduler and waits until it serves the queue; false with
    // the reason when it cannot run here. Point libcups at it with server()
    // (the CUPS_SERVER variable) before the process first talks to CUPS.
    bool start(QString *reason);
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

    // The documents the queue's device has received so far, oldest first.
    QStringList jobs() const;
    // Waits for the queue's device to have received `count` documents, and
    // for the last one to be whole.
    bool wait_for_jobs(int count, int timeout_ms = 20000) const;
    // The scheduler held still (stopped) and let go again: a client's request
    // meanwhile waits for its answer, however long it is held.
    void hold();
    void release();

private:
    QTemporaryDir dir_;
    QProcess cupsd_;
    quint16 port_ = 0;
};
