#include "tools/RawReportPoster.h"
#include "ui/ThreadHandOff.h"

#include "ui/Messages.h"

namespace tavik {

void RawReportPoster::Detach()
{
    visible_.store(false, std::memory_order_release);
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
    batch_.Clear();
}

int RawReportPoster::Post(const std::uint8_t* report, std::int32_t length, std::int64_t stampUs)
{
    if (!visible_.load(std::memory_order_acquire) || report == nullptr || length <= 0)
        return 0;
    std::lock_guard lock(mutex_);
    if (receiver_ == nullptr)
        return 0;
    if (batch_.Count() >= kMaxBatchReports) {
        overflows_.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    batch_.bytes.insert(batch_.bytes.end(), report, report + length);
    batch_.lengths.push_back(length);
    batch_.stamps.push_back(stampUs);
    if (!noticePosted_) {
        noticePosted_ = true;
        PostEvent(receiver_, new WindowMessage(UM_RAW_REPORT, 0, 0));
    }
    return 0;
}

void RawReportPoster::Take(RawReportBatch& out)
{
    out.Clear();
    std::lock_guard lock(mutex_);
    std::swap(out, batch_);
    // While reports keep coming the window takes again on its next frame, so
    // the reader posts nothing; an empty take ends that and re-arms the notice.
    noticePosted_ = out.Count() > 0;
}

} // namespace tavik
