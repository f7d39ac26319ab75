#pragma once
// The simulated tablet: its vendor interface streams a deterministic script
// once it has received the start command, at a steady configurable rate, asks
// for echoes now and then and checks the replies, and answers its identity
// descriptors. All of it is shared by every open handle of the tablet.
//
// Reports fall due on the tablet's own clock whether or not a read is waiting
// for them. Those a reader has not taken yet wait for it, as the kernel keeps
// them, and are read in order, marked as waiting; when more fall due than fit,
// the newest are lost while the script goes on past them.

#include "link/platform/HidPlatform.h"
#include "link/platform/SimulatedDevice.h"
#include "link/platform/SimulatedDeviceHandle.h"
#include "link/platform/sim/SimFaults.h"
#include "link/platform/sim/SimPendingReports.h"
#include "link/platform/sim/SimScript.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavik {

struct SimTabletConfig {
    std::uint16_t productId = 0x0120;
    // 12 by default; 10 drops the coordinates' high bytes. Echo requests need
    // 16 bytes to carry their six bytes, so they are sent only from 16 on.
    std::uint16_t inputReportLength = 12;
    std::uint16_t outputReportLength = 16;
    int reportsPerSecond = 200; // 1..8000
    // Reports kept for a reader that is away, as hidraw keeps them; beyond
    // these the newest are lost.
    std::size_t pendingReports = kHidrawPendingReports;
    int echoEvery = 64; // an echo request after this many script reports; 0: none
    bool loop = true; // start the script over when it ends
    SimGeometry geometry;
    // Faults of a bad unit; the product id and rate given here replace the ones above.
    SimFaults faults;
};

class SimTablet : private SimulatedDevice {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxReportsPerSecond = 8000;

    explicit SimTablet(SimTabletConfig config = {});

    const SimTabletConfig& Config() const { return config_; }
    void SetReportsPerSecond(int rate);
    // Replaces the script (reports of any length; each is cut or zero-padded to
    // the input report length when read) and starts it from the top.
    void SetScript(std::vector<SimReport> script);
    const std::vector<SimReport>& Script() const { return script_; }
    void SetLoop(bool loop);
    void SetEchoEvery(int reports);
    // A silent tablet streams nothing even after the start command.
    void SetSilent(bool silent);

    // Records, per report, the moment it left the platform read.
    void EnableDepartureLog(std::size_t capacity);
    std::vector<Clock::time_point> Departures() const;

    bool Started() const;
    std::uint64_t ReportsSent() const;
    // Reports sent while the pending ones filled the queue, so never read.
    std::uint64_t DroppedWhileFull() const;
    // True once a non-looping script has been played to its end and the host has read all of it.
    bool WaitScriptEnd(std::chrono::milliseconds bound) const;
    int EchoRequests() const;
    int EchoAnswers() const;
    // Replies with the wrong bytes, and requests still unanswered when the next was due.
    int EchoFaults() const;
    std::vector<SimReport> Writes() const;

    // Descriptor strings as the device answers them (UTF-16LE, or raw bytes for 100).
    std::map<int, std::vector<std::uint8_t>> Strings() const { return strings_; }

private:
    friend class SimHidPlatform;
    friend class SimTabletDevice;
    template <class> friend class SimulatedDeviceHandle;

    // Handle side, called by SimTabletDevice; only the vendor interface reports.
    ReadResult Read(Handle& handle, bool vendorInterface, std::span<std::uint8_t> buffer, int timeoutMs);
    IoStatus Write(Handle& handle, bool vendorInterface, std::span<const std::uint8_t> report);
    bool GetIndexedString(Handle& handle, int index, std::span<std::uint8_t> buffer);

    // Platform side.
    void SetPlugged(bool plugged);

    // A vendor handle opened or closed: the first one open starts with nothing pending.
    void VendorHandleOpened();
    void VendorHandleClosed();

    // A sent report waiting for a read.
    struct Pending {
        SimReport report;
        bool echoRequest = false;
    };

    bool Streaming() const; // under mutex_
    Clock::time_point NextDue() const; // under mutex_
    void Restart(Clock::time_point now); // under mutex_
    // Sends every report due by `now` into the pending ones (under mutex_).
    void SendDue(Clock::time_point now);
    // The next report of the stream, written to `into` unless it is lost (under mutex_).
    void NextReport(Pending* into);
    void EchoRequestRead(const SimReport& request); // under mutex_
    void HandleCommand(std::span<const std::uint8_t> report); // under mutex_

    SimTabletConfig config_;
    std::map<int, std::vector<std::uint8_t>> strings_;

    std::vector<SimReport> script_;
    bool started_ = false;
    bool silent_ = false;
    bool scriptEnded_ = false;
    std::size_t position_ = 0;
    bool stalledThisPass_ = false;
    int sinceEcho_ = 0;
    std::uint8_t echoSequence_ = 0;
    bool echoOutstanding_ = false;
    std::uint8_t echoExpected_[6] = {};
    int echoRequests_ = 0;
    int echoAnswers_ = 0;
    int echoFaults_ = 0;
    Clock::time_point anchor_ {};
    std::uint64_t slot_ = 0; // reports due since anchor_
    std::uint64_t sent_ = 0; // reports read
    SimPendingReports<Pending> pending_;
    int vendorHandles_ = 0;
    std::vector<SimReport> writes_;
    std::size_t departureCapacity_ = 0;
    std::vector<Clock::time_point> departures_;
};

// One open handle of one of the tablet's interfaces.
class SimTabletDevice final : public SimulatedDeviceHandle<SimTablet> {
public:
    // `interfaceNumber` is the USB interface the handle stands for (2 is the vendor one).
    SimTabletDevice(std::shared_ptr<SimTablet> tablet, bool vendorInterface, int interfaceNumber = 2);
    ~SimTabletDevice() override;
    SimTabletDevice(const SimTabletDevice&) = delete;
    SimTabletDevice& operator=(const SimTabletDevice&) = delete;

    bool GetAttributes(HidAttributes& attributes) override;
    bool GetCaps(HidCaps& caps) override;
    ReadResult Read(std::span<std::uint8_t> buffer, int timeoutMs) override;
    IoStatus Write(std::span<const std::uint8_t> report, int timeoutMs) override;
    bool GetIndexedString(int index, std::span<std::uint8_t> buffer) override;
    bool GetReportDescriptor(std::vector<std::uint8_t>& descriptor) override;
    bool GetDeviceNames(HidDeviceNames& names) override;

private:
    bool vendorInterface_ = true;
    int interfaceNumber_ = 2;
};

// UTF-16LE bytes of an ASCII text, as string descriptors carry it.
std::vector<std::uint8_t> SimUtf16(const std::string& ascii);

} // namespace tavik
