/*
 * Keeps one keypad open and serves it with two threads, one reading its reports and one waiting
 * for hot-plug notices. The threads reach the owner through a Listeners object they share with the
 * session, so it stays valid for a thread that runs on longer. The hot-plug thread only passes
 * notices on; the keypad is opened or closed when HandleNotice is called with one.
 */
#include "link/keypad/KeypadSession.h"

#include "link/keypad/KeypadReader.h"

#include <mutex>

namespace tavik {

// The listeners as the threads call them. Detaching them under the lock waits
// for a call in progress, so none runs after the session has let go.
struct KeypadSession::Listeners {
    std::mutex mutex;
    KeyListener onKey;
    NoticeListener onNotice;

    // The listener runs with the mutex held, and the mutex is not recursive, so a listener must
    // not end up in Detach on the same thread.
    void Key(int key)
    {
        std::lock_guard lock(mutex);
        if (onKey)
            onKey(key);
    }
    void Notice(const HotPlugNotice& notice)
    {
        std::lock_guard lock(mutex);
        if (onNotice)
            onNotice(notice);
    }
    void Detach()
    {
        std::lock_guard lock(mutex);
        onKey = nullptr;
        onNotice = nullptr;
    }
};

KeypadSession::KeypadSession(HidPlatform& platform, KeyListener onKey, NoticeListener onNotice)
    : platform_(platform)
    , listeners_(std::make_shared<Listeners>())
{
    listeners_->onKey = std::move(onKey);
    listeners_->onNotice = std::move(onNotice);
}

KeypadSession::~KeypadSession()
{
    StopWatching();
    Close();
    listeners_->Detach();
}

bool KeypadSession::StartWatching()
{
    StopWatching();
    // Subscribed here, not on the thread, so nothing raised after this returns is missed.
    monitor_ = platform_.OpenHotPlugMonitor();
    if (!monitor_)
        return false;
    // Captures copies of the shared pointers and not the session itself, so the loop touches no
    // member of it.
    hotPlug_.Start([monitor = monitor_, listeners = listeners_](ThreadControl& control) {
        while (!control.StopRequested()) {
            const std::optional<HotPlugNotice> notice = monitor->WaitNotice();
            if (!notice)
                break;
            listeners->Notice(*notice);
        }
    });
    return true;
}

void KeypadSession::StopWatching()
{
    if (!hotPlug_.Recorded())
        return;
    // WaitNotice takes no time limit and the loop checks for a stop only between notices, hence
    // the Wake passed along here.
    hotPlug_.Stop(kShutdownBound, [monitor = monitor_] { monitor->Wake(); });
    monitor_.reset();
}

bool KeypadSession::OpenPresent()
{
    const std::string path = FindKeypadPath(platform_);
    return !path.empty() && Open(path);
}

bool KeypadSession::Open(const std::string& path)
{
    Close();
    keypad_ = OpenKeypad(platform_, path);
    if (!keypad_)
        return false;
    SendKeypadStart(*keypad_);

    reader_.Start([device = keypad_->handle, inputLength = keypad_->caps.inputReportByteLength, listeners = listeners_](
                      ThreadControl& control) {
        KeypadReaderParams params;
        params.device = device;
        params.inputLength = inputLength;
        params.control = &control.stop;
        // The reference holds because params lives inside this lambda, which owns listeners.
        params.onKey = [&listeners](int key) { listeners->Key(key); };
        RunKeypadReader(params);
    });
    return true;
}

void KeypadSession::Close()
{
    // The reader is stopped before the keypad is released, as the interrupt needs its handle.
    if (reader_.Recorded())
        reader_.Stop(kStopBound, [device = keypad_->handle] { device->Interrupt(); });
    keypad_.reset();
}

KeypadSession::NoticeResult KeypadSession::HandleNotice(const HotPlugNotice& notice)
{
    if (!notice.hidInterface || !IsKeypadText(notice.path))
        return NoticeResult::Ignored;
    if (notice.change == HotPlugChange::Arrival) {
        // One keypad at a time: a newly arrived one replaces the open one.
        return Open(notice.path) ? NoticeResult::Opened : NoticeResult::NotOpened;
    }
    Close();
    return NoticeResult::Closed;
}

} // namespace tavik
