// Runs a device engine in its own worker thread and stops it in order.
#pragma once

#include <QThread>

class usb_handler;

class EngineThread
{
public:
    // Takes the engine (created in this thread, without parent), moves it to a new
    // worker thread and starts that thread.
    explicit EngineThread(usb_handler *engine);
    // Stops the dispatcher, asks a running operation to end, deletes the engine in
    // its own thread and waits for the thread to finish.
    ~EngineThread();

    usb_handler *engine() const { return engine_; }
    QThread *thread() { return &thread_; }

private:
    usb_handler *engine_;
    QThread thread_;
};
