#include "sim_wire.h"

#include <QTimer>

#include <cmath>

SimWire::SimWire(Writer writer, QObject *parent)
    : QObject(parent), writer_(std::move(writer)), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &SimWire::pump);
    clock_.start();
}

void SimWire::send(const QByteArray &bytes, const SimFaults &faults, Then then)
{
    const qint64 now = clock_.nsecsElapsed() / 1000;
    qint64 start = qMax(now, line_free_us_);
    if (faults.has(SimFault::Delay))
        start += qint64(faults.delay_ms) * 1000;

    QList<QPair<qint64, QByteArray>> pieces;
    if (faults.has(SimFault::Pacing)) {
        // Slices of 32 bytes, each due when its last byte would have crossed the wire.
        for (int at = 0; at < bytes.size(); at += 32) {
            const QByteArray slice = bytes.mid(at, 32);
            const qint64 due = start + qint64(std::llround((at + slice.size()) * kByteMicroseconds));
            pieces.append({due, slice});
        }
    } else if (faults.has(SimFault::Fragments) && bytes.size() > 1) {
        const int n = qBound(2, faults.fragment_count, qMax(2, bytes.size()));
        // The first cut falls inside the header so that even the length is split.
        int at = 0;
        for (int k = 0; k < n; ++k) {
            const int end = k == n - 1 ? bytes.size() : (k == 0 ? 2 : at + (bytes.size() - 2) / (n - 1));
            pieces.append({start + qint64(k) * faults.fragment_gap_ms * 1000, bytes.mid(at, end - at)});
            at = end;
        }
    } else {
        pieces.append({start, bytes});
    }
    for (int i = 0; i < pieces.size(); ++i) {
        const bool ends = i == pieces.size() - 1;
        queue_.push_back(Piece{pieces[i].first, pieces[i].second, ends ? then : Then(), ends});
    }
    line_free_us_ = pieces.isEmpty() ? start : pieces.constLast().first;
    if (pieces.isEmpty() && then)
        queue_.push_back(Piece{start, QByteArray(), then});
    pump();
}

void SimWire::clear()
{
    queue_.clear();
    timer_->stop();
    mid_packet_ = false;
}

void SimWire::pump()
{
    const qint64 now = clock_.nsecsElapsed() / 1000;
    while (!queue_.empty() && queue_.front().due_us <= now) {
        Piece piece = std::move(queue_.front());
        queue_.pop_front();
        if (!piece.bytes.isEmpty()) {
            mid_packet_ = !piece.ends;
            writer_(piece.bytes);
        }
        if (piece.then)
            piece.then();
    }
    if (!queue_.empty()) {
        const qint64 wait_us = queue_.front().due_us - now;
        timer_->start(int(qMax<qint64>(0, (wait_us + 999) / 1000)));
    }
}
