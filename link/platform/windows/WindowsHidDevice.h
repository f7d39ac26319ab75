#pragma once
// One open HID interface on Windows. Reads and writes are overlapped, each
// waited for within its bound; a transfer that runs out of time is cancelled
// and waited for, so nothing is left pending with the caller's buffer.
// Interrupt sets the wake event, so a reader ends at once.

#include "link/platform/HidPlatform.h"
#include "link/platform/windows/WinHidSystem.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tavik {

class WindowsHidDevice final : public HidDevice {
public:
    WindowsHidDevice(std::unique_ptr<WinHidFile> file, HidAttributes attributes, HidCaps caps, HidDeviceNames names);

    bool GetAttributes(HidAttributes& attributes) override;
    bool GetCaps(HidCaps& caps) override;
    ReadResult Read(std::span<std::uint8_t> buffer, int timeoutMs) override;
    IoStatus Write(std::span<const std::uint8_t> report, int timeoutMs) override;
    void CancelIo() override;
    void Interrupt() override;
    bool GetIndexedString(int index, std::span<std::uint8_t> buffer) override;
    bool GetReportDescriptor(std::vector<std::uint8_t>& descriptor) override;
    bool GetDeviceNames(HidDeviceNames& names) override;

private:
    IoStatus Finish(WinIoChannel channel, WinIoOutcome started, int timeoutMs, std::size_t& length);

    std::unique_ptr<WinHidFile> file_;
    HidAttributes attributes_;
    HidCaps caps_;
    HidDeviceNames names_;
    std::atomic<bool> interrupted_ { false };
    // The system reads whole reports only, into a buffer of the input report's length.
    std::vector<std::uint8_t> readBuffer_;
    std::mutex readMutex_; // one Read at a time
    std::mutex writeMutex_; // one Write at a time
    std::vector<std::uint8_t> writeBuffer_;
};

} // namespace tavik
