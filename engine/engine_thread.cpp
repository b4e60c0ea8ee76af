#include "engine_thread.h"

#include "usb_handler.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <condition_variable>
#include <mutex>

EngineThread::EngineThread(usb_handler *engine) : engine_(engine)
{
    std::mutex m;
    std::condition_variable cv;
    QThread *worker = nullptr;
    thread_ = std::thread([&] {
        QEventLoop loop;  // gives the adopted thread its event dispatcher
        {
            // Notified under the lock: the waiter may return and destroy both at once.
            std::lock_guard<std::mutex> lock(m);
            worker = QThread::currentThread();
            worker->setObjectName(QStringLiteral("device engine"));
            cv.notify_one();
        }
        loop.exec();
        // The engine's shut_down scheduled its deletion and ended the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return worker != nullptr; });
    engine_->moveToThread(worker);
}

EngineThread::~EngineThread()
{
    engine_->stop_timer();
    // Transfers look at the disconnect request and group reads at irq between
    // exchanges, so a running operation ends at its next step.
    engine_->stop_connection();
    engine_->on_irq();
    QMetaObject::invokeMethod(engine_, "shut_down", Qt::QueuedConnection);
    thread_.join();
}
