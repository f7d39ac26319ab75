#pragma once
// An in-memory HID platform for tests: scripted interfaces, devices whose input
// reports a test feeds, recorded writes, and hot-plug notices on request.

#include "link/platform/HidPlatform.h"
#include "link/platform/QueuedHotPlugMonitor.h"
#include "link/platform/SimulatedDevice.h"
#include "link/platform/SimulatedDeviceHandle.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavik {

// The state of one fake device, shared between the test and every open handle.
// It is never unplugged: a test makes reads fail instead.
class FakeDeviceState : private SimulatedDevice {
public:
    HidAttributes attributes { 0x6C1E, 0x0001, 0x0100 };
    HidCaps caps { 12, 16, 0 };
    bool failAttributes = false;
    bool failCaps = false;
    bool failReads = false; // reads fail at once, as after an unplug
    int writeDelayMs = 0; // writes complete after this long
    std::map<int, std::vector<std::uint8_t>> strings; // index -> raw descriptor bytes
    // What GetReportDescriptor and GetDeviceNames answer; unset: "cannot tell".
    std::optional<std::vector<std::uint8_t>> reportDescriptor;
    std::optional<HidDeviceNames> names;

    // Queues an input report; one queued before a read begins is read as waiting.
    void FeedReport(std::vector<std::uint8_t> report);
    std::vector<std::vector<std::uint8_t>> Writes() const;
    int ReadCalls() const;
    int CancelCalls() const;
    int Timeouts() const;
    bool WaitForReadCalls(int count, int timeoutMs) const;

private:
    friend class FakeHidDevice;
    template <class> friend class SimulatedDeviceHandle;
    std::deque<std::vector<std::uint8_t>> pending_;
    std::vector<std::vector<std::uint8_t>> writes_;
    int readCalls_ = 0;
    int cancelCalls_ = 0;
    int timeouts_ = 0;
};

class FakeHidPlatform final : public HidPlatform {
public:
    // Adds a present interface; returns the state the test drives it with.
    std::shared_ptr<FakeDeviceState> AddInterface(const std::string& hardwareId, const std::string& path);
    void RemoveInterface(const std::string& path);
    // Paths whose Open fails (the device exists but cannot be opened).
    void SetOpenFails(const std::string& path, bool fails);
    // Delivers a notice to every monitor open now.
    void RaiseNotice(const HotPlugNotice& notice);
    int OpenCalls() const;

    std::vector<HidInterfaceInfo> EnumerateInterfaces() override;
    std::unique_ptr<HidDevice> Open(const std::string& path) override;
    std::unique_ptr<HotPlugMonitor> OpenHotPlugMonitor() override;

private:
    struct Entry {
        HidInterfaceInfo info;
        std::shared_ptr<FakeDeviceState> state;
        bool openFails = false;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    HotPlugMonitorSet monitors_;
    int openCalls_ = 0;
};

} // namespace tavik
