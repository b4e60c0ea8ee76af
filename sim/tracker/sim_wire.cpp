#include "sim_wire.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cmath>
#include <ctime>
#ifdef Q_OS_WIN
#include <QElapsedTimer>
#else
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace {

// With pacing the bytes go out a few at a time, each group when its last byte
// would have crossed the wire: 4 bytes are about 43 microseconds.
constexpr int kPacedGroup = 4;

qint64 wire_ns(qint64 bytes)
{
    return qint64(std::llround(double(bytes) * SimWire::kByteMicroseconds * 1000.0));
}

} // namespace

SimWire::SimWire(Writer writer, QObject *parent)
    : QObject(parent), writer_(std::move(writer))
{
#ifdef Q_OS_WIN
    // No kernel timer with nanosecond deadlines here: the event loop's precise
    // timer, whole milliseconds late at most.
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &SimWire::pump);
#else
    timer_fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timer_fd_ >= 0) {
        notifier_ = new QSocketNotifier(timer_fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            const ssize_t ignored = ::read(timer_fd_, &expirations, sizeof expirations);
            (void)ignored;
            pump();
        });
    }
#endif
}

SimWire::~SimWire()
{
    delete notifier_;
#ifndef Q_OS_WIN
    if (timer_fd_ >= 0)
        ::close(timer_fd_);
#endif
}

qint64 SimWire::now_ns()
{
#ifdef Q_OS_WIN
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed() + 1;
#else
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
#endif
}

void SimWire::received(int bytes)
{
    if (bytes > 0)
        request_in_ns_ = qMax(now_ns(), request_in_ns_) + wire_ns(bytes);
}

void SimWire::send(const QByteArray &bytes, const SimFaults &faults, Then then)
{
    const qint64 now = now_ns();
    qint64 start = qMax(now, line_free_ns_);
    if (faults.has(SimFault::Pacing))
        start = qMax(start, request_in_ns_);  // the tracker answers a request it has whole
    if (faults.has(SimFault::Delay))
        start += qint64(faults.delay_ms) * 1000000;

    QList<QPair<qint64, QByteArray>> pieces;
    if (faults.has(SimFault::Pacing)) {
        for (int at = 0; at < bytes.size(); at += kPacedGroup) {
            const QByteArray group = bytes.mid(at, kPacedGroup);
            pieces.append({start + wire_ns(at + group.size()), group});
        }
    } else if (faults.has(SimFault::Fragments) && bytes.size() > 1) {
        const int n = qBound(2, faults.fragment_count, qMax(2, int(bytes.size())));
        // The first cut falls inside the header so that even the length is split.
        int at = 0;
        for (int k = 0; k < n; ++k) {
            const int end = k == n - 1 ? bytes.size() : (k == 0 ? 2 : at + (bytes.size() - 2) / (n - 1));
            pieces.append({start + qint64(k) * faults.fragment_gap_ms * 1000000, bytes.mid(at, end - at)});
            at = end;
        }
    } else {
        pieces.append({start, bytes});
    }
    for (int i = 0; i < pieces.size(); ++i) {
        const bool ends = i == pieces.size() - 1;
        queue_.push_back(Piece{pieces[i].first, pieces[i].second, ends ? then : Then(), ends});
    }
    line_free_ns_ = pieces.isEmpty() ? start : pieces.constLast().first;
    if (pieces.isEmpty() && then)
        queue_.push_back(Piece{start, QByteArray(), then});
    pump();
}

void SimWire::clear()
{
    queue_.clear();
    mid_packet_ = false;
    arm(0);
}

void SimWire::arm(qint64 due_ns)
{
#ifdef Q_OS_WIN
    if (due_ns <= 0) {
        timer_->stop();
        return;
    }
    const qint64 wait_ns = qMax<qint64>(0, due_ns - now_ns());
    timer_->start(int(qMin<qint64>((wait_ns + 999999) / 1000000, 24 * 3600 * 1000)));
#else
    if (timer_fd_ < 0)
        return;
    struct itimerspec spec {};
    if (due_ns > 0) {
        spec.it_value.tv_sec = time_t(due_ns / 1000000000);
        spec.it_value.tv_nsec = long(due_ns % 1000000000);
    }
    ::timerfd_settime(timer_fd_, TFD_TIMER_ABSTIME, &spec, nullptr);
#endif
}

void SimWire::pump()
{
    const qint64 now = now_ns();
    QByteArray due;
    // Pieces due together go out in one write; a "then" waits for its bytes.
    while (!queue_.empty() && queue_.front().due_ns <= now) {
        Piece piece = std::move(queue_.front());
        queue_.pop_front();
        if (!piece.bytes.isEmpty()) {
            mid_packet_ = !piece.ends;
            due += piece.bytes;
        }
        if (piece.then) {
            if (!due.isEmpty())
                writer_(due);
            due.clear();
            piece.then();
        }
    }
    if (!due.isEmpty())
        writer_(due);
    // A "then" may have cleared the line (and the queue) or set new bytes going.
    arm(queue_.empty() ? 0 : qMax<qint64>(1, queue_.front().due_ns));
}
