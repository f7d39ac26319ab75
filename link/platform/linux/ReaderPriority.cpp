/*
 * Raises the calling thread's scheduling priority by trying the stronger means first and stopping
 * at the first one granted. RaiseReaderPriority holds the order of attempts and reaches the system
 * only through SchedulingCalls, which SystemSchedulingCalls implements with real calls. Its two
 * rtkit methods share one bus connection, opened on first use, and one deadline. A refusal is not
 * an error for the caller: the returned text says what was obtained.
 */
#include "link/platform/linux/ReaderPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

namespace tavik {

namespace {

constexpr const char* kRtkitService = "org.freedesktop.RealtimeKit1";
constexpr const char* kRtkitPath = "/org/freedesktop/RealtimeKit1";

// Nice values tried in turn, the strongest first.
constexpr int kNiceSteps[] = { -10, -5, -1 };

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using BusMessage = std::unique_ptr<sd_bus_message, MessageUnref>;

// Lives for one RaiseReaderPriority call, so the bus connection is closed when that call returns.
class SystemSchedulingCalls final : public SchedulingCalls {
public:
    // rtkit and setpriority work with the kernel's thread id, not with a pthread_t.
    std::uint64_t ThreadId() override { return static_cast<std::uint64_t>(::gettid()); }

    int RealtimePriorityLimit() override
    {
        rlimit limit {};
        if (::getrlimit(RLIMIT_RTPRIO, &limit) != 0)
            return 0;
        // Clamped before the cast, as a limit beyond int's range would otherwise turn into a wrong
        // or negative number. A failed query counts as a limit of 0.
        return limit.rlim_cur == RLIM_INFINITY ? INT_MAX : static_cast<int>(std::min<rlim_t>(limit.rlim_cur, INT_MAX));
    }

    bool SetFifo(int priority) override
    {
        sched_param param {};
        param.sched_priority = priority;
        return ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param) == 0;
    }

    std::optional<int> RtkitMaxPriority() override
    {
        BusMessage call;
        sd_bus_message* m = nullptr;
        // Bus() has to come first, because it fills bus_. The message is created through a raw
        // pointer and gets its owner right after success.
        if (!Bus()
            || sd_bus_message_new_method_call(
                   bus_.get(), &m, kRtkitService, kRtkitPath, "org.freedesktop.DBus.Properties", "Get")
                < 0)
            return std::nullopt;
        call.reset(m);
        if (sd_bus_message_append(m, "ss", kRtkitService, "MaxRealtimePriority") < 0)
            return std::nullopt;
        const BusMessage reply = Call(m);
        std::int32_t value = 0;
        // Get wraps the property in a variant, so the reply is read as "v" holding an "i".
        if (!reply || sd_bus_message_read(reply.get(), "v", "i", &value) < 0)
            return std::nullopt;
        return value;
    }

    bool LimitRealtimeTime(std::chrono::microseconds budget) override
    {
        rlimit limit {};
        if (::getrlimit(RLIMIT_RTTIME, &limit) != 0)
            return false;
        // Lowering the hard limit needs no privilege; raising it would.
        const auto wanted = static_cast<rlim_t>(budget.count());
        // With a budget of 200 ms, an unlimited hard limit becomes 200000 microseconds, while one
        // of 100 ms stays. The soft limit then takes the same value, and both apply to the whole
        // process.
        limit.rlim_max = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(limit.rlim_max, wanted);
        limit.rlim_cur = limit.rlim_max;
        return ::setrlimit(RLIMIT_RTTIME, &limit) == 0;
    }

    bool RtkitMakeRealtime(std::uint64_t thread, int priority) override
    {
        BusMessage call;
        sd_bus_message* m = nullptr;
        if (!Bus()
            || sd_bus_message_new_method_call(
                   bus_.get(), &m, kRtkitService, kRtkitPath, kRtkitService, "MakeThreadRealtime")
                < 0)
            return false;
        call.reset(m);
        // The arguments are variadic, so their widths must match the signature: "t" is 64 bits,
        // "u" is 32.
        if (sd_bus_message_append(m, "tu", thread, static_cast<std::uint32_t>(priority)) < 0)
            return false;
        // Call turns an error reply into null, so a reply here means the request was granted.
        return Call(m) != nullptr;
    }

    int Nice(std::uint64_t thread) override
    {
        // -1 is a valid nice value, so only errno, cleared beforehand, tells a failure from a
        // result.
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
        return errno == 0 ? nice : 0;
    }

    // On Linux a thread id given with PRIO_PROCESS changes that thread alone.
    bool SetNice(std::uint64_t thread, int nice) override
    {
        return ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice) == 0;
    }

private:
    using Clock = std::chrono::steady_clock;

    // The system bus, opened on first use; every call on it ends by the same deadline.
    bool Bus()
    {
        if (bus_)
            return true;
        // A failed connection is final: the second rtkit request gives up without trying again.
        if (opened_)
            return false;
        opened_ = true;
        // Set once, so both requests draw on the same 250 ms: if the first takes 200, the second
        // has 50 left.
        deadline_ = Clock::now() + kRtkitPatience;
        sd_bus* bus = nullptr;
        if (sd_bus_open_system(&bus) < 0)
            return false; // no bus: fails at once
        bus_.reset(bus);
        return true;
    }

    // Sends `call` and waits for its reply until the deadline at most, the
    // connection's own set-up included (a blocking call would wait out sd-bus's
    // far longer bounds). The reply, or null on an error or no answer.
    BusMessage Call(sd_bus_message* call)
    {
        // The callback writes here through userdata, so the slot must be released before this
        // stack object goes away.
        struct Outcome {
            bool done = false;
            BusMessage reply;
        } outcome;
        const auto onReply = [](sd_bus_message* m, void* userdata, sd_bus_error*) -> int {
            auto* o = static_cast<Outcome*>(userdata);
            o->done = true;
            // An error reply sets done but leaves reply null. The callback only borrows the
            // message, hence the extra reference.
            if (!sd_bus_message_is_method_error(m, nullptr))
                o->reply.reset(sd_bus_message_ref(m));
            return 0;
        };
        const auto left = [&] {
            // Held at 0, since a negative value cast to unsigned would become an enormous timeout.
            return std::max<std::int64_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now()).count(), 0);
        };
        sd_bus_slot* slot = nullptr;
        // Zero is ruled out first because sd-bus takes a timeout of 0 to mean its own default.
        if (left() == 0
            || sd_bus_call_async(bus_.get(), &slot, call, onReply, &outcome, static_cast<std::uint64_t>(left())) < 0)
            return nullptr;
        while (!outcome.done && left() > 0) {
            const int processed = sd_bus_process(bus_.get(), nullptr);
            if (processed < 0)
                break;
            // A positive result means progress was made and more may be queued, so it waits only
            // after a 0.
            if (processed == 0 && sd_bus_wait(bus_.get(), static_cast<std::uint64_t>(left())) < 0)
                break;
        }
        sd_bus_slot_unref(slot); // forgets the call if it is still unanswered
        return std::move(outcome.reply);
    }

    std::unique_ptr<sd_bus, BusCloser> bus_;
    bool opened_ = false;
    Clock::time_point deadline_ {};
};

} // namespace

std::string RaiseReaderPriority(SchedulingCalls& calls)
{
    // Within the RLIMIT_RTPRIO limit when there is one; with none, only
    // CAP_SYS_NICE allows it, at any priority.
    const int limit = calls.RealtimePriorityLimit();
    // A limit of 5 gives priority 5, a limit of 50 gives 10, and a limit of 0 still tries 10.
    const int fifo = limit > 0 ? std::min(kReaderFifoPriority, limit) : kReaderFifoPriority;
    if (calls.SetFifo(fifo))
        return "real-time (SCHED_FIFO " + std::to_string(fifo) + ")";

    if (const auto most = calls.RtkitMaxPriority(); most && *most > 0) {
        const int priority = std::min(kReaderFifoPriority, *most);
        const std::uint64_t thread = calls.ThreadId();
        // The time limit goes first because rtkit checks it when asked, and a failure there skips
        // the request. If rtkit then refuses, the lowered limit stays.
        if (calls.LimitRealtimeTime(kReaderRealtimeBudget) && calls.RtkitMakeRealtime(thread, priority))
            return "real-time through rtkit (priority " + std::to_string(priority) + ")";
    }

    const std::uint64_t thread = calls.ThreadId();
    const int current = calls.Nice(thread);
    for (const int nice : kNiceSteps) {
        // Only steps stronger than the present value are tried: from 0 all three in turn, from -5
        // just -10.
        if (nice < current && calls.SetNice(thread, nice))
            return "nice " + std::to_string(nice);
    }
    if (current < 0)
        return "nice " + std::to_string(current); // raised before, by whoever started the program
    return "normal priority (not allowed to raise it)";
}

std::string RaiseReaderPriority()
{
    SystemSchedulingCalls calls;
    return RaiseReaderPriority(calls);
}

} // namespace tavik
