#pragma once
// Reports per second in one pen state (hover or contact), from the read stamps of a
// station that is sometimes late.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavik {

class StateRate {
public:
    // Intervals a window spans. A late read stretches one interval and shortens the next
    // by as much, so a window holding both keeps the unit's own pace.
    static constexpr std::size_t kWindow = 4;

    // A report in this state; follows is false when the one before was in another state,
    // which starts a new run.
    void Add(std::int64_t stampUs, bool follows);
    // The median over full windows within runs; with none, the pace over the short runs.
    double PerSecond() const;
    // Every interval between consecutive reports in the state.
    std::size_t Intervals() const { return intervals_; }

private:
    std::array<std::int64_t, kWindow + 1> ring_ {};
    std::size_t inRun_ = 0; // reports of the open run
    std::size_t intervals_ = 0;
    std::vector<double> windowsUs_; // mean interval over each full window
    // Runs that ended before a window was full.
    std::int64_t shortSpanUs_ = 0;
    std::size_t shortIntervals_ = 0;
    std::int64_t runStartUs_ = 0; // the open run's first stamp
    std::int64_t lastUs_ = 0;
};

} // namespace tavik
