#pragma once
// Reads USB string descriptors from the USB device a hidraw node belongs to.

#include <cstdint>
#include <span>

namespace tavik {

struct UsbDeviceAddress {
    unsigned busNumber = 0;
    unsigned deviceNumber = 0;
};

class UsbStringReader {
public:
    virtual ~UsbStringReader() = default;

    // GET_DESCRIPTOR(string, index, language). Returns the number of bytes of the
    // whole descriptor (length and type bytes first) placed in `out`, or a
    // negative number when the device could not be opened or did not answer.
    virtual int ReadStringDescriptor(
        const UsbDeviceAddress& device, std::uint8_t index, std::uint16_t language, std::span<std::uint8_t> out)
        = 0;
};

} // namespace tavik
