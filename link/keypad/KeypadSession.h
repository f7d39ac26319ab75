#pragma once
// The companion keypad as the keypad tool sees it: finds, opens and starts the
// keypad, reads it on a reader thread and follows its hot-plug on a thread of
// its own. Both are link threads with a bounded cooperative stop.
//
// Keys and hot-plug notices go to the listeners on those threads; a listener
// must hand them on without waiting (the owner may be stopping the thread).
// Once the session is gone no listener is called again, even by a thread that
// overran its stop bound.

#include "link/core/LinkThread.h"
#include "link/keypad/KeypadInterface.h"
#include "link/platform/HidPlatform.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace tavik {

class KeypadSession {
public:
    static constexpr std::chrono::milliseconds kStopBound { 500 };
    static constexpr std::chrono::milliseconds kShutdownBound { 3000 };

    using KeyListener = std::function<void(int)>; // a key index or kKeypadRelease; reader thread
    using NoticeListener = std::function<void(const HotPlugNotice&)>; // hot-plug thread

    // What a hot-plug notice did to the keypad.
    enum class NoticeResult {
        Ignored, // not the keypad's interface
        Opened, // a keypad arrived and was opened and started
        NotOpened, // a keypad arrived but could not be opened; none is open
        Closed, // a keypad went away; none is open
    };

    // The platform must outlive the session.
    KeypadSession(HidPlatform& platform, KeyListener onKey, NoticeListener onNotice);
    ~KeypadSession();
    KeypadSession(const KeypadSession&) = delete;
    KeypadSession& operator=(const KeypadSession&) = delete;

    // Subscribes to hot-plug notices and starts following them; false when the
    // platform offers none. Notices raised after it returns are seen.
    bool StartWatching();

    // Opens the first present keypad; whether one is open and started now.
    bool OpenPresent();
    // Opens the keypad at `path`, writes its start report and starts reading;
    // false (and nothing open) when opening fails.
    bool Open(const std::string& path);
    // Ends the reader and releases the keypad; harmless when none is open.
    void Close();
    bool IsOpen() const { return keypad_ != nullptr; }

    // Follows one hot-plug notice: an arriving keypad replaces the open one, and
    // any keypad's removal closes the open one (paths are not compared). The
    // path is matched upper-cased but opened as given.
    NoticeResult HandleNotice(const HotPlugNotice& notice);

private:
    struct Listeners;
    void StopWatching();

    HidPlatform& platform_;
    std::shared_ptr<Listeners> listeners_;

    std::unique_ptr<KeypadInterface> keypad_;
    LinkThread reader_;

    std::shared_ptr<HotPlugMonitor> monitor_;
    LinkThread hotPlug_;
};

} // namespace tavik
