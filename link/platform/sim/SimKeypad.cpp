/*
 * Plays a keypad from two sources: a queue of fed reports, and a looping demonstration that a
 * written start report sets going. Reads sleep on the shared condition variable until a report is
 * queued, a demonstration report falls due, the handle ends or time runs out, and queued reports
 * go first. The queue, the demonstration state and the record of writes share the device's mutex.
 * The device class at the end forwards one handle's calls here.
 */
#include "link/platform/sim/SimKeypad.h"

#include "link/platform/sim/SimDescriptors.h"

#include <algorithm>
#include <chrono>

namespace tavik {

void SimKeypad::Feed(std::vector<std::uint8_t> report)
{
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(report));
    }
    changed_.notify_all();
}

void SimKeypad::Script(const std::vector<std::vector<std::uint8_t>>& reports)
{
    // Each report is queued under its own lock, so a waiting read can take the first before the
    // last is in, and another thread's Feed can land between them.
    for (const auto& r : reports)
        Feed(r);
}

std::size_t SimKeypad::Pending() const
{
    std::lock_guard lock(mutex_);
    return pending_.size();
}

std::vector<std::vector<std::uint8_t>> SimKeypad::Writes() const
{
    std::lock_guard lock(mutex_);
    return writes_;
}

void SimKeypad::SetDemo(std::vector<std::vector<std::uint8_t>> reports, std::chrono::milliseconds interval)
{
    std::lock_guard lock(mutex_);
    demo_ = std::move(reports);
    demoInterval_ = interval;
    demoNext_ = 0;
}

void SimKeypad::SetPlugged(bool plugged)
{
    {
        std::lock_guard lock(mutex_);
        if (!SetPluggedLocked(plugged))
            return;
        // Both plugging and unplugging drop unread reports and require a new start report.
        // demoNext_ is kept, so a restarted demonstration goes on from where it stopped; the
        // recorded writes stay too.
        pending_.clear();
        demoStarted_ = false;
    }
    changed_.notify_all();
}

ReadResult SimKeypad::Read(Handle& handle, std::span<std::uint8_t> buffer, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    const auto cancelGeneration = CancelGenerationLocked();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto demoPlaying = [&] { return demoStarted_ && !demo_.empty(); };
    auto ready = [&] {
        return EndedLocked(handle, cancelGeneration) || !pending_.empty()
            || (demoPlaying() && Clock::now() >= demoDue_);
    };
    // Readiness is tested before the deadline, so a timeout of 0 still delivers a report that is
    // already queued.
    while (!ready()) {
        if (Clock::now() >= deadline)
            return { IoStatus::TimedOut, 0 };
        // Nothing notifies when a demonstration report falls due, so the wait must end by itself:
        // with 100 ms left and a report due in 30, it sleeps 30.
        changed_.wait_until(lock, demoPlaying() ? std::min(deadline, demoDue_) : deadline);
    }
    // Tested ahead of the queue, so an ended read consumes no report.
    if (const auto ended = EndedLocked(handle, cancelGeneration))
        return { *ended, 0 };
    std::vector<std::uint8_t> report;
    if (!pending_.empty()) {
        report = std::move(pending_.front());
        pending_.pop_front();
    } else {
        // The index only grows and the modulo wraps it: three reports play as 0, 1, 2, 0. The next
        // due time counts from now, so a slow reader delays the demonstration and gets no burst.
        report = demo_[demoNext_++ % demo_.size()];
        demoDue_ = Clock::now() + demoInterval_;
    }
    return DeliverReport(report, buffer);
}

IoStatus SimKeypad::Write(Handle& handle, std::span<const std::uint8_t> report)
{
    std::lock_guard lock(mutex_);
    if (handle.interrupted)
        return IoStatus::Cancelled;
    if (!ConnectedLocked(handle))
        return IoStatus::Failed;
    writes_.emplace_back(report.begin(), report.end());
    // The first start report sets the demonstration one interval ahead; further ones are recorded
    // but do not move its due time.
    if (!report.empty() && report[0] == 0x03 && !demoStarted_) {
        demoStarted_ = true;
        demoDue_ = std::chrono::steady_clock::now() + demoInterval_;
    }
    return IoStatus::Ok;
}

SimKeypadDevice::SimKeypadDevice(std::shared_ptr<SimKeypad> keypad)
    : SimulatedDeviceHandle(std::move(keypad))
{
}

bool SimKeypadDevice::GetAttributes(HidAttributes& attributes)
{
    attributes = { 0x6C1E, device_->Config().productId, 0x0100 };
    return true;
}

bool SimKeypadDevice::GetCaps(HidCaps& caps)
{
    caps = { device_->Config().inputReportLength, device_->Config().outputReportLength, 0 };
    return true;
}

ReadResult SimKeypadDevice::Read(std::span<std::uint8_t> buffer, int timeoutMs)
{
    return device_->Read(handle_, buffer, timeoutMs);
}

IoStatus SimKeypadDevice::Write(std::span<const std::uint8_t> report, int)
{
    return device_->Write(handle_, report);
}

bool SimKeypadDevice::GetReportDescriptor(std::vector<std::uint8_t>& descriptor)
{
    // Key reports carry id 1; the start report written to it carries id 3.
    const auto& c = device_->Config();
    descriptor = SimVendorDescriptor(0x01, c.inputReportLength, 0x03, c.outputReportLength);
    return true;
}

bool SimKeypadDevice::GetDeviceNames(HidDeviceNames& names)
{
    names.name = "Tavik Simulated Keypad";
    names.physicalPath = "usb-tavik-sim-2/input1";
    names.bus = 3;
    return true;
}

} // namespace tavik
