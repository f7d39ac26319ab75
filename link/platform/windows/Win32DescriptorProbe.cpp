/*
 * Measures where each input value and switch of a HID interface lies in its report, and has
 * RebuildReportDescriptor write a descriptor from the result. ProbeReportDescriptor loads the
 * preparsed data, copies the collection tree, then goes through the value and button capabilities
 * usage by usage. For each usage, Prober writes ones into a fresh report and ChangedBits reads
 * back which bits were set. A usage that cannot be measured is skipped, and the probe fails if no
 * field remains.
 */
#include "link/platform/windows/Win32DescriptorProbe.h"

#include "link/platform/windows/RebuiltDescriptor.h"

// After windows.h, which they need.
// The HID class library's header declares C functions without saying so.
extern "C" {
#include <hidsdi.h>
}

#include <memory>
#include <optional>

namespace tavik {

namespace {

// Lets a unique_ptr release the preparsed data on each way out of the probe.
struct PreparsedFree {
    void operator()(_HIDP_PREPARSED_DATA* p) const { HidD_FreePreparsedData(p); }
};
using Preparsed = std::unique_ptr<_HIDP_PREPARSED_DATA, PreparsedFree>;

// Main-item bits of a capability's BitField.
constexpr USHORT kVariableBit = 0x02, kRelativeBit = 0x04, kNullBit = 0x40;

// The bits a value took when written into an empty report: the first one and how many,
// counted after the report id byte. nullopt when the library refused or nothing changed.
struct Span {
    std::uint32_t first = 0;
    std::uint32_t bits = 0;
};
// Byte 0 is skipped because a nonzero report id would look like changed bits. Bits count from the
// lowest of each byte: a report of 02 00 F0 0F has its first set bit at 12 and its last at 19,
// giving first 12 and bits 8.
std::optional<Span> ChangedBits(const std::vector<char>& report)
{
    std::optional<std::uint32_t> first;
    std::uint32_t last = 0;
    for (std::size_t byte = 1; byte < report.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            if ((static_cast<unsigned char>(report[byte]) >> bit) & 1) {
                const auto at = static_cast<std::uint32_t>((byte - 1) * 8 + bit);
                if (!first)
                    first = at;
                last = at;
            }
        }
    }
    if (!first)
        return std::nullopt;
    // The span runs from the first set bit to the last, both included, and takes in any clear bits
    // between them.
    return Span { *first, last - *first + 1 };
}

// Gives the signed exponent that ProbedField holds: 0x05 stays 5 and 0x0D becomes 13 - 16 = -3.
// RebuildReportDescriptor folds -3 back into 0x0D.
std::int32_t UnitExponent(ULONG raw)
{
    // The item's data as the descriptor wrote it: a nibble when it fits in one.
    if ((raw & ~0x0Fu) == 0)
        return (raw & 0x08) ? static_cast<std::int32_t>(raw) - 16 : static_cast<std::int32_t>(raw);
    return static_cast<std::int32_t>(raw);
}

class Prober {
public:
    // The preparsed data is borrowed, so its owner must outlive the Prober.
    Prober(PHIDP_PREPARSED_DATA preparsed, USHORT reportBytes)
        : preparsed_(preparsed)
        , reportBytes_(reportBytes)
    {
    }

    std::optional<Span> Value(const HIDP_VALUE_CAPS& c, USAGE usage) const
    {
        // Each probe needs a report of its own: bits left from an earlier one would widen the span
        // that ChangedBits finds.
        std::vector<char> report = Empty(c.ReportID);
        NTSTATUS status = 0;
        if (c.ReportCount > 1) {
            // The array is packed without gaps and rounded up to whole bytes: three values of 10
            // bits are 30 bits, so 4 bytes.
            const auto bytes = static_cast<USHORT>((c.BitSize * c.ReportCount + 7) / 8);
            std::vector<char> ones(bytes, static_cast<char>(0xFF));
            status = HidP_SetUsageValueArray(HidP_Input, c.UsagePage, c.LinkCollection, usage, ones.data(), bytes,
                preparsed_, report.data(), static_cast<ULONG>(report.size()));
        } else {
            // All ones make the field show its full width; 12 bits give 0xFFF. Widths of 32 and up
            // are handled apart because shifting a 32-bit value by 32 is undefined.
            const ULONG ones = c.BitSize >= 32 ? 0xFFFFFFFFu : (1u << c.BitSize) - 1;
            status = HidP_SetUsageValue(HidP_Input, c.UsagePage, c.LinkCollection, usage, ones, preparsed_,
                report.data(), static_cast<ULONG>(report.size()));
        }
        if (status != HIDP_STATUS_SUCCESS)
            return std::nullopt;
        return ChangedBits(report);
    }

    std::optional<Span> Switch(const HIDP_BUTTON_CAPS& c, USAGE usage) const
    {
        std::vector<char> report = Empty(c.ReportID);
        // The library takes the number of usages through a pointer and may write to it, so it
        // cannot be a constant.
        ULONG one = 1;
        if (HidP_SetUsages(HidP_Input, c.UsagePage, c.LinkCollection, &usage, &one, preparsed_, report.data(),
                static_cast<ULONG>(report.size()))
            != HIDP_STATUS_SUCCESS)
            return std::nullopt;
        return ChangedBits(report);
    }

private:
    // A zeroed report of the full input length with the report id in byte 0, where the library
    // expects it; the id is 0 when reports are not numbered.
    std::vector<char> Empty(UCHAR reportId) const
    {
        std::vector<char> report(reportBytes_, 0);
        if (!report.empty())
            report[0] = static_cast<char>(reportId);
        return report;
    }

    PHIDP_PREPARSED_DATA preparsed_;
    USHORT reportBytes_;
};

} // namespace

bool ProbeReportDescriptor(HANDLE handle, std::vector<std::uint8_t>& descriptor)
{
    // Cleared first, so the caller gets an empty descriptor whenever this returns false.
    descriptor.clear();
    PHIDP_PREPARSED_DATA raw = nullptr;
    if (!HidD_GetPreparsedData(handle, &raw))
        return false;
    const Preparsed preparsed(raw);
    HIDP_CAPS caps {};
    // The length includes the report id byte, so anything below 2 has no room for data.
    if (HidP_GetCaps(raw, &caps) != HIDP_STATUS_SUCCESS || caps.InputReportByteLength < 2)
        return false;

    std::vector<ProbedCollection> collections;
    ULONG nodeCount = caps.NumberLinkCollectionNodes;
    std::vector<HIDP_LINK_COLLECTION_NODE> nodes(nodeCount);
    // If the nodes cannot be read, the collections stay empty and the fields below get -1, which
    // places them outside any collection.
    if (nodeCount > 0 && HidP_GetLinkCollectionNodes(nodes.data(), &nodeCount, raw) == HIDP_STATUS_SUCCESS) {
        nodes.resize(nodeCount);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const HIDP_LINK_COLLECTION_NODE& n = nodes[i];
            // Node 0 is the top collection; it names itself as its parent.
            const std::int32_t parent = i == 0 ? -1 : static_cast<std::int32_t>(n.Parent);
            // The order of the nodes is kept because both the parents and the capabilities'
            // LinkCollection are indexes into this list.
            collections.push_back(
                { n.LinkUsagePage, n.LinkUsage, static_cast<std::uint8_t>(n.CollectionType), parent });
        }
    }

    const Prober prober(raw, caps.InputReportByteLength);
    std::vector<ProbedField> fields;
    USHORT valueCount = caps.NumberInputValueCaps;
    std::vector<HIDP_VALUE_CAPS> values(valueCount);
    if (valueCount > 0 && HidP_GetValueCaps(HidP_Input, values.data(), &valueCount, raw) == HIDP_STATUS_SUCCESS) {
        values.resize(valueCount);
        for (const HIDP_VALUE_CAPS& c : values) {
            const USAGE from = c.IsRange ? c.Range.UsageMin : c.NotRange.Usage;
            const USAGE to = c.IsRange ? c.Range.UsageMax : c.NotRange.Usage;
            // The counter is wider than the 16-bit USAGE: with an upper end of 0xFFFF a USAGE
            // counter would wrap to 0 and the loop would never end. A single usage has from equal
            // to to and runs once.
            for (unsigned usage = from; usage <= to; ++usage) {
                const auto span = prober.Value(c, static_cast<USAGE>(usage));
                if (!span)
                    continue;
                ProbedField f;
                f.reportId = c.ReportID;
                f.bitOffset = span->first;
                // The width comes from the capability, not from the span, which for an array
                // covers all its values together.
                f.bitSize = c.BitSize;
                f.count = c.IsRange ? 1 : std::max<USHORT>(1, c.ReportCount);
                f.usagePage = c.UsagePage;
                f.usage = static_cast<std::uint16_t>(usage);
                f.logicalMin = c.LogicalMin;
                f.logicalMax = c.LogicalMax;
                f.physicalMin = c.PhysicalMin;
                f.physicalMax = c.PhysicalMax;
                f.unit = c.Units;
                f.unitExponent = UnitExponent(c.UnitsExp);
                f.relative = !c.IsAbsolute;
                f.nullState = c.HasNull;
                f.collection = c.LinkCollection < collections.size() ? c.LinkCollection : -1;
                fields.push_back(f);
            }
        }
    }
    USHORT buttonCount = caps.NumberInputButtonCaps;
    std::vector<HIDP_BUTTON_CAPS> buttons(buttonCount);
    if (buttonCount > 0 && HidP_GetButtonCaps(HidP_Input, buttons.data(), &buttonCount, raw) == HIDP_STATUS_SUCCESS) {
        buttons.resize(buttonCount);
        for (const HIDP_BUTTON_CAPS& c : buttons) {
            if ((c.BitField & kVariableBit) == 0)
                continue; // an array of indexes, not one bit per switch
            const USAGE from = c.IsRange ? c.Range.UsageMin : c.NotRange.Usage;
            const USAGE to = c.IsRange ? c.Range.UsageMax : c.NotRange.Usage;
            for (unsigned usage = from; usage <= to; ++usage) {
                const auto span = prober.Switch(c, static_cast<USAGE>(usage));
                // A switch must take exactly one bit; a usage that set several is left out, as is
                // one the library refused.
                if (!span || span->bits != 1)
                    continue;
                ProbedField f;
                f.reportId = c.ReportID;
                f.bitOffset = span->first;
                f.bitSize = 1;
                f.usagePage = c.UsagePage;
                f.usage = static_cast<std::uint16_t>(usage);
                // With the default minimum of 0 this gives the range 0 to 1; count keeps its
                // default of 1.
                f.logicalMax = 1;
                f.relative = (c.BitField & kRelativeBit) != 0;
                f.nullState = (c.BitField & kNullBit) != 0;
                f.collection = c.LinkCollection < collections.size() ? c.LinkCollection : -1;
                fields.push_back(f);
            }
        }
    }
    if (fields.empty())
        return false;
    descriptor = RebuildReportDescriptor(collections, std::move(fields));
    return true;
}

} // namespace tavik
