/*
 * Reads one USB string descriptor per call: it opens the device's node, wraps it in a libusb
 * handle and sends a single control transfer. The libusb context is made by the first call and
 * kept for later ones, and a failed start is remembered rather than retried. One mutex is held for
 * the whole call, so requests run one at a time.
 */
#include "link/platform/linux/LibusbStringReader.h"

#include "link/platform/linux/UniqueFd.h"

#include <fcntl.h>
#include <libusb.h>

#include <cstdio>

namespace tavik {

namespace {
constexpr unsigned kControlTimeoutMs = 1000;
}

LibusbStringReader::LibusbStringReader(std::filesystem::path usbDevRoot)
    : usbDevRoot_(std::move(usbDevRoot))
{
}

LibusbStringReader::~LibusbStringReader()
{
    if (context_)
        libusb_exit(context_);
}

int LibusbStringReader::ReadStringDescriptor(
    const UsbDeviceAddress& device, std::uint8_t index, std::uint16_t language, std::span<std::uint8_t> out)
{
    std::lock_guard lock(mutex_);
    if (!context_ && !initFailed_) {
        // Must be set before the context exists; this program never needs a bus scan.
        libusb_set_option(nullptr, LIBUSB_OPTION_NO_DEVICE_DISCOVERY);
        initFailed_ = libusb_init(&context_) != LIBUSB_SUCCESS;
        if (initFailed_)
            context_ = nullptr;
    }
    if (!context_)
        return -1;

    char name[16];
    // Bus 3, device 12 gives "003/012", matching the zero-padded directory layout.
    std::snprintf(name, sizeof name, "%03u/%03u", device.busNumber, device.deviceNumber);
    UniqueFd fd(::open((usbDevRoot_ / name).c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.Valid())
        return -1;
    libusb_device_handle* handle = nullptr;
    if (libusb_wrap_sys_device(context_, static_cast<intptr_t>(fd.Get()), &handle) != LIBUSB_SUCCESS)
        return -1;
    // A descriptor states its own length in one byte, so 255 is the most it can fill.
    const int length = out.size() > 255 ? 255 : static_cast<int>(out.size());
    const int n = libusb_control_transfer(handle, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
        static_cast<std::uint16_t>((LIBUSB_DT_STRING << 8) | index), language, out.data(),
        static_cast<std::uint16_t>(length), kControlTimeoutMs);
    libusb_close(handle); // the wrapped descriptor stays ours; fd closes it
    // Either the number of bytes received or a negative libusb error code, not just -1.
    return n;
}

} // namespace tavik
