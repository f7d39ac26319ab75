#pragma once
// A standards-based simulated pen tablet: one HID interface whose report
// descriptor declares a digitizer pen, streaming the simulated tablet's strokes
// as standard pen reports from the moment a handle is opened, as a
// class-compliant tablet does. No vendor commands, no keys. Like the vendor
// tablet (SimTablet) it sends on its own clock: reports a handle has not read
// yet wait for it, up to hidraw's 64, and the newest beyond those are lost.

#include "link/platform/HidPlatform.h"
#include "link/platform/QueuedHotPlugMonitor.h"
#include "link/platform/SimulatedDevice.h"
#include "link/platform/SimulatedDeviceHandle.h"
#include "link/platform/sim/SimFaults.h"
#include "link/platform/sim/SimPendingReports.h"
#include "link/platform/sim/SimScript.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavik {

inline constexpr std::uint16_t kSimPenVendorId = 0x7A5C;
inline constexpr std::uint16_t kSimPenProductId = 0x0031;
inline constexpr std::uint16_t kSimPenReportLength = 10; // id byte included
inline constexpr const char* kSimPenTabletName = "Tavik Simulated Standard Pen";
inline constexpr const char* kSimPenSerial = "SIMPEN-000001";

// One standard pen report (id 1): tip, barrel, eraser, invert and in-range
// bits, X, Y, tip pressure, X and Y tilt, laid out as SimStandardPenDescriptor says.
struct SimPenSample {
    bool tip = false, barrel = false, eraser = false, invert = false, inRange = false;
    std::uint16_t x = 0, y = 0, pressure = 0;
    std::int8_t tiltX = 0, tiltY = 0;
};
SimReport SimStandardPenReport(const SimPenSample& sample);

// The vendor tablet's pen strokes (BuildTabletScript), each pen report turned
// into a standard one with a tilt that follows the position; key and wheel
// reports are left out.
std::vector<SimReport> BuildStandardPenScript(const SimGeometry& geometry);
// The same turning of any vendor-tablet script (12-byte reports).
std::vector<SimReport> StandardPenScriptFrom(const std::vector<SimReport>& vendor, const SimGeometry& geometry);

// The operator turns the pen over at the middle of the area and touches it with the eraser
// end, as the pen's eraser behaves, then takes the pen away.
std::vector<SimReport> BuildEraserTurnOver(const SimGeometry& geometry, const SimPen& pen, int reportsPerSecond);

struct SimPenTabletConfig {
    int reportsPerSecond = 200; // 1..8000
    std::size_t pendingReports = kHidrawPendingReports; // kept for each handle, as hidraw keeps them
    bool loop = true;
    SimGeometry geometry;
    // The pen's faults; with `guided`, a simulated operator works the measuring steps, the
    // eraser's last, before the demonstration strokes.
    SimFaults faults;
};

class SimPenTablet : private SimulatedDevice {
public:
    explicit SimPenTablet(SimPenTabletConfig config = {});

    const SimPenTabletConfig& Config() const { return config_; }
    const std::vector<SimReport>& Script() const { return script_; }
    // Reports sent while a handle's pending ones were full, so never read; every handle's.
    std::uint64_t DroppedWhileFull() const;

private:
    friend class SimPenTabletDevice;
    friend class SimPenPlatform;
    template <class> friend class SimulatedDeviceHandle;

    // Where one handle is in the script: each plays it from its own start, and
    // keeps its own pending reports (script positions) as an open hidraw file does.
    struct Playback {
        explicit Playback(std::size_t pendingReports)
            : pending(pendingReports)
        {
        }
        std::size_t position = 0;
        std::chrono::steady_clock::time_point nextDue {};
        SimPendingReports<std::size_t> pending;
    };
    ReadResult Read(Handle& handle, Playback& playback, std::span<std::uint8_t> buffer, int timeoutMs);
    void SetPlugged(bool plugged);

    SimPenTabletConfig config_;
    std::vector<SimReport> script_;
    std::uint64_t dropped_ = 0; // under mutex_
};

class SimPenTabletDevice final : public SimulatedDeviceHandle<SimPenTablet> {
public:
    explicit SimPenTabletDevice(std::shared_ptr<SimPenTablet> tablet);

    bool GetAttributes(HidAttributes& attributes) override;
    bool GetCaps(HidCaps& caps) override;
    ReadResult Read(std::span<std::uint8_t> buffer, int timeoutMs) override;
    IoStatus Write(std::span<const std::uint8_t> report, int timeoutMs) override;
    bool GetReportDescriptor(std::vector<std::uint8_t>& descriptor) override;
    bool GetDeviceNames(HidDeviceNames& names) override;

private:
    SimPenTablet::Playback playback_; // the reader's alone
};

// A HID platform holding only the standards-based pen tablet, which can be
// plugged and unplugged.
class SimPenPlatform final : public HidPlatform {
public:
    explicit SimPenPlatform(SimPenTabletConfig config = {});

    SimPenTablet& Tablet() { return *tablet_; }
    static std::string Path();
    void Plug(bool plugged);
    // What a reader thread asks the system for (PrepareReaderThread); unset: nothing.
    void SetReaderThreadSetup(std::function<std::string()> setup);
    std::string PrepareReaderThread() override;

    std::vector<HidInterfaceInfo> EnumerateInterfaces() override;
    std::unique_ptr<HidDevice> Open(const std::string& path) override;
    std::unique_ptr<HotPlugMonitor> OpenHotPlugMonitor() override;

private:
    std::shared_ptr<SimPenTablet> tablet_;
    std::mutex mutex_;
    bool present_ = true;
    std::function<std::string()> readerSetup_;
    HotPlugMonitorSet monitors_;
};

} // namespace tavik
