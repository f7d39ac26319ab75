#include "link/platform/linux/HidrawDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace tavik {

namespace {

constexpr std::uint16_t kLanguageEnglishUs = 0x0409;
constexpr std::uint8_t kStringDescriptorType = 3;

IoWaiter::Clock::time_point DeadlineAfter(int timeoutMs)
{
    return IoWaiter::Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
}

IoStatus StatusOf(IoWaiter::Result r)
{
    switch (r) {
    case IoWaiter::Result::TimedOut:
        return IoStatus::TimedOut;
    case IoWaiter::Result::Cancelled:
        return IoStatus::Cancelled;
    default:
        return IoStatus::Failed;
    }
}

} // namespace

HidrawDevice::HidrawDevice(HidrawDeviceSetup setup)
    : setup_(std::move(setup))
    , writer_(setup_.fd.Get(), setup_.nodes)
{
    // A read tries the descriptor before it waits, so the descriptor must not block.
    const int flags = setup_.fd.Valid() ? ::fcntl(setup_.fd.Get(), F_GETFL) : -1;
    if (flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(setup_.fd.Get(), F_SETFL, flags | O_NONBLOCK);
}

bool HidrawDevice::GetAttributes(HidAttributes& attributes)
{
    attributes = setup_.attributes;
    return true;
}

bool HidrawDevice::GetCaps(HidCaps& caps)
{
    caps = setup_.caps;
    return true;
}

ReadResult HidrawDevice::Read(std::span<std::uint8_t> buffer, int timeoutMs)
{
    if (!waiter_.Valid())
        return { IoStatus::Failed, 0 };
    if (waiter_.Interrupted())
        return { IoStatus::Cancelled, 0 };
    // hidraw leaves out the report-id byte when the device numbers no reports;
    // Windows puts a 0 there, and everything above expects that layout.
    const std::size_t offset = setup_.numberedReports || buffer.empty() ? 0 : 1;
    const auto deadline = DeadlineAfter(timeoutMs);
    // The descriptor does not block: a report that is there before any wait was
    // queued by the kernel while the reader was away.
    bool waiting = true;
    for (;;) {
        const ssize_t n = ::read(setup_.fd.Get(), buffer.data() + offset, buffer.size() - offset);
        if (n > 0) {
            if (offset)
                buffer[0] = 0;
            std::fill(buffer.begin() + offset + static_cast<std::size_t>(n), buffer.end(), std::uint8_t { 0 });
            return { IoStatus::Ok, buffer.size(), waiting };
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno != EAGAIN)
            return { IoStatus::Failed, 0 }; // end of file (the peer is gone), ENODEV, EIO, ...

        waiting = false;
        short revents = 0;
        const auto waited = waiter_.Wait(setup_.fd.Get(), POLLIN, deadline, revents);
        if (waited != IoWaiter::Result::Ready)
            return { StatusOf(waited), 0 };
        if (!(revents & POLLIN))
            return { IoStatus::Failed, 0 }; // hung up or errored with nothing left to read
    }
}

IoStatus HidrawDevice::Write(std::span<const std::uint8_t> report, int timeoutMs)
{
    if (!waiter_.Valid() || report.empty())
        return IoStatus::Failed;
    if (waiter_.Interrupted())
        return IoStatus::Cancelled;
    return writer_.Write(report, waiter_, DeadlineAfter(timeoutMs));
}

void HidrawDevice::CancelIo()
{
    waiter_.CancelPending();
}

void HidrawDevice::Interrupt()
{
    waiter_.Interrupt();
}

bool HidrawDevice::GetIndexedString(int index, std::span<std::uint8_t> buffer)
{
    if (!setup_.strings || !setup_.usbDevice || index < 0 || index > 255)
        return false;
    std::array<std::uint8_t, 255> raw {};
    const int n = setup_.strings->ReadStringDescriptor(
        *setup_.usbDevice, static_cast<std::uint8_t>(index), kLanguageEnglishUs, raw);
    if (n < 2 || raw[1] != kStringDescriptorType)
        return false;
    // The descriptor's own length, when sane, ends the text; the header is not part of it.
    const std::size_t end = raw[0] >= 2 && raw[0] <= n ? raw[0] : static_cast<std::size_t>(n);
    const std::size_t count = std::min(end - 2, buffer.size());
    std::copy_n(raw.begin() + 2, count, buffer.begin());
    return true;
}

bool HidrawDevice::GetReportDescriptor(std::vector<std::uint8_t>& descriptor)
{
    descriptor = setup_.descriptor;
    return !descriptor.empty();
}

bool HidrawDevice::GetDeviceNames(HidDeviceNames& names)
{
    names = setup_.names;
    return true;
}

} // namespace tavik
