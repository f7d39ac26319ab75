#pragma once
// The HID platform interface: everything the tablet link and the side tools need
// from the operating system's HID stack. Backends (Linux hidraw, the simulated
// tablet, the in-memory fake used by tests) implement it; the link never sees
// which one it talks to.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavik {

// One present HID interface: the first hardware id in the Windows form
// "HID\VID_6C1E&PID_0201&REV_0100&MI_02" and a path that opens it.
struct HidInterfaceInfo {
    std::string hardwareId;
    std::string path;
};

struct HidAttributes {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;
};

// Report lengths in bytes, each including the report-id byte.
struct HidCaps {
    std::uint16_t inputReportByteLength = 0;
    std::uint16_t outputReportByteLength = 0;
    std::uint16_t featureReportByteLength = 0;
};

// How the system names an interface, in the Linux hidraw forms that
// recordings carry.
struct HidDeviceNames {
    std::string name; // the product name the system knows the device by
    // The physical path, ending in "/inputN" with N the USB interface number,
    // e.g. "usb-0000:00:14.0-2/input2".
    std::string physicalPath;
    std::uint32_t bus = 3; // 3 USB, 5 Bluetooth, 0x18 I2C
    // The device's own unique id: the USB serial-number string, a Bluetooth
    // device's address; empty when it has none.
    std::string uniq = {};
};

enum class IoStatus {
    Ok, // the transfer completed
    TimedOut, // the bound ran out; nothing is left pending
    Cancelled, // CancelIo or Interrupt abandoned it
    Failed, // the device reported an error (for example it is gone)
};

struct ReadResult {
    IoStatus status = IoStatus::Failed;
    std::size_t length = 0; // bytes delivered when status is Ok
    // The report was already waiting when the read began: the reader came back
    // late, so when it read the report is not when the device sent it.
    bool waiting = false;
};

// An open HID interface. Read and Write may block up to their bound; every other
// call returns promptly. CancelIo and Interrupt may be called from any thread.
class HidDevice {
public:
    virtual ~HidDevice() = default;

    virtual bool GetAttributes(HidAttributes& attributes) = 0;
    virtual bool GetCaps(HidCaps& caps) = 0;

    // Reads one input report. A report shorter than the buffer is zero-padded
    // to the buffer's size by the backend and reported with its padded length.
    virtual ReadResult Read(std::span<std::uint8_t> buffer, int timeoutMs) = 0;

    // Writes one output report, waiting at most timeoutMs for it to complete.
    virtual IoStatus Write(std::span<const std::uint8_t> report, int timeoutMs) = 0;

    // Abandons the read or write pending right now, if any.
    virtual void CancelIo() = 0;

    // Makes the pending and every later Read/Write return Cancelled at once.
    // Used to end a reader promptly before the device is closed.
    virtual void Interrupt() = 0;

    // Reads string descriptor `index` into the buffer (UTF-16LE for text
    // strings, raw bytes otherwise). The buffer is left as the device filled it;
    // false when the device did not answer.
    virtual bool GetIndexedString(int index, std::span<std::uint8_t> buffer) = 0;

    // The interface's report descriptor, as the device declares it. False
    // (and `descriptor` empty) when the backend cannot tell.
    virtual bool GetReportDescriptor(std::vector<std::uint8_t>& descriptor)
    {
        descriptor.clear();
        return false;
    }

    // Name, physical path, unique id and bus; false when the backend cannot tell.
    virtual bool GetDeviceNames(HidDeviceNames& names)
    {
        names = {};
        return false;
    }
};

enum class HotPlugChange { Arrival, Removal };

struct HotPlugNotice {
    HotPlugChange change = HotPlugChange::Arrival;
    bool hidInterface = true; // false: a notice about another interface class
    std::string path; // the interface path, in the form Enumerate gives
};

// A subscription to the platform's arrival and removal notices. Each monitor
// receives every notice raised after it was opened.
class HotPlugMonitor {
public:
    virtual ~HotPlugMonitor() = default;

    // Blocks until a notice arrives or Wake is called; nullopt after Wake.
    std::optional<HotPlugNotice> WaitNotice() { return WaitNoticeFor(std::nullopt); }

    // The same, giving up with nullopt once `timeout` (when set) has passed.
    virtual std::optional<HotPlugNotice> WaitNoticeFor(std::optional<std::chrono::milliseconds> timeout) = 0;

    // Ends the current (or the next) WaitNotice with nullopt. Any thread.
    virtual void Wake() = 0;
};

class HidPlatform {
public:
    virtual ~HidPlatform() = default;

    // The present HID interfaces in a stable order.
    virtual std::vector<HidInterfaceInfo> EnumerateInterfaces() = 0;

    // Opens an interface for reading and writing; nullptr on failure.
    virtual std::unique_ptr<HidDevice> Open(const std::string& path) = 0;

    virtual std::unique_ptr<HotPlugMonitor> OpenHotPlugMonitor() = 0;

    // The report descriptor of the interface at `path`, for telling what it is
    // before (or without) opening it for reports. By default it is asked through
    // a handle of its own; a backend that can read it without access to the
    // interface itself does so.
    virtual bool ReadReportDescriptor(const std::string& path, std::vector<std::uint8_t>& descriptor)
    {
        descriptor.clear();
        const auto device = Open(path);
        return device && device->GetReportDescriptor(descriptor);
    }

    // Called once on each new reader thread, before its first read: asks the
    // system to run the calling thread promptly, since a reader that comes back
    // late stamps the reports it finds waiting late. Returns what it got as a
    // short text ("real-time (SCHED_FIFO 10)", "nice -5", ...); "" when this
    // platform does not ask.
    virtual std::string PrepareReaderThread() { return {}; }
};

} // namespace tavik
