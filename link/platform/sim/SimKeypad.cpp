#include "SimKeypad.h"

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

std::uint64_t SimKeypad::PlugGeneration() const
{
    std::lock_guard lock(mutex_);
    return plugGeneration_;
}

void SimKeypad::SetPlugged(bool plugged)
{
    {
        std::lock_guard lock(mutex_);
        if (plugged_ == plugged)
            return;
        plugged_ = plugged;
        ++plugGeneration_;
        pending_.clear();
    }
    changed_.notify_all();
}

ReadResult SimKeypad::Read(Handle& handle, std::span<std::uint8_t> buffer, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    const auto cancelGeneration = cancelGeneration_;
    auto ready = [&] {
        return handle.interrupted || cancelGeneration_ != cancelGeneration || !plugged_ ||
               handle.plugGeneration != plugGeneration_ || !pending_.empty();
    };
    if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
        return {IoStatus::TimedOut, 0};
    if (handle.interrupted || cancelGeneration_ != cancelGeneration)
        return {IoStatus::Cancelled, 0};
    if (!plugged_ || handle.plugGeneration != plugGeneration_)
        return {IoStatus::Failed, 0};
    const auto report = std::move(pending_.front());
    pending_.pop_front();
    const std::size_t n = std::min(report.size(), buffer.size());
    std::copy_n(report.begin(), n, buffer.begin());
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(), std::uint8_t{0});
    return {IoStatus::Ok, buffer.size()};
}

IoStatus SimKeypad::Write(Handle& handle, std::span<const std::uint8_t> report)
{
    std::lock_guard lock(mutex_);
    if (handle.interrupted)
        return IoStatus::Cancelled;
    if (!plugged_ || handle.plugGeneration != plugGeneration_)
        return IoStatus::Failed;
    writes_.emplace_back(report.begin(), report.end());
    return IoStatus::Ok;
}

void SimKeypad::CancelIo()
{
    {
        std::lock_guard lock(mutex_);
        ++cancelGeneration_;
    }
    changed_.notify_all();
}

void SimKeypad::Interrupt(Handle& handle)
{
    {
        std::lock_guard lock(mutex_);
        handle.interrupted = true;
    }
    changed_.notify_all();
}

SimKeypadDevice::SimKeypadDevice(std::shared_ptr<SimKeypad> keypad) : keypad_(std::move(keypad))
{
    handle_.plugGeneration = keypad_->PlugGeneration();
}

bool SimKeypadDevice::GetAttributes(HidAttributes& attributes)
{
    attributes = {0x6C1E, keypad_->Config().productId, 0x0100};
    return true;
}

bool SimKeypadDevice::GetCaps(HidCaps& caps)
{
    caps = {keypad_->Config().inputReportLength, keypad_->Config().outputReportLength, 0};
    return true;
}

ReadResult SimKeypadDevice::Read(std::span<std::uint8_t> buffer, int timeoutMs)
{
    return keypad_->Read(handle_, buffer, timeoutMs);
}

IoStatus SimKeypadDevice::Write(std::span<const std::uint8_t> report, int)
{
    return keypad_->Write(handle_, report);
}

void SimKeypadDevice::CancelIo()
{
    keypad_->CancelIo();
}

void SimKeypadDevice::Interrupt()
{
    keypad_->Interrupt(handle_);
}

bool SimKeypadDevice::GetIndexedString(int, std::span<std::uint8_t>)
{
    return false;
}

}  // namespace tavik
