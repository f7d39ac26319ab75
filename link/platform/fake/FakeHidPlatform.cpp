/*
 * Plays HID devices in memory: a test scripts what a device answers and afterwards checks what was
 * read, written or cancelled. AddInterface gives the test a state object and Open wraps that same
 * object in a handle, so a report fed on the test's side comes out of Read on the other. Each
 * device has its own lock and condition variable for its queue, counters and waits, while the
 * platform's lock guards the interface list and the open count. Adding or removing an interface
 * raises no notice; the test calls RaiseNotice for that.
 */
#include "link/platform/fake/FakeHidPlatform.h"

#include <algorithm>
#include <chrono>

namespace tavik {

namespace {
using Clock = std::chrono::steady_clock;
}

void FakeDeviceState::FeedReport(std::vector<std::uint8_t> report)
{
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(report));
    }
    // Readers, delayed writes and WaitForReadCalls sleep on this one condition variable, so waking
    // a single waiter could pick one with no use for the report and leave the reader asleep.
    changed_.notify_all();
}

std::vector<std::vector<std::uint8_t>> FakeDeviceState::Writes() const
{
    std::lock_guard lock(mutex_);
    return writes_;
}

int FakeDeviceState::ReadCalls() const
{
    std::lock_guard lock(mutex_);
    return readCalls_;
}

int FakeDeviceState::CancelCalls() const
{
    std::lock_guard lock(mutex_);
    return cancelCalls_;
}

int FakeDeviceState::Timeouts() const
{
    std::lock_guard lock(mutex_);
    return timeouts_;
}

// The count is a total since the state was created, so a test waiting for one more read passes
// ReadCalls() + 1. A read is counted as it begins and keeps the lock until it sleeps or returns; a
// report fed after this returns true is therefore never marked waiting for that read.
bool FakeDeviceState::WaitForReadCalls(int count, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return readCalls_ >= count; });
}

class FakeHidDevice final : public SimulatedDeviceHandle<FakeDeviceState> {
public:
    explicit FakeHidDevice(std::shared_ptr<FakeDeviceState> state)
        : SimulatedDeviceHandle(std::move(state))
    {
    }

    bool GetAttributes(HidAttributes& attributes) override
    {
        if (device_->failAttributes)
            return false;
        attributes = device_->attributes;
        return true;
    }

    bool GetCaps(HidCaps& caps) override
    {
        if (device_->failCaps)
            return false;
        caps = device_->caps;
        return true;
    }

    ReadResult Read(std::span<std::uint8_t> buffer, int timeoutMs) override
    {
        auto& s = *device_;
        std::unique_lock lock(s.mutex_);
        ++s.readCalls_;
        s.changed_.notify_all();
        // Noted before the wait so that EndedLocked can judge, after each wake-up, whether this
        // particular read has been ended.
        const auto generation = s.CancelGenerationLocked();
        if (const auto ended = s.EndedLocked(handle_, generation))
            return { *ended, 0 };
        if (s.failReads)
            return { IoStatus::Failed, 0 };
        // Sampled before sleeping: a report that arrives during the wait is delivered with waiting
        // false.
        const bool waiting = !s.pending_.empty();
        // The predicate is tested before the clock matters, so a bound of 0 still takes a queued
        // report and otherwise times out at once.
        const bool woke = s.changed_.wait_until(lock, Clock::now() + std::chrono::milliseconds(timeoutMs),
            [&] { return !s.pending_.empty() || s.EndedLocked(handle_, generation) || s.failReads; });
        // An ended read returns before the queue is touched, so a report that came in meanwhile
        // stays there for the next read. Checking the end and the failure before the timeout also
        // keeps timeouts_ to reads that simply ran out of time.
        if (const auto ended = s.EndedLocked(handle_, generation))
            return { *ended, 0 };
        if (s.failReads)
            return { IoStatus::Failed, 0 };
        if (!woke) {
            ++s.timeouts_;
            return { IoStatus::TimedOut, 0 };
        }
        std::vector<std::uint8_t> report = std::move(s.pending_.front());
        s.pending_.pop_front();
        ReadResult result = FakeDeviceState::DeliverReport(report, buffer);
        result.waiting = waiting;
        return result;
    }

    bool GetReportDescriptor(std::vector<std::uint8_t>& descriptor) override
    {
        // An unset descriptor empties the caller's vector and returns false, while one set to an
        // empty vector returns true.
        descriptor = device_->reportDescriptor.value_or(std::vector<std::uint8_t> {});
        return device_->reportDescriptor.has_value();
    }

    bool GetDeviceNames(HidDeviceNames& names) override
    {
        names = device_->names.value_or(HidDeviceNames {});
        return device_->names.has_value();
    }

    IoStatus Write(std::span<const std::uint8_t> report, int timeoutMs) override
    {
        auto& s = *device_;
        std::unique_lock lock(s.mutex_);
        if (handle_.interrupted)
            return IoStatus::Cancelled;
        // A delay is only compared with the bound. A delay of 50 against a bound of 20 waits 20 ms
        // and times out with nothing recorded; a delay of 20 against 50 is recorded at once,
        // without sleeping.
        if (s.writeDelayMs > timeoutMs) {
            const auto generation = s.CancelGenerationLocked();
            const bool ended = s.changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                [&] { return s.EndedLocked(handle_, generation).has_value(); });
            return ended ? IoStatus::Cancelled : IoStatus::TimedOut;
        }
        s.writes_.emplace_back(report.begin(), report.end());
        return IoStatus::Ok;
    }

    void CancelIo() override // counted for the tests
    {
        {
            std::lock_guard lock(device_->mutex_);
            ++device_->cancelCalls_;
            device_->CancelLocked();
        }
        device_->changed_.notify_all();
    }

    bool GetIndexedString(int index, std::span<std::uint8_t> buffer) override
    {
        std::lock_guard lock(device_->mutex_);
        auto it = device_->strings.find(index);
        if (it == device_->strings.end())
            return false;
        // A string longer than the buffer is cut to fit and still reported as found; bytes past a
        // shorter one keep their old values.
        const std::size_t n = std::min(it->second.size(), buffer.size());
        std::copy_n(it->second.begin(), n, buffer.begin());
        return true;
    }
};

std::shared_ptr<FakeDeviceState> FakeHidPlatform::AddInterface(const std::string& hardwareId, const std::string& path)
{
    auto state = std::make_shared<FakeDeviceState>();
    std::lock_guard lock(mutex_);
    entries_.push_back({ { hardwareId, path }, state, false });
    return state;
}

// Handles already open share ownership of the state, so they and the test can go on using it after
// the entry is gone.
void FakeHidPlatform::RemoveInterface(const std::string& path)
{
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.info.path == path; });
}

// Marks only entries present now; an interface removed and added again under the same path starts
// out openable.
void FakeHidPlatform::SetOpenFails(const std::string& path, bool fails)
{
    std::lock_guard lock(mutex_);
    for (auto& e : entries_)
        if (e.info.path == path)
            e.openFails = fails;
}

void FakeHidPlatform::RaiseNotice(const HotPlugNotice& notice)
{
    monitors_.Deliver(notice);
}

int FakeHidPlatform::OpenCalls() const
{
    std::lock_guard lock(mutex_);
    return openCalls_;
}

std::vector<HidInterfaceInfo> FakeHidPlatform::EnumerateInterfaces()
{
    std::lock_guard lock(mutex_);
    std::vector<HidInterfaceInfo> result;
    for (const auto& e : entries_)
        result.push_back(e.info);
    return result;
}

std::unique_ptr<HidDevice> FakeHidPlatform::Open(const std::string& path)
{
    std::lock_guard lock(mutex_);
    // Counted before the search, so attempts on unknown or failing paths are included.
    ++openCalls_;
    for (const auto& e : entries_)
        if (e.info.path == path && !e.openFails)
            return std::make_unique<FakeHidDevice>(e.state);
    return nullptr;
}

std::unique_ptr<HotPlugMonitor> FakeHidPlatform::OpenHotPlugMonitor()
{
    return monitors_.Open();
}

} // namespace tavik
