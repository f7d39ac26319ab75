#pragma once
// The slot through which one observer (the real-time data list) sees every raw
// input report before it is decoded.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace tavik {

// Called on the reader thread with the report exactly as read. The buffer is
// reused for the next read, so a hook copies what it keeps. The result is ignored.
using RawReportHook = std::function<int(const std::uint8_t* report, std::int32_t length)>;
// The same with the report's read stamp (steady clock, microseconds; 0 unknown).
using StampedRawReportHook = std::function<int(const std::uint8_t* report, std::int32_t length, std::int64_t stampUs)>;

class RawReportHookSlot {
public:
    // Either form replaces whatever hook was set before.
    void Set(RawReportHook hook);
    void SetStamped(StampedRawReportHook hook);
    bool IsSet() const;
    // Calls the hook, if one is set, without holding the slot's mutex.
    void Call(const std::uint8_t* report, std::int32_t length, std::int64_t stampUs = 0) const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const StampedRawReportHook> hook_;
};

} // namespace tavik
