#include "RawReportPoster.h"
#include "ThreadHandOff.h"

#include "RawReportEvent.h"

#include <QCoreApplication>

#include <memory>

namespace tavik {

void RawReportPoster::Detach()
{
    visible_.store(false, std::memory_order_release);
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
}

int RawReportPoster::Post(const std::uint8_t* report, std::int32_t length)
{
    if (!visible_.load(std::memory_order_acquire) || report == nullptr || length <= 0)
        return 0;
    auto event = std::make_unique<RawReportEvent>(report, length);
    std::lock_guard lock(mutex_);
    if (receiver_ != nullptr)
        PostEvent(receiver_, event.release());
    return 0;
}

} // namespace tavik
