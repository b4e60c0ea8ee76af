// Linked into every program of a ThreadSanitizer build: tells the checker about
// the hand-over that a queued signal is.
//
// Debian's Qt is not instrumented, and its posted-event queue is guarded by a
// futex the checker cannot see. The only ordering it does see is the event
// loop's wake-up descriptor, and only when the receiving thread happens to read
// it before taking the event; when the event is taken in the same pass as an
// earlier one, the values that travelled with the signal read as a race, now
// and then. Here every signal of ours releases a token in the emitting thread,
// and every event delivery acquires it in the receiving one: the same ordering
// the wake-up gives when it is read, given every time. A write made after the
// signal is still unordered, and still reported.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>

extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);

// Qt's hook for signal spies (exported by QtCore; the same layout in Qt 5.15 and 6).
struct QSignalSpyCallbackSet {
    using BeginCallback = void (*)(QObject *caller, int signal_or_method_index, void **argv);
    using EndCallback = void (*)(QObject *caller, int signal_or_method_index);
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
void Q_CORE_EXPORT qt_register_signal_spy_callbacks(QSignalSpyCallbackSet *callback_set);

namespace {

char handoff_token;

void on_signal(QObject *sender, int, void **)
{
    // Event dispatchers signal every pass of every loop; the wake-up they stand
    // for orders nothing of ours.
    if (!qobject_cast<QAbstractEventDispatcher *>(sender))
        __tsan_release(&handoff_token);
}

bool on_event(void **)
{
    // Acquired before anything of the event is read: the event itself was
    // built in the posting thread.
    __tsan_acquire(&handoff_token);
    return false;  // the event goes on as usual
}

QSignalSpyCallbackSet callbacks{on_signal, nullptr, nullptr, nullptr};

const bool installed = [] {
    qt_register_signal_spy_callbacks(&callbacks);
    return QInternal::registerCallback(QInternal::EventNotifyCallback, on_event);
}();

} // namespace
