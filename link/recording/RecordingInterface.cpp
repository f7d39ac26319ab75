/*
 * Reads HID report descriptors item by item and decides which recorded device the vendor report
 * decoder applies to. ForEachShortItem does the parsing for the three descriptor functions, and
 * each hands it a visitor that keeps just the state its own answer needs. IsTesterVendorInterface
 * weighs the recorded ids first, then the path, and falls back on the digitizer scan when no path
 * was recorded.
 */
#include "link/recording/RecordingInterface.h"

#include <algorithm>
#include <map>
#include <utility>

namespace tavik {

namespace {

constexpr std::uint16_t kTesterVendorIds[] = { 0x6C1E, 0x5543 };
constexpr std::uint32_t kDigitizersPage = 0x0D;

} // namespace

namespace {

// Calls visit(tag, value) for each complete short item, in order, with the
// item's tag and size bits cleared to its kind (prefix & 0xFC); long items are
// skipped. Stops at a truncated item or when visit returns false.
template <typename Visit> void ForEachShortItem(std::span<const std::uint8_t> d, Visit visit)
{
    std::size_t i = 0;
    while (i < d.size()) {
        const std::uint8_t prefix = d[i];
        if (prefix == 0xFE) { // long item: size in the next byte
            if (i + 1 >= d.size())
                return;
            // Steps over the prefix, the size byte, the long tag byte and the data, so a data size
            // of 5 advances 8 bytes.
            i += 3 + d[i + 1];
            continue;
        }
        // Size code 3 stands for four data bytes, since HID has no three-byte item: 0x75 carries
        // one byte, 0x27 carries four.
        const std::size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
        if (i + 1 + size > d.size())
            return;
        std::uint32_t value = 0;
        // Data is little-endian, so the bytes FF 7F become 0x7FFF; an item without data yields 0.
        for (std::size_t b = 0; b < size; ++b)
            value |= std::uint32_t { d[i + 1 + b] } << (8 * b);
        if (!visit(static_cast<std::uint8_t>(prefix & 0xFC), value))
            return;
        i += 1 + size;
    }
}

} // namespace

bool DescriptorHasDigitizerCollection(std::span<const std::uint8_t> d)
{
    std::uint32_t usagePage = 0;
    bool found = false;
    ForEachShortItem(d, [&](std::uint8_t tag, std::uint32_t value) {
        if (tag == 0x04) // Usage Page
            usagePage = value;
        else if (tag == 0xA0 && usagePage == kDigitizersPage && value == 0x01) // Collection (Application)
            found = true;
        // Ends the walk at the first match. The bytes 05 0D 09 02 A1 01 set the page to 0x0D, pass
        // over the usage and match on the collection.
        return !found;
    });
    return found;
}

bool DescriptorNumbersReports(std::span<const std::uint8_t> d)
{
    bool numbered = false;
    ForEachShortItem(d, [&](std::uint8_t tag, std::uint32_t) {
        numbered = tag == 0x84; // Report ID
        return !numbered;
    });
    return numbered;
}

HidCaps DescriptorReportLengths(std::span<const std::uint8_t> d)
{
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
    std::map<std::pair<int, std::uint32_t>, std::uint64_t> bits; // (kind, id) -> bits
    ForEachShortItem(d, [&](std::uint8_t tag, std::uint32_t value) {
        switch (tag) {
        case 0x74:
            // With this clamp and the one on the count, a single item adds at most 256 * 65535 =
            // 16776960 bits, however garbled the descriptor.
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
            // Size and count persist from item to item, and fields of the same kind and report id
            // add up even when other reports are declared between them.
            bits[{ tag, reportId }] += std::uint64_t { reportSize } * reportCount;
            break;
        default:
            break;
        }
        return true;
    });
    HidCaps caps;
    for (const auto& [key, count] : bits) {
        // Rounds up to whole bytes and adds the id byte: 7 fields of 8 bits are 56 bits and give
        // 8, while 57 bits give 9.
        const auto bytes = static_cast<std::uint16_t>(std::min<std::uint64_t>((count + 7) / 8 + 1, 65535));
        std::uint16_t& length = key.first == 0x80 ? caps.inputReportByteLength
            : key.first == 0x90                   ? caps.outputReportByteLength
                                                  : caps.featureReportByteLength;
        length = std::max(length, bytes);
    }
    return caps;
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
    // A recorded path settles the matter alone; the descriptor is not consulted even when the
    // interface number differs.
    if (!device.physicalPath.empty())
        return device.InterfaceNumber() == 2;
    return !DescriptorHasDigitizerCollection(device.descriptor);
}

} // namespace tavik
