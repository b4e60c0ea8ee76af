// Runs simulated trackers, their pty and a relay server in a thread of their
// own, so that the blocking link can be driven from the test's thread.
#pragma once

#include "sim_pty_port.h"
#include "sim_relay_server.h"
#include "sim_tracker.h"
#include "serial_port_source.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <memory>
#include <vector>

// The port list a USB search sees with the simulated tracker on this pty.
inline SerialPortSource tracker_port_source(const QString &path)
{
    return [path] {
        TSerialPortEntry e;
        e.port_name = path;
        e.has_usb_ids = true;
        e.vendor_id = 1155;
        e.product_id = 22336;
        return QList<TSerialPortEntry>{e};
    };
}

class SimHost
{
public:
    SimHost()
    {
        // The simulator's thread picks jobs up every millisecond from a queue
        // guarded by our own mutex: every hand-over is one ThreadSanitizer sees.
        timer_ = new QTimer(&anchor_);
        QObject::connect(timer_, &QTimer::timeout, &anchor_, [this] { drain(); });
        anchor_.moveToThread(&thread_);
        QObject::connect(&thread_, &QThread::started, timer_, [t = timer_] { t->start(1); });
        thread_.start();
    }
    ~SimHost()
    {
        run([this] {
            pty_.reset();
            relay_.reset();
            // Timers stop in their own thread; the deletion happens as the thread ends.
            timer_->stop();
            timer_->deleteLater();
        });
        thread_.quit();
        thread_.wait();
    }

    // Trackers are added before start(); the relay lists each with its description.
    SimTracker *add_tracker(int type, const QByteArray &identifier = QByteArray(),
                            const QByteArray &description = "simulated")
    {
        SimTrackerOptions o;
        o.device_type = type;
        o.imei = identifier;
        trackers_.emplace_back(new SimTracker(o));
        descriptions_.push_back(description);
        return trackers_.back().get();
    }
    SimTracker *tracker(int i) { return trackers_.at(size_t(i)).get(); }

    // Tracker 0 on a pty; returns its path.
    QString start_pty()
    {
        QString path;
        run([&] {
            pty_.reset(new SimPtyPort(tracker(0)));
            if (pty_->open())
                path = pty_->path();
        });
        return path;
    }
    // Every tracker behind a relay server on a free loopback port.
    quint16 start_relay(const std::function<void(SimRelayServer &)> &setup = {})
    {
        quint16 port = 0;
        run([&] {
            relay_.reset(new SimRelayServer);
            for (size_t i = 0; i < trackers_.size(); ++i)
                relay_->add_tracker(trackers_[i].get(), trackers_[i]->imei(), descriptions_[i], 0x42);
            if (setup)
                setup(*relay_);
            if (relay_->listen(QHostAddress::LocalHost, 0))
                port = relay_->port();
        });
        return port;
    }
    SimRelayServer *relay() { return relay_.get(); }
    SimPtyPort *pty() { return pty_.get(); }

    // Views of the running simulator, read in its thread.
    SimRelayStats relay_stats()
    {
        SimRelayStats s;
        run([&] {
            if (relay_)
                s = relay_->stats();
        });
        return s;
    }
    quint64 pty_bytes_written()
    {
        quint64 n = 0;
        run([&] {
            if (pty_)
                n = pty_->bytes_written();
        });
        return n;
    }
    // The relay server sends MSG_CLOSE to every client.
    void close_all()
    {
        run([&] {
            if (relay_)
                relay_->close_all();
        });
    }

    // The relay server's connections break without MSG_CLOSE.
    void drop_all()
    {
        run([&] {
            if (relay_)
                relay_->drop_all();
        });
    }

    // Runs f in the simulator's thread and waits for it.
    void run(const std::function<void()> &f)
    {
        Job job{f, false};
        std::unique_lock<std::mutex> lock(mutex_);
        jobs_.push_back(&job);
        cv_.wait(lock, [&] { return job.done; });
    }

private:
    struct Job {
        const std::function<void()> &f;
        bool done = false;
    };

    void drain()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!jobs_.empty()) {
            Job *job = jobs_.front();
            jobs_.pop_front();
            lock.unlock();
            job->f();
            lock.lock();
            job->done = true;
            cv_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job *> jobs_;
    QThread thread_;
    QObject anchor_;
    QTimer *timer_ = nullptr;
    std::vector<std::unique_ptr<SimTracker>> trackers_;
    std::vector<QByteArray> descriptions_;
    std::unique_ptr<SimPtyPort> pty_;
    std::unique_ptr<SimRelayServer> relay_;
};
