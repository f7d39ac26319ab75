#pragma once
// A HID platform that replays a recording: one interface per recorded device
// (ids from "I:", name from "N:", descriptor from "R:", interface number from
// "P:"), delivering that device's reports at their recorded times. The replay
// clock starts at the first read of any interface. At the end of the
// recording every interface is unplugged, unless the replay loops.

#include "link/platform/HidPlatform.h"
#include "link/platform/QueuedHotPlugMonitor.h"
#include "link/platform/replay/ReplayTimeline.h"
#include "link/recording/HidRecording.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavik {

class ReplayHidPlatform final : public HidPlatform, public std::enable_shared_from_this<ReplayHidPlatform> {
public:
    using Clock = std::chrono::steady_clock;

    // Open handles share ownership of the platform.
    static std::shared_ptr<ReplayHidPlatform> Create(HidRecording recording, ReplayTimelineOptions options = {});
    ~ReplayHidPlatform() override;

    // Hardware id and interface path of recorded device `index`, composed as
    // for a real device.
    std::string HardwareId(int index) const;
    std::string InterfacePath(int index) const;
    // True once a non-looping replay has reached its end (and unplugged).
    bool Ended() const;
    // Waits until the replay has ended; false when the bound ran out first.
    bool WaitEnded(std::chrono::milliseconds bound) const;

    std::vector<HidInterfaceInfo> EnumerateInterfaces() override;
    std::unique_ptr<HidDevice> Open(const std::string& path) override;
    std::unique_ptr<HotPlugMonitor> OpenHotPlugMonitor() override;

private:
    friend class ReplayDevice;

    struct Interface {
        HidRecordingDevice header;
        std::vector<std::size_t> reports; // indices into recording_.reports
        HidCaps caps;
        bool numberedReports = true;
        std::map<int, std::vector<std::uint8_t>> strings;
        std::size_t position = 0; // next report; under mutex_
        std::uint64_t cycle = 0; // passes completed when looping; under mutex_
    };

    ReplayHidPlatform(HidRecording recording, ReplayTimelineOptions options);
    ReadResult Read(std::size_t index, const bool& interrupted, std::span<std::uint8_t> buffer, int timeoutMs);
    // Marks the end and raises the removals; unlocks `lock` while it raises them.
    void EndReplay(std::unique_lock<std::mutex>& lock);

    std::optional<Clock::time_point> anchor_; // under mutex_

    HidRecording recording_;
    ReplayTimeline timeline_;
    std::vector<Interface> interfaces_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool ended_ = false;
    std::uint64_t cancelGeneration_ = 0;
    HotPlugMonitorSet monitors_;
};

} // namespace tavik
