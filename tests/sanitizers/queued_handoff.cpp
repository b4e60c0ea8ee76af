// Values handed from a plain thread to the main thread by a queued signal.
// "before": written before the signal, read by its slot; ordered by the hand-over,
// ThreadSanitizer must stay quiet. "after": a value written after the signal
// and read by the slot; nothing orders that, it must be reported.
// The main thread takes its events without ever waiting on the event loop's
// wake-up, the one ordering the checker would otherwise see.
#include <QByteArray>
#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

class Sender : public QObject
{
    Q_OBJECT
signals:
    void bytes(const QByteArray &data);
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool after = argc > 1 && std::strcmp(argv[1], "after") == 0;
    Sender sender;
    QObject receiver;
    int late = 0;            // "after": written by the thread once the signal is out
    std::atomic<bool> written{false};
    std::atomic<bool> done{false};
    int sum = 0;
    QObject::connect(&sender, &Sender::bytes, &receiver, [&](const QByteArray &data) {
        for (char c : data)
            sum += c;
        if (after) {
            while (!written.load(std::memory_order_relaxed))
                std::this_thread::yield();
            sum += late;
        }
        done = true;
    }, Qt::QueuedConnection);
    std::thread worker([&] {
        QByteArray data;
        data.resize(64);
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i);
        emit sender.bytes(data);
        if (after) {
            late = 1;
            written.store(true, std::memory_order_relaxed);
        }
    });
    while (!done)
        QCoreApplication::sendPostedEvents();
    worker.join();
    return sum > 0 ? 0 : 1;
}

#include "queued_handoff.moc"
