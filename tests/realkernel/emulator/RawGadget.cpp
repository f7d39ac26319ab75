#include "tests/realkernel/emulator/RawGadget.h"

#include <fcntl.h>
#include <linux/usb/raw_gadget.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tavik::emulator {

namespace {

// The largest transfer the emulator makes: a report descriptor or report of the
// kernel's own 4096-byte limit.
constexpr std::size_t kMaxTransfer = 4096;

struct Transfer {
    usb_raw_ep_io header {};
    std::uint8_t data[kMaxTransfer] {};
};

} // namespace

RawGadget::RawGadget(const std::string& udcDriver, const std::string& udcDevice)
    : fd_(::open("/dev/raw-gadget", O_RDWR | O_CLOEXEC))
{
    if (!fd_.Valid()) {
        error_ = std::string("open /dev/raw-gadget: ") + std::strerror(errno);
        return;
    }
    usb_raw_init init {};
    init.speed = USB_SPEED_HIGH;
    std::strncpy(reinterpret_cast<char*>(init.driver_name), udcDriver.c_str(), UDC_NAME_LENGTH_MAX - 1);
    std::strncpy(reinterpret_cast<char*>(init.device_name), udcDevice.c_str(), UDC_NAME_LENGTH_MAX - 1);
    if (::ioctl(fd_.Get(), USB_RAW_IOCTL_INIT, &init) < 0 || ::ioctl(fd_.Get(), USB_RAW_IOCTL_RUN, 0) < 0) {
        error_ = "raw-gadget on " + udcDevice + ": " + std::strerror(errno);
        return;
    }
    running_ = true;
}

GadgetEvent RawGadget::FetchEvent()
{
    struct {
        usb_raw_event event;
        std::uint8_t data[sizeof(usb_ctrlrequest)];
    } fetched {};
    fetched.event.length = sizeof fetched.data;
    GadgetEvent result;
    if (::ioctl(fd_.Get(), USB_RAW_IOCTL_EVENT_FETCH, &fetched) < 0) {
        result.error = errno;
        return result;
    }
    if (fetched.event.type == USB_RAW_EVENT_CONNECT) {
        result.kind = GadgetEvent::Kind::Connect;
    } else if (fetched.event.type == USB_RAW_EVENT_CONTROL && fetched.event.length >= sizeof(usb_ctrlrequest)) {
        result.kind = GadgetEvent::Kind::Control;
        std::memcpy(&result.setup, fetched.event.data, sizeof result.setup);
    } else {
        result.kind = GadgetEvent::Kind::Other;
    }
    return result;
}

bool RawGadget::Ep0Write(std::span<const std::uint8_t> data)
{
    Transfer t;
    t.header.length = static_cast<std::uint32_t>(std::min(data.size(), kMaxTransfer));
    std::copy_n(data.begin(), t.header.length, t.data);
    return ::ioctl(fd_.Get(), USB_RAW_IOCTL_EP0_WRITE, &t) >= 0;
}

int RawGadget::Ep0Read(std::vector<std::uint8_t>& data, std::size_t length)
{
    Transfer t;
    t.header.length = static_cast<std::uint32_t>(std::min(length, kMaxTransfer));
    const int n = ::ioctl(fd_.Get(), USB_RAW_IOCTL_EP0_READ, &t);
    data.assign(t.data, t.data + std::max(n, 0));
    return n;
}

bool RawGadget::Ep0Stall()
{
    return ::ioctl(fd_.Get(), USB_RAW_IOCTL_EP0_STALL, 0) >= 0;
}

int RawGadget::EnableEndpoint(const usb_endpoint_descriptor& descriptor)
{
    return ::ioctl(fd_.Get(), USB_RAW_IOCTL_EP_ENABLE, &descriptor);
}

bool RawGadget::Configure()
{
    ::ioctl(fd_.Get(), USB_RAW_IOCTL_VBUS_DRAW, 50); // 100 mA, in units of 2 mA
    return ::ioctl(fd_.Get(), USB_RAW_IOCTL_CONFIGURE, 0) >= 0;
}

int RawGadget::EndpointWrite(int handle, std::span<const std::uint8_t> data)
{
    Transfer t;
    t.header.ep = static_cast<std::uint16_t>(handle);
    t.header.length = static_cast<std::uint32_t>(std::min(data.size(), kMaxTransfer));
    std::copy_n(data.begin(), t.header.length, t.data);
    return ::ioctl(fd_.Get(), USB_RAW_IOCTL_EP_WRITE, &t);
}

int RawGadget::EndpointRead(int handle, std::vector<std::uint8_t>& data, std::size_t length)
{
    Transfer t;
    t.header.ep = static_cast<std::uint16_t>(handle);
    t.header.length = static_cast<std::uint32_t>(std::min(length, kMaxTransfer));
    const int n = ::ioctl(fd_.Get(), USB_RAW_IOCTL_EP_READ, &t);
    data.assign(t.data, t.data + std::max(n, 0));
    return n;
}

} // namespace tavik::emulator
