/*
 * Walks raw HID report descriptors and decides whether a recorded device is the tester's vendor
 * interface. The three walkers step alike: the low two bits of a prefix give the data size, with 3
 * meaning four bytes, and long items are skipped by their own size byte. IsTesterVendorInterface
 * checks the vendor id, then settles on the interface number or the descriptor.
 */
#include "RecordingInterface.h"

#include <algorithm>
#include <map>
#include <utility>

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
            // Prefix, size byte and long tag make up the 3, so a size byte of 5 advances 8 bytes.
            i += 3 + d[i + 1];
            continue;
        }
        const std::size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
        if (i + 1 + size > d.size())
            break;
        // Item data is little-endian: the bytes 01 02 give 0x0201.
        std::uint32_t value = 0;
        for (std::size_t b = 0; b < size; ++b)
            value |= std::uint32_t { d[i + 1 + b] } << (8 * b);
        // Masking off the size bits leaves tag and type. The bytes 05 0D set the page, which stays
        // in force until the next Usage Page item, and a later A1 01 then matches.
        const std::uint8_t tag = prefix & 0xFC;
        if (tag == 0x04) // Usage Page
            usagePage = value;
        else if (tag == 0xA0 && usagePage == kDigitizersPage && value == 0x01) // Collection (Application)
            return true;
        i += 1 + size;
    }
    return false;
}

bool DescriptorNumbersReports(std::span<const std::uint8_t> d)
{
    for (std::size_t i = 0; i < d.size();) {
        const std::uint8_t prefix = d[i];
        if (prefix == 0xFE) {
            if (i + 1 >= d.size())
                break;
            i += 3 + d[i + 1];
            continue;
        }
        if ((prefix & 0xFC) == 0x84)
            return true;
        i += 1 + ((prefix & 0x03) == 3 ? 4 : (prefix & 0x03));
    }
    return false;
}

HidCaps DescriptorReportLengths(std::span<const std::uint8_t> d)
{
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
    std::map<std::pair<int, std::uint32_t>, std::uint64_t> bits; // (kind, id) -> bits
    std::size_t i = 0;
    while (i < d.size()) {
        const std::uint8_t prefix = d[i];
        if (prefix == 0xFE) {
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
        switch (prefix & 0xFC) {
        case 0x74:
            reportSize = std::min<std::uint32_t>(value, 256);
            break;
        case 0x94:
            reportCount = std::min<std::uint32_t>(value, 65535);
            break;
        case 0x84:
            reportId = value;
            break;
        case 0x80: // Input
        case 0x90: // Output
        case 0xB0: // Feature
            // Size and count carry over between main items, and fields of the same kind and id add
            // up: 7 fields of 8 bits plus 8 of 1 bit make 64 bits.
            bits[{ prefix & 0xFC, reportId }] += std::uint64_t { reportSize } * reportCount;
            break;
        default:
            break;
        }
        i += 1 + size;
    }
    HidCaps caps;
    for (const auto& [key, count] : bits) {
        // Rounds up to whole bytes and adds one for the report id, counted even when the
        // descriptor has no ids: 64 bits give 8 + 1 = 9. The cap keeps the cast from wrapping.
        const auto bytes = static_cast<std::uint16_t>(std::min<std::uint64_t>((count + 7) / 8 + 1, 65535));
        std::uint16_t& length = key.first == 0x80 ? caps.inputReportByteLength
            : key.first == 0x90                   ? caps.outputReportByteLength
                                                  : caps.featureReportByteLength;
        // Each kind keeps the length of its longest report across all ids.
        length = std::max(length, bytes);
    }
    return caps;
}

bool IsTesterVendorInterface(const HidRecordingDevice& device)
{
    // A recording with neither ids nor a descriptor is taken as the tester's.
    if (!device.hasIds && !device.hasDescriptor)
        return true;
    bool testerVendor = false;
    for (auto vid : kTesterVendorIds)
        testerVendor = testerVendor || device.vendorId == vid;
    if (!testerVendor)
        return false;
    // A physical path settles the question alone; the descriptor is consulted only without one.
    if (!device.physicalPath.empty())
        return device.InterfaceNumber() == 2;
    return !DescriptorHasDigitizerCollection(device.descriptor);
}

} // namespace tavik
