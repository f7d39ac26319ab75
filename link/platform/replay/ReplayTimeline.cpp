/*
 * Turns recorded report times into play times once, in the constructor, and answers later queries
 * from that table. Gap capping and looping are worked out in recorded microseconds; the speed is
 * applied last, in Scaled, so it shortens the loop pause too.
 */
#include "link/platform/replay/ReplayTimeline.h"

#include <algorithm>
#include <cmath>

namespace tavik {

namespace {

// The pause between the end of one pass and the start of the next.
constexpr std::int64_t kLoopPauseUs = 100'000;

} // namespace

ReplayTimeline::ReplayTimeline(const HidRecording& recording, ReplayTimelineOptions options)
    : options_(options)
{
    if (!(options_.speed > 0) || !std::isfinite(options_.speed))
        options_.speed = 1.0;
    const std::int64_t longest = options_.longestGap.count();
    std::int64_t play = 0;
    std::int64_t previous = 0;
    // With a cap of 3 s, times of 0, 1 and 10 s play at 0, 1 and 4 s. A time that steps backwards
    // counts as a gap of zero, so play times never decrease.
    for (std::size_t i = 0; i < recording.reports.size(); ++i) {
        const std::int64_t t = recording.reports[i].timeUs;
        if (i == 0)
            play = std::min(std::max<std::int64_t>(t, 0), longest);
        else
            play += std::clamp<std::int64_t>(t - previous, 0, longest);
        previous = t;
        playUs_.push_back(play);
    }
    cycleUs_ = (playUs_.empty() ? 0 : playUs_.back()) + kLoopPauseUs;
}

std::chrono::microseconds ReplayTimeline::Scaled(std::int64_t recordedUs) const
{
    return std::chrono::microseconds(static_cast<std::int64_t>(std::llround(recordedUs / options_.speed)));
}

std::chrono::microseconds ReplayTimeline::Due(std::size_t index, std::uint64_t cycle) const
{
    const std::int64_t t = index < playUs_.size() ? playUs_[index] : 0;
    return Scaled(t + static_cast<std::int64_t>(cycle) * cycleUs_);
}

std::chrono::microseconds ReplayTimeline::End() const
{
    return Scaled(playUs_.empty() ? 0 : playUs_.back());
}

} // namespace tavik
