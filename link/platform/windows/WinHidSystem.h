#pragma once
// The seam between the Windows backend and Win32: the few things it asks of
// SetupAPI, the HID class library, CreateFile and overlapped I/O, and device
// notifications, in plain C++ types. Win32HidSystem is the real one; tests give
// a fake one, so enumeration, open failures and stop bounds are tested anywhere.

#include "link/platform/HidPlatform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tavik {

// One present interface of the HID device-interface class.
struct WinHidInterface {
    std::string path; // the interface path (UTF-8), as CreateFile takes it
    std::vector<std::string> hardwareIds; // the device's, most specific first
};

// How an overlapped transfer started or ended.
struct WinIoOutcome {
    enum class Kind {
        Completed, // done; `length` bytes moved
        Pending, // under way (only from Start)
        TimedOut, // the bound ran out (only from Wait)
        Woken, // the device's wake event was set (only from Wait)
        Failed, // the system refused it or the device is gone
        Aborted, // cancelled before it completed (only from Cancel)
    };
    Kind kind = Kind::Failed;
    std::size_t length = 0;
};

enum class WinIoChannel { Read, Write };

// One open interface handle (shared read/write, overlapped). Each channel has
// its own OVERLAPPED and manual-reset event, so a write may run beside a read.
// Every call but Wake and CancelAll is made by one thread per channel.
class WinHidFile {
public:
    virtual ~WinHidFile() = default;

    virtual bool Attributes(HidAttributes& attributes) = 0; // HidD_GetAttributes
    virtual bool Caps(HidCaps& caps) = 0; // HidD_GetPreparsedData + HidP_GetCaps
    virtual bool IndexedString(int index, std::span<std::uint8_t> buffer) = 0; // HidD_GetIndexedString
    virtual bool ProductString(std::string& text) = 0; // HidD_GetProductString, UTF-8
    virtual bool SerialString(std::string& text) = 0; // HidD_GetSerialNumberString, UTF-8
    // The report descriptor, where the system can give it; false otherwise.
    virtual bool ReportDescriptor(std::vector<std::uint8_t>& descriptor) = 0;

    // Starts one transfer on the channel (ReadFile / WriteFile). `bytes` stays
    // in use until the transfer is Completed, Failed or Aborted.
    virtual WinIoOutcome Start(WinIoChannel channel, std::span<std::uint8_t> bytes) = 0;
    // Waits for the channel's pending transfer, at most timeoutMs, or until Wake.
    virtual WinIoOutcome Wait(WinIoChannel channel, int timeoutMs) = 0;
    // Cancels the channel's pending transfer and waits until the system has let
    // go of its buffer: Completed when it finished first, else Aborted.
    virtual WinIoOutcome Cancel(WinIoChannel channel) = 0;

    // Sets the wake event (it stays set: every later Wait is Woken). Any thread.
    virtual void Wake() = 0;
    // Cancels whatever is pending on both channels without waiting (CancelIoEx). Any thread.
    virtual void CancelAll() = 0;
};

// Why an interface could not be opened.
enum class WinOpenError { None, NotFound, AccessDenied, SharingViolation, Other };

class WinHidSystem {
public:
    virtual ~WinHidSystem() = default;

    // The present interfaces of the HID class (SetupDiGetClassDevs with
    // DIGCF_PRESENT | DIGCF_DEVICEINTERFACE).
    virtual std::vector<WinHidInterface> PresentInterfaces() = 0;

    // Opens the interface for shared reading and writing with overlapped I/O;
    // null with the reason on failure.
    virtual std::unique_ptr<WinHidFile> Open(const std::string& path, WinOpenError& error) = 0;

    // Reports arrivals and removals of HID interfaces to `deliver`, from a
    // thread of its own, until the returned object is destroyed. Null when the
    // system cannot tell (then `error` says why).
    using NoticeSink = std::function<void(const HotPlugNotice&)>;
    virtual std::shared_ptr<void> WatchInterfaces(NoticeSink deliver, std::string& error) = 0;
};

} // namespace tavik
