#pragma once
// One open hidraw node. A read takes a report the kernel already queued at
// once (marked waiting), else waits in poll() with its bound; writes are made
// by a writer thread and waited for with theirs. CancelIo/Interrupt end those
// waits at once through an eventfd.

#include "link/platform/HidPlatform.h"
#include "link/platform/linux/HidrawNodeAccess.h"
#include "link/platform/linux/IoWaiter.h"
#include "link/platform/linux/ReportWriter.h"
#include "link/platform/linux/UniqueFd.h"
#include "link/platform/linux/UsbStringReader.h"

#include <memory>
#include <optional>
#include <vector>

namespace tavik {

struct HidrawDeviceSetup {
    UniqueFd fd;
    HidAttributes attributes;
    HidCaps caps;
    bool numberedReports = true;
    std::optional<UsbDeviceAddress> usbDevice;
    std::shared_ptr<UsbStringReader> strings;
    std::shared_ptr<HidrawNodeAccess> nodes; // makes the writes; null writes fd directly
    std::vector<std::uint8_t> descriptor;
    HidDeviceNames names;
};

class HidrawDevice final : public HidDevice {
public:
    explicit HidrawDevice(HidrawDeviceSetup setup);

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
    HidrawDeviceSetup setup_;
    IoWaiter waiter_;
    ReportWriter writer_; // last: ends before the descriptor closes
};

} // namespace tavik
