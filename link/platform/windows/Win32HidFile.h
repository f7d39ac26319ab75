#pragma once
// An interface opened through CreateFile (shared read/write, overlapped), with
// one OVERLAPPED and manual-reset event per channel and a wake event that ends
// any wait at once. Windows only.

#include "link/platform/windows/WinHidSystem.h"

#include <windows.h>

namespace tavik {

class Win32HidFile final : public WinHidFile {
public:
    static std::unique_ptr<Win32HidFile> Open(const std::string& path, WinOpenError& error);
    ~Win32HidFile() override;
    Win32HidFile(const Win32HidFile&) = delete;
    Win32HidFile& operator=(const Win32HidFile&) = delete;

    bool Attributes(HidAttributes& attributes) override;
    bool Caps(HidCaps& caps) override;
    bool IndexedString(int index, std::span<std::uint8_t> buffer) override;
    bool ProductString(std::string& text) override;
    bool SerialString(std::string& text) override;
    bool ReportDescriptor(std::vector<std::uint8_t>& descriptor) override;
    WinIoOutcome Start(WinIoChannel channel, std::span<std::uint8_t> bytes) override;
    WinIoOutcome Wait(WinIoChannel channel, int timeoutMs) override;
    WinIoOutcome Cancel(WinIoChannel channel) override;
    void Wake() override;
    void CancelAll() override;

private:
    struct Channel {
        OVERLAPPED overlapped {};
        HANDLE event = nullptr; // manual reset
        bool pending = false;
    };
    Win32HidFile(HANDLE handle, HANDLE wake, HANDLE readEvent, HANDLE writeEvent);
    Channel& Of(WinIoChannel channel) { return channel == WinIoChannel::Read ? read_ : write_; }
    WinIoOutcome Result(Channel& channel, BOOL wait);

    HANDLE handle_;
    HANDLE wake_; // manual reset, set once by Wake
    Channel read_;
    Channel write_;
};

} // namespace tavik
