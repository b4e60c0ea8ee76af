// Puts reply bytes on a line with the timing faults: a delay, several
// fragments with gaps between them, or pacing at the 921600-baud wire rate.
// Replies keep their order; one may not overtake another.
#pragma once

#include "sim_faults.h"

#include <QByteArray>
#include <QObject>

#include <deque>
#include <functional>

class QSocketNotifier;
class QTimer;

class SimWire : public QObject
{
    Q_OBJECT

public:
    using Writer = std::function<void(const QByteArray &)>;
    // "then" runs once the bytes given with it have been written.
    using Then = std::function<void()>;

    SimWire(Writer writer, QObject *parent = nullptr);
    ~SimWire() override;

    // A request of `bytes` bytes came in: with pacing, its last byte is on our
    // side only as long after its first as the wire takes to carry it.
    void received(int bytes);
    void send(const QByteArray &bytes, const SimFaults &faults, Then then = Then());
    void clear();
    bool idle() const { return queue_.empty(); }
    // Part of a packet is on the line and the rest still to come: nothing else
    // may be written now without cutting it.
    bool mid_packet() const { return mid_packet_; }

    static constexpr double kByteMicroseconds = 10.0 * 1e6 / 921600.0;  // 8N1: 10 bits a byte

private:
    struct Piece {
        qint64 due_ns;
        QByteArray bytes;
        Then then;
        bool ends = true;  // the last piece of its send
    };
    void pump();
    void arm(qint64 due_ns);
    static qint64 now_ns();

    Writer writer_;
    // A timer of the kernel's with nanosecond deadlines, served by our event
    // loop: the event loop's own timers only know milliseconds.
    int timer_fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    QTimer *timer_ = nullptr;  // Windows: the event loop's timer instead
    std::deque<Piece> queue_;
    qint64 line_free_ns_ = 0;     // when the last queued byte is on the wire
    qint64 request_in_ns_ = 0;    // when the last request byte has come in
    bool mid_packet_ = false;
};
