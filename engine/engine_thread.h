// Runs a device engine in its own worker thread and stops it in order.
#pragma once

#include <thread>

class usb_handler;

class EngineThread
{
public:
    // Takes the engine (created in this thread, without parent), moves it to a new
    // worker thread with its own event loop and starts that thread.
    explicit EngineThread(usb_handler *engine);
    // Stops the dispatcher, asks a running operation to end, deletes the engine in
    // its own thread and joins the thread.
    ~EngineThread();

    usb_handler *engine() const { return engine_; }

private:
    usb_handler *engine_;
    // A plain thread that Qt adopts, rather than a QThread: its start and join
    // are ones ThreadSanitizer sees, while QThread's happen inside uninstrumented
    // Qt and read as races.
    std::thread thread_;
};
