/*
 * Opens a HID interface for overlapped I/O and answers questions about it through the HID class
 * library. Reads and writes each have a Channel with its own event, OVERLAPPED and pending flag.
 * Start begins a transfer, Wait waits for its end or for Wake, and Cancel ends it; Result turns
 * the system's answer into an outcome and clears the flag when the transfer is over. The caller's
 * buffer must stay valid for as long as its channel is pending.
 */
#include "link/platform/windows/Win32HidFile.h"

#include "link/platform/windows/Win32DescriptorProbe.h"
#include "link/platform/windows/Win32Text.h"

// After windows.h, which they need.
// The HID class library's header declares C functions without saying so.
extern "C" {
#include <hidsdi.h>
}

#include <algorithm>
#include <array>

namespace tavik {

namespace {

// The HID class library's limit on a string it returns, in bytes.
constexpr std::size_t kMaxHidStringBytes = 4093;

// Shared by the product and serial strings; get is the library function to call. On failure text
// is left empty.
bool ReadWideString(BOOLEAN(__stdcall* get)(HANDLE, PVOID, ULONG), HANDLE handle, std::string& text)
{
    // Room for 2047 characters, of which the library is offered 2046 (4092 bytes). The last one
    // stays zero, so the search below always finds an end.
    std::array<wchar_t, kMaxHidStringBytes / sizeof(wchar_t) + 1> buffer {};
    text.clear();
    if (!get(handle, buffer.data(), static_cast<ULONG>((buffer.size() - 1) * sizeof(wchar_t))))
        return false;
    const auto end = std::find(buffer.begin(), buffer.end(), L'\0');
    text = Utf8FromWide(buffer.data(), static_cast<std::size_t>(end - buffer.begin()));
    return true;
}

} // namespace

std::unique_ptr<Win32HidFile> Win32HidFile::Open(const std::string& path, WinOpenError& error)
{
    // An empty result, whether from an empty path or a failed conversion, is reported as not found
    // without trying to open anything.
    const std::wstring wide = WideFromUtf8(path);
    if (wide.empty()) {
        error = WinOpenError::NotFound;
        return nullptr;
    }
    // FILE_FLAG_OVERLAPPED lets Start return before a transfer ends. The sharing flags let other
    // programs keep the interface open for reading and writing too.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            error = WinOpenError::NotFound;
            break;
        case ERROR_ACCESS_DENIED:
            error = WinOpenError::AccessDenied;
            break;
        case ERROR_SHARING_VIOLATION:
            error = WinOpenError::SharingViolation;
            break;
        default:
            error = WinOpenError::Other;
        }
        return nullptr;
    }
    // The events are manual-reset and start unsignalled: they stay set until reset, even after a
    // wait has seen them.
    HANDLE wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // No object owns the handles yet, so those that were created are closed here.
    if (!wake || !readEvent || !writeEvent) {
        for (HANDLE h : { wake, readEvent, writeEvent })
            if (h)
                CloseHandle(h);
        CloseHandle(handle);
        error = WinOpenError::Other;
        return nullptr;
    }
    error = WinOpenError::None;
    // From here the object owns all four handles and closes them in its destructor.
    return std::unique_ptr<Win32HidFile>(new Win32HidFile(handle, wake, readEvent, writeEvent));
}

Win32HidFile::Win32HidFile(HANDLE handle, HANDLE wake, HANDLE readEvent, HANDLE writeEvent)
    : handle_(handle)
    , wake_(wake)
{
    read_.event = readEvent;
    write_.event = writeEvent;
}

Win32HidFile::~Win32HidFile()
{
    // No transfer may outlive the buffers and events it uses.
    for (Channel* channel : { &read_, &write_ })
        if (channel->pending)
            Cancel(channel == &read_ ? WinIoChannel::Read : WinIoChannel::Write);
    CloseHandle(handle_);
    CloseHandle(read_.event);
    CloseHandle(write_.event);
    CloseHandle(wake_);
}

bool Win32HidFile::Attributes(HidAttributes& attributes)
{
    HIDD_ATTRIBUTES raw {};
    // The library expects the size of the structure to be filled in before the call.
    raw.Size = sizeof raw;
    if (!HidD_GetAttributes(handle_, &raw))
        return false;
    attributes = { raw.VendorID, raw.ProductID, raw.VersionNumber };
    return true;
}

bool Win32HidFile::Caps(HidCaps& caps)
{
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!HidD_GetPreparsedData(handle_, &preparsed))
        return false;
    HIDP_CAPS raw {};
    const bool ok = HidP_GetCaps(preparsed, &raw) == HIDP_STATUS_SUCCESS;
    // The lengths are already copied into raw, so the preparsed data can go whether or not the
    // call succeeded.
    HidD_FreePreparsedData(preparsed);
    if (ok)
        caps = { raw.InputReportByteLength, raw.OutputReportByteLength, raw.FeatureReportByteLength };
    return ok;
}

bool Win32HidFile::IndexedString(int index, std::span<std::uint8_t> buffer)
{
    if (buffer.empty() || index < 0)
        return false;
    // A larger buffer is offered only up to the limit: 8192 bytes are passed as 4093.
    const ULONG length = static_cast<ULONG>(std::min(buffer.size(), kMaxHidStringBytes));
    return HidD_GetIndexedString(handle_, static_cast<ULONG>(index), buffer.data(), length);
}

bool Win32HidFile::ProductString(std::string& text)
{
    return ReadWideString(HidD_GetProductString, handle_, text);
}

bool Win32HidFile::SerialString(std::string& text)
{
    return ReadWideString(HidD_GetSerialNumberString, handle_, text);
}

bool Win32HidFile::ReportDescriptor(std::vector<std::uint8_t>& descriptor)
{
    // The HID class library hands out only its parsed form of the descriptor: it is rebuilt.
    return ProbeReportDescriptor(handle_, descriptor);
}

WinIoOutcome Win32HidFile::Start(WinIoChannel which, std::span<std::uint8_t> bytes)
{
    Channel& channel = Of(which);
    // One transfer at a time per channel, since a second would overwrite the OVERLAPPED the system
    // still uses. Sizes beyond 32 bits do not fit the DWORD.
    if (channel.pending || bytes.size() > 0xFFFFFFFFu)
        return { WinIoOutcome::Kind::Failed };
    ResetEvent(channel.event);
    channel.overlapped = OVERLAPPED {};
    channel.overlapped.hEvent = channel.event;
    const DWORD size = static_cast<DWORD>(bytes.size());
    const BOOL done = which == WinIoChannel::Read
        ? ReadFile(handle_, bytes.data(), size, nullptr, &channel.overlapped)
        : WriteFile(handle_, bytes.data(), size, nullptr, &channel.overlapped);
    // A transfer refused outright leaves pending false, so there is nothing to wait for or cancel.
    if (!done && GetLastError() != ERROR_IO_PENDING)
        return { WinIoOutcome::Kind::Failed };
    // Set even when the call finished at once, because Result below fetches the length and clears
    // the flag again.
    channel.pending = true;
    if (!done)
        return { WinIoOutcome::Kind::Pending };
    return Result(channel, FALSE);
}

WinIoOutcome Win32HidFile::Result(Channel& channel, BOOL wait)
{
    DWORD length = 0;
    const BOOL ok = GetOverlappedResult(handle_, &channel.overlapped, &length, wait);
    // Seen only without waiting: the transfer is still running, so pending stays set.
    if (!ok && GetLastError() == ERROR_IO_INCOMPLETE)
        return { WinIoOutcome::Kind::Pending };
    channel.pending = false;
    if (ok)
        return { WinIoOutcome::Kind::Completed, length };
    return { GetLastError() == ERROR_OPERATION_ABORTED ? WinIoOutcome::Kind::Aborted : WinIoOutcome::Kind::Failed };
}

WinIoOutcome Win32HidFile::Wait(WinIoChannel which, int timeoutMs)
{
    Channel& channel = Of(which);
    if (!channel.pending)
        return { WinIoOutcome::Kind::Failed };
    const HANDLE events[2] = { channel.event, wake_ };
    // When both events are set the lower index wins, so a finished transfer is reported before a
    // wake. A negative timeout becomes 0 and only polls.
    switch (WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(std::max(timeoutMs, 0)))) {
    case WAIT_OBJECT_0:
        return Result(channel, FALSE);
    case WAIT_OBJECT_0 + 1:
        // The transfer goes on, as it does after a timeout, so the caller must wait again or
        // cancel. Wait does not reset the wake event, so later waits are woken too.
        return { WinIoOutcome::Kind::Woken };
    case WAIT_TIMEOUT:
        return { WinIoOutcome::Kind::TimedOut };
    default:
        // The wait itself failed, so the transfer is ended here rather than left using the
        // caller's buffer.
        Cancel(which);
        return { WinIoOutcome::Kind::Failed };
    }
}

WinIoOutcome Win32HidFile::Cancel(WinIoChannel which)
{
    Channel& channel = Of(which);
    if (!channel.pending)
        return { WinIoOutcome::Kind::Aborted };
    // The transfer may finish before the cancel reaches it; the outcome is then Completed with its
    // length, not Aborted.
    CancelIoEx(handle_, &channel.overlapped);
    // Waits until the driver has let go of the buffer; the HID class driver
    // completes a cancelled read at once.
    const WinIoOutcome outcome = Result(channel, TRUE);
    channel.pending = false;
    return outcome;
}

void Win32HidFile::Wake()
{
    // Touches only the event, so a thread blocked in Wait returns Woken while its transfer stays
    // pending.
    SetEvent(wake_);
}

void Win32HidFile::CancelAll()
{
    // A null OVERLAPPED cancels the transfers of both channels. The pending flags are left alone:
    // a thread in Wait sees its event set, and Result reports Aborted and clears the flag.
    CancelIoEx(handle_, nullptr);
}

} // namespace tavik
