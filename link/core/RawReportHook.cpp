/*
 * Stores a single hook signature, wrapping the stampless form in a lambda that drops the stamp,
 * and swaps hooks through a shared pointer guarded by the mutex.
 */
#include "link/core/RawReportHook.h"

namespace tavik {

void RawReportHookSlot::Set(RawReportHook hook)
{
    // Wrapping an empty function would give a non-empty one, making IsSet true and Call throw.
    if (!hook) {
        SetStamped(nullptr);
        return;
    }
    SetStamped([hook = std::move(hook)](
                   const std::uint8_t* report, std::int32_t length, std::int64_t) { return hook(report, length); });
}

void RawReportHookSlot::SetStamped(StampedRawReportHook hook)
{
    auto next = hook ? std::make_shared<const StampedRawReportHook>(std::move(hook)) : nullptr;
    std::lock_guard lock(mutex_);
    hook_ = std::move(next);
}

bool RawReportHookSlot::IsSet() const
{
    std::lock_guard lock(mutex_);
    return hook_ != nullptr;
}

void RawReportHookSlot::Call(const std::uint8_t* report, std::int32_t length, std::int64_t stampUs) const
{
    std::shared_ptr<const StampedRawReportHook> hook;
    {
        std::lock_guard lock(mutex_);
        // The copy keeps the hook alive if SetStamped replaces it mid-call.
        hook = hook_;
    }
    if (hook)
        (*hook)(report, length, stampUs);
}

} // namespace tavik
