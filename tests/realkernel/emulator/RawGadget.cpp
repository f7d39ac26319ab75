/*
 * Drives one emulated USB device through ioctls on /dev/raw-gadget. The constructor opens the
 * device, then initialises and runs it; a failure leaves running_ false and the reason in error_.
 * From then on the caller fetches events, answers control requests on ep0 and enables endpoints,
 * whose handles the endpoint transfers take. Data passes through a stack buffer, copied in before
 * a write and out after a read.
 */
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

// usb_raw_ep_io ends in a flexible array: the header and its data in one buffer.
class Transfer {
public:
    explicit Transfer(std::uint16_t endpoint, std::size_t length)
    {
        Header().ep = endpoint;
        // Capping the length keeps the ioctl inside storage_: a request for 5000 bytes becomes
        // 4096. The write methods therefore copy Length() bytes, not data.size().
        Header().length = static_cast<std::uint32_t>(std::min(length, kMaxTransfer));
    }
    usb_raw_ep_io& Header() { return *reinterpret_cast<usb_raw_ep_io*>(storage_); }
    std::uint8_t* Data() { return storage_ + sizeof(usb_raw_ep_io); }
    std::uint32_t Length() { return Header().length; }

private:
    // Zero-filled, so the header's flags, which the constructor does not set, stay 0.
    alignas(usb_raw_ep_io) std::uint8_t storage_[sizeof(usb_raw_ep_io) + kMaxTransfer] {};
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
    // strncpy adds no terminator when a name fills the count; stopping one byte short in the
    // zeroed struct keeps the last byte as terminator.
    std::strncpy(reinterpret_cast<char*>(init.driver_name), udcDriver.c_str(), UDC_NAME_LENGTH_MAX - 1);
    std::strncpy(reinterpret_cast<char*>(init.device_name), udcDevice.c_str(), UDC_NAME_LENGTH_MAX - 1);
    // RUN is tried only after INIT succeeds, so errno belongs to whichever call failed.
    if (::ioctl(fd_.Get(), USB_RAW_IOCTL_INIT, &init) < 0 || ::ioctl(fd_.Get(), USB_RAW_IOCTL_RUN, 0) < 0) {
        error_ = "raw-gadget on " + udcDevice + ": " + std::strerror(errno);
        return;
    }
    running_ = true;
}

GadgetEvent RawGadget::FetchEvent()
{
    // usb_raw_event ends in a flexible array: room for one setup packet after it.
    alignas(usb_raw_event) std::uint8_t storage[sizeof(usb_raw_event) + sizeof(usb_ctrlrequest)] {};
    auto& event = *reinterpret_cast<usb_raw_event*>(storage);
    // Goes in as the room after the header and comes back as the event's data size, checked below
    // before the setup packet is copied.
    event.length = sizeof(usb_ctrlrequest);
    GadgetEvent result;
    if (::ioctl(fd_.Get(), USB_RAW_IOCTL_EVENT_FETCH, storage) < 0) {
        // kind keeps its default, Failed; a wait ended by a signal arrives here as EINTR.
        result.error = errno;
        return result;
    }
    if (event.type == USB_RAW_EVENT_CONNECT) {
        result.kind = GadgetEvent::Kind::Connect;
    } else if (event.type == USB_RAW_EVENT_CONTROL && event.length >= sizeof(usb_ctrlrequest)) {
        result.kind = GadgetEvent::Kind::Control;
        std::memcpy(&result.setup, storage + sizeof(usb_raw_event), sizeof result.setup);
    } else {
        result.kind = GadgetEvent::Kind::Other;
    }
    return result;
}

bool RawGadget::Ep0Write(std::span<const std::uint8_t> data)
{
    Transfer t(0, data.size());
    std::copy_n(data.begin(), t.Length(), t.Data());
    return ::ioctl(fd_.Get(), USB_RAW_IOCTL_EP0_WRITE, &t.Header()) >= 0;
}

int RawGadget::Ep0Read(std::vector<std::uint8_t>& data, std::size_t length)
{
    Transfer t(0, length);
    const int n = ::ioctl(fd_.Get(), USB_RAW_IOCTL_EP0_READ, &t.Header());
    // A failed read returns -1; taking it as 0 leaves data empty instead of forming a range that
    // ends before it begins.
    data.assign(t.Data(), t.Data() + std::max(n, 0));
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
    // The handle must come from a successful EnableEndpoint: the cast to 16 bits would turn -1
    // into 65535.
    Transfer t(static_cast<std::uint16_t>(handle), data.size());
    std::copy_n(data.begin(), t.Length(), t.Data());
    return ::ioctl(fd_.Get(), USB_RAW_IOCTL_EP_WRITE, &t.Header());
}

int RawGadget::EndpointRead(int handle, std::vector<std::uint8_t>& data, std::size_t length)
{
    Transfer t(static_cast<std::uint16_t>(handle), length);
    const int n = ::ioctl(fd_.Get(), USB_RAW_IOCTL_EP_READ, &t.Header());
    data.assign(t.Data(), t.Data() + std::max(n, 0));
    return n;
}

} // namespace tavik::emulator
