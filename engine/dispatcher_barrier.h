// Waits on the engine's worker from another thread, so that "nothing was
// sent" and "its last report is in" are known rather than waited for by time.
// Never call them from the worker's own thread: they would wait on themselves.
#pragma once

#include "usb_handler.h"

#include <QMetaObject>

// Returns once the dispatcher's pass under way, if any, is over: what that
// pass reported is queued to its receivers (serve them with sendPostedEvents).
inline void wait_dispatcher_pass(usb_handler *engine)
{
    QMetaObject::invokeMethod(engine, [] {}, Qt::BlockingQueuedConnection);
}

// Returns once the dispatcher has made one whole pass of its own after the
// call: every request recorded before it has been served (or, with no device,
// left pending as a pass leaves it), each exchange to its end, and the
// reports are queued to their receivers. An idle dispatcher does no I/O, so
// a peer that has seen nothing by then will see nothing of those requests.
inline void wait_dispatcher_idle(usb_handler *engine)
{
    QMetaObject::invokeMethod(engine, [engine] { engine->main_loop(); }, Qt::BlockingQueuedConnection);
}
