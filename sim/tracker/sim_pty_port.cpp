/*
 * Joins a SimTracker to a pseudo-terminal. Bytes written to the slave side wake on_readable
 * through the notifier, pass through the tracker's feed, and the replies go back through the
 * SimWire, whose callback writes them to the master. A reply that asks for a disconnect closes
 * both ends and emits line_lost. On Windows the same methods exist but do nothing.
 */
#include "sim_pty_port.h"

#include "sim_tracker.h"
#include "sim_wire.h"

#include <QSocketNotifier>

#ifdef Q_OS_WIN

// Windows has no pseudo-terminals: there is no pty tracker, open() fails and
// pexo-sim says so; the relay's trackers are there all the same.
SimPtyPort::SimPtyPort(SimTracker *tracker, QObject *parent)
    : QObject(parent), tracker_(tracker), wire_(nullptr)
{
}

SimPtyPort::~SimPtyPort() = default;

bool SimPtyPort::open()
{
    return false;
}

void SimPtyPort::close() {}

void SimPtyPort::on_readable() {}

#else

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

SimPtyPort::SimPtyPort(SimTracker *tracker, QObject *parent)
    : QObject(parent), tracker_(tracker)
{
    // One write may take just part of the data, hence the loop. A full line (EAGAIN) is tried
    // again, while another error gives up the remaining bytes. master_ is tested on each round
    // because close() sets it to -1.
    wire_ = new SimWire([this](const QByteArray &bytes) {
        int at = 0;
        while (master_ >= 0 && at < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.constData() + at, size_t(bytes.size() - at));
            if (n > 0) {
                at += int(n);
                bytes_written_ += quint64(n);
            }
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                break;
        }
    }, this);
}

SimPtyPort::~SimPtyPort()
{
    close();
}

bool SimPtyPort::open()
{
    if (master_ >= 0)
        return true;
    char name[256] = {};
    struct termios raw;
    ::cfmakeraw(&raw);
    ::cfsetispeed(&raw, B921600);
    ::cfsetospeed(&raw, B921600);
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        // isOpen() tests master_, so a failed open has to leave it negative.
        master_ = slave_ = -1;
        return false;
    }
    // The slave stays open here so that the line exists while nobody has it open.
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Stays set after close(). Opening again may give another path, so it has to be read anew.
    path_ = QString::fromLocal8Bit(name);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SimPtyPort::on_readable);
    return true;
}

void SimPtyPort::close()
{
    // Pending output and the notifier go before the descriptors do, so neither acts on a closed
    // number. Calling this twice is harmless.
    wire_->clear();
    if (notifier_) {
        notifier_->setEnabled(false);
        delete notifier_;
        notifier_ = nullptr;
    }
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
}

void SimPtyPort::on_readable()
{
    QByteArray in;
    char buf[4096];
    // Reads until the non-blocking master has nothing more; what was collected by then is still
    // handled.
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            in.append(buf, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (in.isEmpty())
        return;
    wire_->received(in.size());
    const QList<SimReply> replies = tracker_->feed(in);
    const SimFaults faults = tracker_->faults();
    for (const SimReply &r : replies) {
        if (r.disconnect) {
            // Wait for what is already on its way, then pull the plug.
            wire_->send(QByteArray(), SimFaults(), [this] {
                // The port is closed and the login forgotten before the signal, so a slot may call
                // open() at once.
                close();
                tracker_->reset_line();
                emit line_lost();
            });
            return;
        }
        if (!r.bytes.isEmpty())
            wire_->send(r.bytes, faults);
    }
}

#endif
