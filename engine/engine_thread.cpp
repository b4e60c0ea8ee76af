#include "engine_thread.h"

#include "usb_handler.h"

EngineThread::EngineThread(usb_handler *engine) : engine_(engine)
{
    thread_.setObjectName(QStringLiteral("device engine"));
    engine_->moveToThread(&thread_);
    thread_.start();
}

EngineThread::~EngineThread()
{
    engine_->stop_timer();
    // Transfers look at the disconnect request and group reads at irq between
    // exchanges, so a running operation ends at its next step.
    engine_->stop_connection();
    engine_->on_irq();
    QMetaObject::invokeMethod(engine_, "shut_down", Qt::QueuedConnection);
    thread_.wait();
}
