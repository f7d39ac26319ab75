#pragma once
// The simulated companion keypad: a separate HID device whose input reports a
// test or demo feeds, one by one or as a script, and which records what is
// written to it.

#include "link/platform/HidPlatform.h"
#include "link/platform/SimulatedDevice.h"
#include "link/platform/SimulatedDeviceHandle.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace tavik {

struct SimKeypadConfig {
    std::uint16_t productId = 0x0201;
    std::uint16_t inputReportLength = 16;
    std::uint16_t outputReportLength = 8;
};

class SimKeypad : private SimulatedDevice {
public:
    explicit SimKeypad(SimKeypadConfig config = {})
        : config_(config)
    {
    }

    const SimKeypadConfig& Config() const { return config_; }

    // Queues input reports; an open handle's reads deliver them in order.
    void Feed(std::vector<std::uint8_t> report);
    void Script(const std::vector<std::vector<std::uint8_t>>& reports);
    std::size_t Pending() const;
    // Once the start report (03 ...) has been written, plays these reports one
    // every `interval`, over and over, after any fed ones; for the demonstration.
    void SetDemo(std::vector<std::vector<std::uint8_t>> reports, std::chrono::milliseconds interval);

    std::vector<std::vector<std::uint8_t>> Writes() const;

private:
    friend class SimHidPlatform;
    friend class SimKeypadDevice;
    template <class> friend class SimulatedDeviceHandle;

    ReadResult Read(Handle& handle, std::span<std::uint8_t> buffer, int timeoutMs);
    IoStatus Write(Handle& handle, std::span<const std::uint8_t> report);
    void SetPlugged(bool plugged);

    SimKeypadConfig config_;
    std::deque<std::vector<std::uint8_t>> pending_;
    std::vector<std::vector<std::uint8_t>> writes_;
    std::vector<std::vector<std::uint8_t>> demo_;
    std::chrono::milliseconds demoInterval_ { 0 };
    std::size_t demoNext_ = 0;
    bool demoStarted_ = false; // the start report was written since the last plug
    std::chrono::steady_clock::time_point demoDue_;
};

class SimKeypadDevice final : public SimulatedDeviceHandle<SimKeypad> {
public:
    explicit SimKeypadDevice(std::shared_ptr<SimKeypad> keypad);

    bool GetAttributes(HidAttributes& attributes) override;
    bool GetCaps(HidCaps& caps) override;
    ReadResult Read(std::span<std::uint8_t> buffer, int timeoutMs) override;
    IoStatus Write(std::span<const std::uint8_t> report, int timeoutMs) override;
    bool GetReportDescriptor(std::vector<std::uint8_t>& descriptor) override;
    bool GetDeviceNames(HidDeviceNames& names) override;
};

} // namespace tavik
