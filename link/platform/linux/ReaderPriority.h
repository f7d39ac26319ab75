#pragma once
// Asks the system to run the calling reader thread promptly. A reader that
// comes back late finds reports waiting and stamps them only when it reads
// them, so the station would see gaps the unit never had. Tried in this order:
// SCHED_FIFO (allowed with CAP_SYS_NICE or a non-zero RLIMIT_RTPRIO), real-time
// through rtkit over the system bus, a raised nice value, else nothing.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tavik {

// Above every ordinary thread, well below the kernel's own and audio servers'.
inline constexpr int kReaderFifoPriority = 10;
// rtkit grants real-time only to a process whose RLIMIT_RTTIME it accepts.
inline constexpr std::chrono::microseconds kReaderRealtimeBudget { 200'000 };
// The whole conversation with rtkit, connecting included: a bus that does not
// answer must not hold up the reader.
inline constexpr std::chrono::milliseconds kRtkitPatience { 250 };

// The system calls RaiseReaderPriority makes, all about the calling thread.
class SchedulingCalls {
public:
    virtual ~SchedulingCalls() = default;
    virtual std::uint64_t ThreadId() = 0; // the kernel's id of the calling thread
    // The RLIMIT_RTPRIO soft limit; a large value when unlimited.
    virtual int RealtimePriorityLimit() = 0;
    virtual bool SetFifo(int priority) = 0;
    // rtkit's MaxRealtimePriority; nullopt when the bus or rtkit does not answer.
    virtual std::optional<int> RtkitMaxPriority() = 0;
    // Sets RLIMIT_RTTIME, soft and hard, to at most `budget`.
    virtual bool LimitRealtimeTime(std::chrono::microseconds budget) = 0;
    virtual bool RtkitMakeRealtime(std::uint64_t thread, int priority) = 0;
    virtual int Nice(std::uint64_t thread) = 0;
    virtual bool SetNice(std::uint64_t thread, int nice) = 0;
};

// Raises the calling thread's priority as far as it is allowed, in the order
// above; returns what it got: "real-time (SCHED_FIFO 10)", "real-time through
// rtkit (priority 10)", "nice -5" or "normal priority (not allowed to raise it)".
std::string RaiseReaderPriority(SchedulingCalls& calls);

// The same on the running system.
std::string RaiseReaderPriority();

} // namespace tavik
