#pragma once
// What the raw-report hook reaches from the reader thread: a visibility flag
// kept by the GUI thread, a bounded batch of report copies, and the window to
// notify. The reader appends each report to the batch under a small lock and
// posts one notice (UM_RAW_REPORT) when reports start to flow; the window then
// takes the whole batch once per frame until a frame finds it empty. The hook owns this object jointly with the window,
// so a hook call that is still running when the window goes away finds a detached poster instead of a dead window.

#include <QObject>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tavik {

// Report copies in arrival order: all bytes back to back, each one's length
// and its read stamp (steady clock, microseconds).
struct RawReportBatch {
    std::vector<std::uint8_t> bytes;
    std::vector<std::int32_t> lengths;
    std::vector<std::int64_t> stamps;

    std::size_t Count() const { return lengths.size(); }
    void Clear()
    {
        bytes.clear();
        lengths.clear();
        stamps.clear();
    }
};

class RawReportPoster {
public:
    // About two seconds of reports at a tablet's top rate of 8,000 per second:
    // a GUI thread that stalls longer loses the newest reports, counted.
    static constexpr std::size_t kMaxBatchReports = 16384;

    explicit RawReportPoster(QObject* receiver)
        : receiver_(receiver)
    {
    }

    // GUI thread: whether the window is visible, so the hook copies anything.
    void SetVisible(bool visible) { visible_.store(visible, std::memory_order_release); }
    // GUI thread, before the receiver is destroyed: no post reaches it after this.
    void Detach();

    // Reader thread: copies the report into the batch while the window is
    // visible, and posts a notice unless one is pending or the window is taking
    // every frame. Never touches a widget. Returns 0, as the hook slot expects.
    int Post(const std::uint8_t* report, std::int32_t length, std::int64_t stampUs = 0);

    // GUI thread: swaps the waiting reports into `out` (cleared first, its
    // capacity reused by the reader). A take that got reports obliges the
    // window to take again on its next frame, and no notice is posted until
    // then; after an empty take the next report posts a new notice.
    void Take(RawReportBatch& out);

    // Reports dropped because the batch was full.
    std::uint64_t Overflows() const { return overflows_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> visible_ { false };
    std::atomic<std::uint64_t> overflows_ { 0 };
    std::mutex mutex_; // guards the batch and orders a post against Detach
    QObject* receiver_;
    RawReportBatch batch_;
    bool noticePosted_ = false;
};

} // namespace tavik
