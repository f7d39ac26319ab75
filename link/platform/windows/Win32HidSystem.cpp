/*
 * Lists the present HID interfaces through SetupAPI, and hands opening and hot-plug watching on to
 * Win32HidFile and Win32DeviceNotifier. One device information set stays open for a whole
 * enumeration; each interface found in it yields a path and, through the device record returned
 * with that path, the hardware ids. Wide strings become UTF-8 on the way out, and no state is kept
 * between calls.
 */
#include "link/platform/windows/Win32HidSystem.h"

#include "link/platform/windows/Win32DeviceNotifier.h"
#include "link/platform/windows/Win32HidFile.h"
#include "link/platform/windows/Win32Text.h"

#include <windows.h>
// After windows.h, which they need.
// The HID class library's header declares C functions without saying so.
extern "C" {
#include <hidsdi.h>
}
#include <setupapi.h>

#include <cstdint>

namespace tavik {

namespace {

// Owns a SetupAPI device information set.
class DeviceInfoSet {
public:
    explicit DeviceInfoSet(HDEVINFO set)
        : set_(set)
    {
    }
    ~DeviceInfoSet()
    {
        if (Valid())
            SetupDiDestroyDeviceInfoList(set_);
    }
    // Two owners would destroy the same set twice, so the set cannot be copied.
    DeviceInfoSet(const DeviceInfoSet&) = delete;
    DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;
    // SetupDiGetClassDevs reports failure as INVALID_HANDLE_VALUE, not as null.
    bool Valid() const { return set_ != INVALID_HANDLE_VALUE; }
    HDEVINFO Get() const { return set_; }

private:
    HDEVINFO set_;
};

// The strings of a REG_MULTI_SZ value of `count` wide characters; never reads past it.
std::vector<std::string> SplitMultiString(const wchar_t* text, std::size_t count)
{
    std::vector<std::string> strings;
    std::size_t start = 0;
    // Goes one step past the last character, so a string without its terminator is still closed at
    // `count`. With "AB\0C\0\0" and count 6, strings are cut at i = 2 and i = 4, and the empty one
    // at i = 5 ends the loop.
    for (std::size_t i = 0; i <= count; ++i) {
        if (i < count && text[i] != L'\0')
            continue;
        if (i == start)
            break; // the empty string that ends the list
        strings.push_back(Utf8FromWide(text + start, i - start));
        start = i + 1;
    }
    return strings;
}

std::vector<std::string> HardwareIds(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    DWORD bytes = 0;
    // Called without a buffer only to learn the size; `bytes` stays 0 when there is no such
    // property to read.
    SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, nullptr, nullptr, 0, &bytes);
    if (bytes == 0 || bytes > 64 * 1024)
        return {};
    // One element more than the value needs. The second call is not told of it, so it stays zero:
    // 10 bytes give 6 elements, of which 10 bytes are offered.
    std::vector<wchar_t> ids(bytes / sizeof(wchar_t) + 1, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, nullptr, reinterpret_cast<BYTE*>(ids.data()),
            static_cast<DWORD>((ids.size() - 1) * sizeof(wchar_t)), nullptr))
        return {};
    return SplitMultiString(ids.data(), ids.size() - 1);
}

} // namespace

std::vector<WinHidInterface> Win32HidSystem::PresentInterfaces()
{
    std::vector<WinHidInterface> result;
    GUID hidClass;
    HidD_GetHidGuid(&hidClass);
    const DeviceInfoSet set(SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!set.Valid())
        return result;
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA interfaceData {};
        interfaceData.cbSize = sizeof interfaceData;
        if (!SetupDiEnumDeviceInterfaces(set.Get(), nullptr, &hidClass, index, &interfaceData))
            break; // ERROR_NO_MORE_ITEMS
        DWORD bytes = 0;
        SetupDiGetDeviceInterfaceDetailW(set.Get(), &interfaceData, nullptr, 0, &bytes, nullptr);
        if (bytes < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) || bytes > 64 * 1024)
            continue;
        // Aligned storage for the variable-length detail structure.
        std::vector<std::uint64_t> storage(bytes / sizeof(std::uint64_t) + 2, 0);
        // The storage exceeds `bytes` by at least 9 zero bytes: 100 bytes give 14 elements, or 112
        // bytes.
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
        // SetupAPI expects the size of the fixed structure here, not that of the allocation.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA device {};
        device.cbSize = sizeof device;
        // Also fills `device` with the device that owns the interface, which HardwareIds needs
        // below.
        if (!SetupDiGetDeviceInterfaceDetailW(set.Get(), &interfaceData, detail, bytes, nullptr, &device))
            continue;
        // The path ends within the bytes the call filled; storage's zeros end it in any case.
        WinHidInterface entry;
        entry.path = Utf8FromWide(detail->DevicePath, wcslen(detail->DevicePath));
        entry.hardwareIds = HardwareIds(set.Get(), device);
        result.push_back(std::move(entry));
    }
    return result;
}

std::unique_ptr<WinHidFile> Win32HidSystem::Open(const std::string& path, WinOpenError& error)
{
    return Win32HidFile::Open(path, error);
}

std::shared_ptr<void> Win32HidSystem::WatchInterfaces(NoticeSink deliver, std::string& error)
{
    return Win32DeviceNotifier::Start(std::move(deliver), error);
}

} // namespace tavik
