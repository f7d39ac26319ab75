/*
 * Runs RaiseReaderPriority against a scripted system and compares both the text it returns and the
 * exact order of requests it made. Each table row sets what the fake allows, and the fake adds a
 * line to a shared list whenever it is asked to change something or to name rtkit's maximum. A
 * change in the number, order or values of the attempts therefore fails a row, even when the final
 * text stays the same.
 */
#include "link/platform/linux/ReaderPriority.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace tavik {
namespace {

// A system that allows what a case says and records what was asked of it.
struct ScriptedCalls final : SchedulingCalls {
    int rtprioLimit = 0;
    bool fifoAllowed = false;
    std::optional<int> rtkitMax; // nullopt: no bus or no rtkit
    bool rtkitGrants = false;
    int nice = 0;
    int lowestNiceAllowed = 0; // a nice value this low or higher may be set

    // Thread id, priority limit and current nice are answered without an entry here, so reading
    // them more often or earlier breaks no row.
    std::vector<std::string> asked;

    std::uint64_t ThreadId() override { return 4242; }
    int RealtimePriorityLimit() override { return rtprioLimit; }
    bool SetFifo(int priority) override
    {
        asked.push_back("fifo " + std::to_string(priority));
        return fifoAllowed;
    }
    std::optional<int> RtkitMaxPriority() override
    {
        asked.push_back("rtkit max");
        return rtkitMax;
    }
    bool LimitRealtimeTime(std::chrono::microseconds budget) override
    {
        asked.push_back("rttime " + std::to_string(budget.count()));
        return true;
    }
    bool RtkitMakeRealtime(std::uint64_t thread, int priority) override
    {
        asked.push_back("rtkit " + std::to_string(thread) + " " + std::to_string(priority));
        return rtkitGrants;
    }
    int Nice(std::uint64_t) override { return nice; }
    bool SetNice(std::uint64_t thread, int value) override
    {
        asked.push_back("nice " + std::to_string(thread) + " " + std::to_string(value));
        // A refused value leaves nice as it was. With a limit of -5, -10 is refused and -5 is
        // stored, which ends the attempts in that row.
        if (value < lowestNiceAllowed)
            return false;
        nice = value;
        return true;
    }
};

TEST(ReaderPriority, TriesFifoThenRtkitThenNiceThenGivesUp)
{
    using Asked = std::vector<std::string>;
    // FIFO is asked for at 10, or at 5 when the limit is 5, while a limit of 0 still gets a try at
    // 10. An rtkit maximum of 20 leaves 10, and one of 3 lowers it to 3; the time budget of 200000
    // microseconds is set before rtkit is asked to act. Nice goes -10, -5, -1 until one is
    // accepted.
    const struct {
        const char* name;
        int rtprioLimit;
        bool fifoAllowed;
        std::optional<int> rtkitMax;
        bool rtkitGrants;
        int nice;
        int lowestNiceAllowed;
        std::string got;
        Asked asked;
    } cases[] = {
        { "fifo allowed (capability, no rtprio limit)", 0, true, {}, false, 0, 0, "real-time (SCHED_FIFO 10)",
            Asked { "fifo 10" } },
        { "fifo within a low rtprio limit", 5, true, {}, false, 0, 0, "real-time (SCHED_FIFO 5)", Asked { "fifo 5" } },
        { "fifo denied, rtkit grants", INT_MAX, false, 20, true, 0, 0, "real-time through rtkit (priority 10)",
            Asked { "fifo 10", "rtkit max", "rttime 200000", "rtkit 4242 10" } },
        { "rtkit's maximum below ours", 0, false, 3, true, 0, 0, "real-time through rtkit (priority 3)",
            Asked { "fifo 10", "rtkit max", "rttime 200000", "rtkit 4242 3" } },
        { "both denied, nice allowed down to -5", 0, false, 20, false, 0, -5, "nice -5",
            Asked { "fifo 10", "rtkit max", "rttime 200000", "rtkit 4242 10", "nice 4242 -10", "nice 4242 -5" } },
        { "no bus, nice allowed", 0, false, {}, false, 0, -20, "nice -10",
            Asked { "fifo 10", "rtkit max", "nice 4242 -10" } },
        { "nothing allowed", 0, false, {}, false, 0, 0, "normal priority (not allowed to raise it)",
            Asked { "fifo 10", "rtkit max", "nice 4242 -10", "nice 4242 -5", "nice 4242 -1" } },
        { "already nicer than asked: never lowered", 0, false, {}, false, -12, 0, "nice -12",
            Asked { "fifo 10", "rtkit max" } },
    };
    for (const auto& c : cases) {
        // A new fake per row keeps requests and a changed nice value from leaking into the next.
        ScriptedCalls calls;
        calls.rtprioLimit = c.rtprioLimit;
        calls.fifoAllowed = c.fifoAllowed;
        calls.rtkitMax = c.rtkitMax;
        calls.rtkitGrants = c.rtkitGrants;
        calls.nice = c.nice;
        calls.lowestNiceAllowed = c.lowestNiceAllowed;
        EXPECT_EQ(RaiseReaderPriority(calls), c.got) << c.name;
        EXPECT_EQ(calls.asked, c.asked) << c.name;
    }
}

} // namespace
} // namespace tavik
