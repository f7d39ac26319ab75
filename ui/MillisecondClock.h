#pragma once
// The 32-bit wrapping millisecond clock used for the report rate and the value
// text throttle. Readers take differences as unsigned 32-bit values, so the wrap
// after ~49.7 days is harmless. Tests inject their own clock.

#include <chrono>
#include <cstdint>
#include <functional>

namespace tavik {

using MillisecondClock = std::function<std::uint32_t()>;

inline std::uint32_t SteadyMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

inline MillisecondClock SystemMillisecondClock()
{
    return &SteadyMilliseconds;
}

} // namespace tavik
