/*
 * Keeps one replaceable raw report hook behind a mutex; Call copies the shared pointer under the
 * lock and runs the hook outside it, so a hook may itself call Set.
 */
#include "RawReportHook.h"

namespace tavik {

void RawReportHookSlot::Set(RawReportHook hook)
{
    auto next = hook ? std::make_shared<const RawReportHook>(std::move(hook)) : nullptr;
    std::lock_guard lock(mutex_);
    hook_ = std::move(next);
}

bool RawReportHookSlot::IsSet() const
{
    std::lock_guard lock(mutex_);
    return hook_ != nullptr;
}

void RawReportHookSlot::Call(const std::uint8_t* report, std::int32_t length) const
{
    std::shared_ptr<const RawReportHook> hook;
    {
        std::lock_guard lock(mutex_);
        hook = hook_;
    }
    if (hook)
        (*hook)(report, length);
}

} // namespace tavik
