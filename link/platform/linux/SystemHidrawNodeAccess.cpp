/*
 * Opens hidraw nodes and asks them about their device through the hidraw ioctls, copying the
 * kernel's structures into the program's own types. The queries work on a descriptor the caller
 * keeps, and return false when an ioctl fails; only OpenNode passes errno on.
 */
#include "link/platform/linux/HidrawNodeAccess.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tavik {

UniqueFd SystemHidrawNodeAccess::OpenNode(unsigned node, int& error)
{
    const auto path = devRoot_ / ("hidraw" + std::to_string(node));
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    error = fd.Valid() ? 0 : errno;
    return fd;
}

bool SystemHidrawNodeAccess::RawInfo(int fd, std::uint32_t& bus, HidAttributes& attributes)
{
    hidraw_devinfo info {};
    if (::ioctl(fd, HIDIOCGRAWINFO, &info) < 0)
        return false;
    bus = info.bustype;
    // The kernel declares both ids as signed 16-bit values, so 0xA000 arrives negative and the
    // cast brings back 40960.
    attributes.vendorId = static_cast<std::uint16_t>(info.vendor);
    attributes.productId = static_cast<std::uint16_t>(info.product);
    return true;
}

bool SystemHidrawNodeAccess::ReportDescriptor(int fd, std::vector<std::uint8_t>& descriptor)
{
    int size = 0;
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size < 0 || size > HID_MAX_DESCRIPTOR_SIZE)
        return false;
    hidraw_report_descriptor raw {};
    // HIDIOCGRDESC takes the number of bytes to copy from this field, so the size has to be asked
    // for first.
    raw.size = static_cast<std::uint32_t>(size);
    if (::ioctl(fd, HIDIOCGRDESC, &raw) < 0)
        return false;
    descriptor.assign(raw.value, raw.value + size);
    return true;
}

bool SystemHidrawNodeAccess::NameAndPhys(int fd, std::string& name, std::string& phys)
{
    char text[256] = {};
    // One byte less than the array is offered, so the last zero stays in place as a terminator.
    const int n = ::ioctl(fd, HIDIOCGRAWNAME(sizeof text - 1), text);
    if (n < 0)
        return false;
    name.assign(text, ::strnlen(text, sizeof text - 1));
    char physText[256] = {};
    const int p = ::ioctl(fd, HIDIOCGRAWPHYS(sizeof physText - 1), physText);
    if (p < 0)
        return false;
    phys.assign(physText, ::strnlen(physText, sizeof physText - 1));
    return true;
}

bool SystemHidrawNodeAccess::Uniq(int fd, std::string& uniq)
{
    char text[256] = {};
    if (::ioctl(fd, HIDIOCGRAWUNIQ(sizeof text - 1), text) < 0)
        return false;
    uniq.assign(text, ::strnlen(text, sizeof text - 1));
    return true;
}

} // namespace tavik
