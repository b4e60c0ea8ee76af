// Waits on the engine's worker from another thread, so that "nothing was
// sent" and "its last report is in" are known rather than waited for by time.
// Never call them from the worker's own thread: they would wait on themselves.
// The hand-back is a promise of ours, not a blocking queued call, whose
// hand-back inside Qt ThreadSanitizer cannot see.
#pragma once

#include "usb_handler.h"

#include <future>
#include <memory>

namespace dispatcher_barrier {

inline void wait_in_worker(usb_handler *engine, bool pass)
{
    auto reached = std::make_shared<std::promise<void>>();
    std::future<void> done = reached->get_future();
    engine->post_barrier([reached] { reached->set_value(); }, pass);
    done.wait();
}

} // namespace dispatcher_barrier

// Returns once the dispatcher's pass under way, if any, is over: what that
// pass reported is queued to its receivers (serve them with sendPostedEvents).
inline void wait_dispatcher_pass(usb_handler *engine)
{
    dispatcher_barrier::wait_in_worker(engine, false);
}

// Returns once the dispatcher has made one whole pass of its own after the
// call: every request recorded before it has been served (or, with no device,
// left pending as a pass leaves it), each exchange to its end, and the
// reports are queued to their receivers. An idle dispatcher does no I/O, so
// a peer that has seen nothing by then will see nothing of those requests.
inline void wait_dispatcher_idle(usb_handler *engine)
{
    dispatcher_barrier::wait_in_worker(engine, true);
}
