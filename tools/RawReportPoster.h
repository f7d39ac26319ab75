#pragma once
// What the raw-report hook reaches from the reader thread: a visibility flag
// kept by the GUI thread and the window to post copies to. The hook owns this
// object jointly with the window, so a hook call that is still running when
// the window goes away finds a detached poster instead of a dead window.

#include <QObject>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tavik {

class RawReportPoster {
public:
    explicit RawReportPoster(QObject* receiver)
        : receiver_(receiver)
    {
    }

    // GUI thread: whether the window is visible, so the hook copies anything.
    void SetVisible(bool visible) { visible_.store(visible, std::memory_order_release); }
    // GUI thread, before the receiver is destroyed: no post reaches it after this.
    void Detach();

    // Reader thread: copies the report and posts it while the window is visible.
    // Never touches a widget. Returns 0, as the hook slot expects.
    int Post(const std::uint8_t* report, std::int32_t length);

private:
    std::atomic<bool> visible_ { false };
    std::mutex mutex_; // orders a post against Detach
    QObject* receiver_;
};

} // namespace tavik
