// Runs simulated trackers with their pty or a relay server in a thread of their
// own, so that the blocking link can be driven from the test's thread. The
// simulator's objects are made, used and destroyed in that thread only; the
// test reaches them through thread-safe calls (faults, stats) and flags, never
// through queued calls, whose hand-over ThreadSanitizer cannot see in Qt.
#pragma once

#include "sim_pty_port.h"
#include "sim_relay_server.h"
#include "sim_tracker.h"

#include <QHostAddress>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class SimHost : public QThread
{
public:
    ~SimHost() override
    {
        stop_ = true;
        wait();
    }

    // Trackers are added before the simulator starts.
    SimTracker *add_tracker(int type, const QByteArray &identifier = QByteArray())
    {
        SimTrackerOptions o;
        o.device_type = type;
        o.imei = identifier;
        trackers_.emplace_back(new SimTracker(o));
        return trackers_.back().get();
    }
    SimTracker *tracker(int i) { return trackers_.at(size_t(i)).get(); }

    // Tracker 0 on a pty; returns its path (empty on failure).
    QString start_pty()
    {
        with_pty_ = true;
        launch();
        return pty_path_;
    }
    // Every tracker behind a relay server on a free loopback port; setup runs
    // in the simulator's thread before it listens.
    quint16 start_relay(std::function<void(SimRelayServer &)> setup = {})
    {
        relay_setup_ = std::move(setup);
        launch();
        return relay_port_;
    }

    // Thread-safe views of the running simulator.
    SimRelayStats relay_stats() const
    {
        SimRelayServer *r = relay_.load();
        return r ? r->stats() : SimRelayStats();
    }
    quint64 pty_bytes_written() const
    {
        SimPtyPort *p = pty_.load();
        return p ? p->bytes_written() : 0;
    }
    // The relay server sends MSG_CLOSE to every client (soon, from its thread).
    void close_all() { close_all_ = true; }

protected:
    void run() override
    {
        {
            std::unique_ptr<SimPtyPort> pty;
            std::unique_ptr<SimRelayServer> relay;
            if (with_pty_) {
                pty.reset(new SimPtyPort(tracker(0)));
                if (pty->open())
                    pty_path_ = pty->path();
            } else {
                relay.reset(new SimRelayServer);
                for (auto &t : trackers_)
                    relay->add_tracker(t.get(), t->imei(), "simulated", 0x42);
                if (relay_setup_)
                    relay_setup_(*relay);
                if (relay->listen(QHostAddress::LocalHost, 0))
                    relay_port_ = relay->port();
            }
            pty_ = pty.get();
            relay_ = relay.get();
            QTimer flags;
            QObject::connect(&flags, &QTimer::timeout, [&] {
                if (close_all_.exchange(false) && relay)
                    relay->close_all();
                if (stop_)
                    exit(0);
            });
            flags.start(2);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ready_ = true;
            }
            ready_cv_.notify_all();
            exec();
            pty_ = nullptr;
            relay_ = nullptr;
        }
    }

private:
    void launch()
    {
        start();
        std::unique_lock<std::mutex> lock(mutex_);
        ready_cv_.wait(lock, [this] { return ready_; });
    }

    std::vector<std::unique_ptr<SimTracker>> trackers_;
    bool with_pty_ = false;
    std::function<void(SimRelayServer &)> relay_setup_;
    QString pty_path_;
    quint16 relay_port_ = 0;
    std::atomic<SimPtyPort *> pty_{nullptr};
    std::atomic<SimRelayServer *> relay_{nullptr};
    std::atomic<bool> close_all_{false};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable ready_cv_;
    bool ready_ = false;
};
