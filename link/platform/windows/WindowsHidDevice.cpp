/*
 * Runs reads and writes on one open interface, each as Start followed by Finish, which turns the
 * outcome into an IoStatus. Each direction has its own mutex and buffer, so a read and a write can
 * overlap while two of the same kind queue up. Interrupt is lasting: once it is called, new
 * transfers are refused. Attributes, caps and names are answered from copies taken at
 * construction.
 */
#include "link/platform/windows/WindowsHidDevice.h"

#include <algorithm>

namespace tavik {

WindowsHidDevice::WindowsHidDevice(
    std::unique_ptr<WinHidFile> file, HidAttributes attributes, HidCaps caps, HidDeviceNames names)
    : file_(std::move(file))
    , attributes_(attributes)
    , caps_(caps)
    , names_(std::move(names))
    , readBuffer_(caps.inputReportByteLength)
{
}

bool WindowsHidDevice::GetAttributes(HidAttributes& attributes)
{
    attributes = attributes_;
    return true;
}

bool WindowsHidDevice::GetCaps(HidCaps& caps)
{
    caps = caps_;
    return true;
}

// Sets `length` only when it returns Ok. The caller must hold the channel's mutex, since the
// system may use that channel's buffer until this returns.
IoStatus WindowsHidDevice::Finish(WinIoChannel channel, WinIoOutcome started, int timeoutMs, std::size_t& length)
{
    using Kind = WinIoOutcome::Kind;
    if (started.kind == Kind::Completed) {
        length = started.length;
        return IoStatus::Ok;
    }
    if (started.kind != Kind::Pending)
        return IoStatus::Failed;
    // A negative timeout counts as 0, a single check without waiting.
    const WinIoOutcome waited = file_->Wait(channel, std::max(timeoutMs, 0));
    switch (waited.kind) {
    case Kind::Completed:
        length = waited.length;
        return IoStatus::Ok;
    case Kind::Aborted: // CancelIo from another thread
        return IoStatus::Cancelled;
    case Kind::TimedOut:
    case Kind::Woken: {
        // Nothing may stay pending with our buffer: cancel, and wait until the system lets go.
        const WinIoOutcome cancelled = file_->Cancel(channel);
        // A wake wins even if Cancel found the transfer completed; such a report is dropped.
        if (waited.kind == Kind::Woken)
            return IoStatus::Cancelled;
        if (cancelled.kind == Kind::Completed) {
            // It completed as the bound ran out: the report is kept, not lost.
            length = cancelled.length;
            return IoStatus::Ok;
        }
        return cancelled.kind == Kind::Aborted ? IoStatus::TimedOut : IoStatus::Failed;
    }
    default:
        return IoStatus::Failed;
    }
}

ReadResult WindowsHidDevice::Read(std::span<std::uint8_t> buffer, int timeoutMs)
{
    std::lock_guard lock(readMutex_);
    // An Interrupt that comes just after this check is still noticed, because the wake event stays
    // set and ends the Wait in Finish.
    if (interrupted_)
        return { IoStatus::Cancelled, 0 };
    if (readBuffer_.empty())
        return { IoStatus::Failed, 0 }; // the interface has no input reports
    // The read goes into the member buffer, not the caller's, because the system wants room for a
    // full input report whatever size the caller offers.
    const WinIoOutcome started = file_->Start(WinIoChannel::Read, readBuffer_);
    // An overlapped read that completes at once found the report already queued.
    const bool waiting = started.kind == WinIoOutcome::Kind::Completed;
    std::size_t length = 0;
    const IoStatus status = Finish(WinIoChannel::Read, started, timeoutMs, length);
    if (status != IoStatus::Ok)
        return { status, 0 };
    // A report longer than the caller's buffer is cut to fit.
    const std::size_t count = std::min({ length, readBuffer_.size(), buffer.size() });
    std::copy_n(readBuffer_.begin(), count, buffer.begin());
    // The rest is zeroed and the full buffer size is returned as the length: a 10-byte report in a
    // 64-byte buffer is followed by 54 zeros and reported as 64.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(count), buffer.end(), std::uint8_t { 0 });
    return { IoStatus::Ok, buffer.size(), waiting };
}

IoStatus WindowsHidDevice::Write(std::span<const std::uint8_t> report, int timeoutMs)
{
    std::lock_guard lock(writeMutex_);
    if (interrupted_)
        return IoStatus::Cancelled;
    if (report.empty())
        return IoStatus::Failed;
    // Windows takes an output report at the interface's full output length.
    writeBuffer_.assign(std::max<std::size_t>(report.size(), caps_.outputReportByteLength), 0);
    // With an output length of 8, a 3-byte report goes out as its 3 bytes and 5 zeros; a report
    // longer than the output length keeps its own size.
    std::copy(report.begin(), report.end(), writeBuffer_.begin());
    const WinIoOutcome started = file_->Start(WinIoChannel::Write, writeBuffer_);
    std::size_t length = 0;
    return Finish(WinIoChannel::Write, started, timeoutMs, length);
}

void WindowsHidDevice::CancelIo()
{
    // Takes neither mutex: a blocked Read or Write holds its own, and this must get through to end
    // it.
    file_->CancelAll();
}

void WindowsHidDevice::Interrupt()
{
    interrupted_ = true;
    file_->Wake();
}

bool WindowsHidDevice::GetIndexedString(int index, std::span<std::uint8_t> buffer)
{
    // USB string indexes are one byte wide.
    if (index < 0 || index > 255)
        return false;
    return file_->IndexedString(index, buffer);
}

bool WindowsHidDevice::GetReportDescriptor(std::vector<std::uint8_t>& descriptor)
{
    descriptor.clear();
    // An empty descriptor counts as none, so success means there is something to parse.
    return file_->ReportDescriptor(descriptor) && !descriptor.empty();
}

bool WindowsHidDevice::GetDeviceNames(HidDeviceNames& names)
{
    names = names_;
    return true;
}

} // namespace tavik
