#pragma once
// One open handle of an in-process device (a SimulatedDevice): it keeps the
// device alive, carries the handle's plug generation and interrupt, and
// answers the calls every such handle answers alike. The device derives from
// SimulatedDevice privately and lets its handles reach it with
// `template <class> friend class SimulatedDeviceHandle;`; a handle class
// derives from SimulatedDeviceHandle<ItsDevice> and adds the attributes,
// reads and writes of its own device.

#include "link/platform/HidPlatform.h"
#include "link/platform/SimulatedDevice.h"

#include <cstdint>
#include <memory>
#include <span>

namespace tavik {

template <class Device> class SimulatedDeviceHandle : public HidDevice {
public:
    void CancelIo() override { device_->CancelIo(); }
    void Interrupt() override { device_->Interrupt(handle_); }
    // A device without string descriptors.
    bool GetIndexedString(int, std::span<std::uint8_t>) override { return false; }

protected:
    explicit SimulatedDeviceHandle(std::shared_ptr<Device> device)
        : device_(std::move(device))
        , handle_(device_->NewHandle())
    {
    }

    const std::shared_ptr<Device> device_;
    SimulatedDevice::Handle handle_;
};

} // namespace tavik
