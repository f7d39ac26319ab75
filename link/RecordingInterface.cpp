#include "RecordingInterface.h"

namespace tavik {

namespace {

constexpr std::uint16_t kTesterVendorIds[] = { 0x6C1E, 0x5543 };
constexpr std::uint32_t kDigitizersPage = 0x0D;

} // namespace

bool DescriptorHasDigitizerCollection(std::span<const std::uint8_t> d)
{
    std::uint32_t usagePage = 0;
    std::size_t i = 0;
    while (i < d.size()) {
        const std::uint8_t prefix = d[i];
        if (prefix == 0xFE) { // long item: size in the next byte
            if (i + 1 >= d.size())
                break;
            i += 3 + d[i + 1];
            continue;
        }
        const std::size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
        if (i + 1 + size > d.size())
            break;
        std::uint32_t value = 0;
        for (std::size_t b = 0; b < size; ++b)
            value |= std::uint32_t { d[i + 1 + b] } << (8 * b);
        const std::uint8_t tag = prefix & 0xFC;
        if (tag == 0x04) // Usage Page
            usagePage = value;
        else if (tag == 0xA0 && usagePage == kDigitizersPage && value == 0x01) // Collection (Application)
            return true;
        i += 1 + size;
    }
    return false;
}

bool IsTesterVendorInterface(const HidRecordingDevice& device)
{
    if (!device.hasIds && !device.hasDescriptor)
        return true;
    bool testerVendor = false;
    for (auto vid : kTesterVendorIds)
        testerVendor = testerVendor || device.vendorId == vid;
    if (!testerVendor)
        return false;
    if (!device.physicalPath.empty())
        return device.InterfaceNumber() == 2;
    return !DescriptorHasDigitizerCollection(device.descriptor);
}

} // namespace tavik
