#pragma once
// When each report of a recording is due in a replay: the recorded gaps
// divided by the speed, a very long gap shortened, and with looping the whole
// recording again after its end.

#include "link/recording/HidRecording.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace tavik {

struct ReplayTimelineOptions {
    double speed = 1.0; // > 0; 2 plays twice as fast
    bool loop = false;
    // A recorded pause longer than this plays as this long (recorded time).
    std::chrono::microseconds longestGap { 3'000'000 };
};

class ReplayTimeline {
public:
    ReplayTimeline(const HidRecording& recording, ReplayTimelineOptions options);

    // Offset of report `index` (an index into the recording's reports) in
    // cycle `cycle`, from the start of the replay.
    std::chrono::microseconds Due(std::size_t index, std::uint64_t cycle) const;
    // Offset at which the recording ends in the first cycle.
    std::chrono::microseconds End() const;
    bool Loop() const { return options_.loop; }

private:
    std::chrono::microseconds Scaled(std::int64_t recordedUs) const;

    ReplayTimelineOptions options_;
    std::vector<std::int64_t> playUs_; // per report, recorded time with long gaps cut
    std::int64_t cycleUs_ = 0; // one pass, recorded time
};

} // namespace tavik
