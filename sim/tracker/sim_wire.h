// Puts reply bytes on a line with the timing faults: a delay, several
// fragments with gaps between them, or pacing at the 921600-baud wire rate.
// Replies keep their order; one may not overtake another.
#pragma once

#include "sim_faults.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

#include <deque>
#include <functional>

class QTimer;

class SimWire : public QObject
{
    Q_OBJECT

public:
    using Writer = std::function<void(const QByteArray &)>;
    // "then" runs once the bytes given with it have been written.
    using Then = std::function<void()>;

    SimWire(Writer writer, QObject *parent = nullptr);

    void send(const QByteArray &bytes, const SimFaults &faults, Then then = Then());
    void clear();
    bool idle() const { return queue_.empty(); }
    // Part of a packet is on the line and the rest still to come: nothing else
    // may be written now without cutting it.
    bool mid_packet() const { return mid_packet_; }

    static constexpr double kByteMicroseconds = 10.0 * 1e6 / 921600.0;  // 8N1: 10 bits a byte

private:
    struct Piece {
        qint64 due_us;
        QByteArray bytes;
        Then then;
        bool ends = true;  // the last piece of its send
    };
    void pump();

    Writer writer_;
    QTimer *timer_;
    QElapsedTimer clock_;
    std::deque<Piece> queue_;
    qint64 line_free_us_ = 0;  // when the last queued byte is on the wire
    bool mid_packet_ = false;
};
