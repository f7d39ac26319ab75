#pragma once
// Work handed from a link thread (reader, dispatcher, hot-plug, keypad reader)
// to an object of the GUI thread through Qt's posted-event queue.
//
// Qt hands a posted event over under its own locks. Debian's Qt is not built
// with ThreadSanitizer, so those locks are invisible to it, and everything the
// sender wrote before posting would look unsynchronised to the receiver. In a
// ThreadSanitizer build the hand-over therefore also goes through one
// instrumented mutex: the sender posts while holding it, and the receiver takes
// it once before it reads what was posted. Because the event cannot be seen
// before the sender lets go of the mutex, that order is the real one. Other
// builds compile all of it away.

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

#include <utility>

#if defined(__SANITIZE_THREAD__)
#define TAVIK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TAVIK_THREAD_SANITIZER 1
#endif
#endif

#ifdef TAVIK_THREAD_SANITIZER
#include <mutex>
#endif

namespace tavik {

#ifdef TAVIK_THREAD_SANITIZER
// Only in ThreadSanitizer builds; shared by every sender and receiver.
inline std::mutex& HandOffMutex()
{
    static std::mutex mutex;
    return mutex;
}
#endif

// Receiver side: call before reading anything another thread posted, i.e. at
// the top of event() and of every queued call (PostCall does the latter).
inline void HandOffReceived()
{
#ifdef TAVIK_THREAD_SANITIZER
    const std::lock_guard lock(HandOffMutex());
#endif
}

// Posts an event to a GUI-thread object; safe from any thread. Qt owns the event.
inline void PostEvent(QObject* receiver, QEvent* event)
{
#ifdef TAVIK_THREAD_SANITIZER
    const std::lock_guard lock(HandOffMutex());
#endif
    QCoreApplication::postEvent(receiver, event);
}

// Runs f on the receiver's thread; dropped when the receiver is gone first.
template <class F> void PostCall(QObject* receiver, F&& f)
{
#ifdef TAVIK_THREAD_SANITIZER
    const std::lock_guard lock(HandOffMutex());
#endif
    QMetaObject::invokeMethod(
        receiver,
        [f = std::forward<F>(f)]() mutable {
            HandOffReceived();
            f();
        },
        Qt::QueuedConnection);
}

} // namespace tavik
