/*
 * Turns probed fields and their collection tree into the bytes of a HID report descriptor.
 * RebuildReportDescriptor sorts the fields by report and bit offset, then walks them once,
 * tracking the collections now open and the next free bit of the report. For each field it closes
 * and opens collections, pads any gap and writes the field's items through ItemWriter. PathOf
 * supplies the chain of collections to compare with the open ones.
 */
#include "link/platform/windows/RebuiltDescriptor.h"

#include <algorithm>
#include <tuple>

namespace tavik {

namespace {

class ItemWriter {
public:
    // A short item whose data is a signed value in the fewest bytes that hold it.
    void Signed(std::uint8_t tag, std::int64_t value)
    {
        // The reader extends the sign from the top bit, so 255 takes two bytes: Signed(0x24, 255)
        // gives 26 FF 00, while a lone FF would read as -1.
        if (value >= -128 && value <= 127)
            Item(tag, static_cast<std::uint32_t>(value), 1);
        else if (value >= -32768 && value <= 32767)
            Item(tag, static_cast<std::uint32_t>(value), 2);
        else
            Item(tag, static_cast<std::uint32_t>(value), 4);
    }
    void Unsigned(std::uint8_t tag, std::uint32_t value)
    {
        Item(tag, value, value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : 4);
    }
    void Item(std::uint8_t tag, std::uint32_t value, int bytes)
    {
        // The low two bits of the prefix are the size code, where 3 stands for four bytes; the
        // data follows low byte first.
        bytes_.push_back(static_cast<std::uint8_t>(tag | (bytes == 4 ? 3 : bytes)));
        for (int i = 0; i < bytes; ++i)
            bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void Bare(std::uint8_t tag) { bytes_.push_back(tag); }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

constexpr std::uint8_t kInput = 0x80, kCollection = 0xA0, kEndCollection = 0xC0, kUsagePage = 0x04, kLogicalMin = 0x14,
                       kLogicalMax = 0x24, kPhysicalMin = 0x34, kPhysicalMax = 0x44, kUnitExponent = 0x54, kUnit = 0x64,
                       kReportSize = 0x74, kReportId = 0x84, kReportCount = 0x94, kUsage = 0x08;
constexpr std::uint32_t kData = 0x02, kRelative = 0x04, kNullState = 0x40, kConstant = 0x01;

// The collections from the outermost down to `index`.
std::vector<std::int32_t> PathOf(const std::vector<ProbedCollection>& collections, std::int32_t index)
{
    std::vector<std::int32_t> path;
    // The guard ends the walk even if the parents form a loop. With parents -1, 0, 1, index 2
    // collects 2, 1, 0, reversed below to 0, 1, 2; index -1 gives an empty path.
    for (std::size_t guard = 0;
         index >= 0 && static_cast<std::size_t>(index) < collections.size() && guard <= collections.size(); ++guard) {
        path.push_back(index);
        index = collections[static_cast<std::size_t>(index)].parent;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace

std::vector<std::uint8_t> RebuildReportDescriptor(
    const std::vector<ProbedCollection>& collections, std::vector<ProbedField> fields)
{
    std::erase_if(fields, [](const ProbedField& f) { return f.bitSize == 0 || f.bitSize > 64 || f.count == 0; });
    // Sorting makes each report one unbroken run. The sort is stable, so of two fields at the same
    // offset the one given first is placed and the other dropped.
    std::stable_sort(fields.begin(), fields.end(), [](const ProbedField& a, const ProbedField& b) {
        return std::tie(a.reportId, a.bitOffset) < std::tie(b.reportId, b.bitOffset);
    });
    const bool numbered = std::any_of(fields.begin(), fields.end(), [](const ProbedField& f) { return f.reportId; });

    ItemWriter w;
    std::vector<std::int32_t> open; // the collections open now, outermost first
    bool started = false;
    std::uint8_t report = 0;
    std::uint32_t bit = 0; // the next free bit of the report
    for (const ProbedField& f : fields) {
        if (!started || f.reportId != report) {
            started = true;
            report = f.reportId;
            bit = 0;
            if (numbered)
                w.Unsigned(kReportId, report);
        } else if (f.bitOffset < bit) {
            continue; // overlaps a field already placed
        }
        // Into the field's collections, closing those it is not in.
        const std::vector<std::int32_t> path = PathOf(collections, f.collection);
        // With 0, 1 open and a path of 0, 2, one entry is shared: 1 is closed and 2 opened. A
        // collection left and entered again later is written a second time.
        std::size_t shared = 0;
        while (shared < open.size() && shared < path.size() && open[shared] == path[shared])
            ++shared;
        while (open.size() > shared) {
            w.Bare(kEndCollection);
            open.pop_back();
        }
        for (std::size_t i = shared; i < path.size(); ++i) {
            const ProbedCollection& c = collections[static_cast<std::size_t>(path[i])];
            w.Unsigned(kUsagePage, c.usagePage);
            w.Unsigned(kUsage, c.usage);
            w.Unsigned(kCollection, c.type);
            open.push_back(path[i]);
        }
        if (f.bitOffset > bit) {
            // Padding: whatever the report holds there that the library does not describe.
            w.Unsigned(kReportSize, 1);
            // With bit at 8 and the field at 12, this is four constant one-bit values. It must
            // come before the field's usage, which the next Input item would consume.
            w.Unsigned(kReportCount, f.bitOffset - bit);
            w.Unsigned(kInput, kConstant);
        }
        // The usage page is global state that opening a collection may have changed, so each field
        // sets it again.
        w.Unsigned(kUsagePage, f.usagePage);
        w.Signed(kLogicalMin, f.logicalMin);
        w.Signed(kLogicalMax, f.logicalMax);
        w.Signed(kPhysicalMin, f.physicalMin);
        w.Signed(kPhysicalMax, f.physicalMax);
        w.Unsigned(kUnit, f.unit);
        // Exponents from -8 to 7 go out as a four-bit two's complement nibble: -3 becomes 0x0D.
        const bool nibble = f.unitExponent >= -8 && f.unitExponent <= 7;
        w.Unsigned(kUnitExponent,
            nibble ? static_cast<std::uint32_t>(f.unitExponent) & 0x0F : static_cast<std::uint32_t>(f.unitExponent));
        w.Unsigned(kReportSize, f.bitSize);
        w.Unsigned(kReportCount, f.count);
        w.Unsigned(kUsage, f.usage);
        w.Unsigned(kInput, kData | (f.relative ? kRelative : 0) | (f.nullState ? kNullState : 0));
        // Two 16-bit values from bit 16 move the next free bit to 48.
        bit = f.bitOffset + static_cast<std::uint32_t>(f.bitSize) * f.count;
    }
    while (!open.empty()) {
        w.Bare(kEndCollection);
        open.pop_back();
    }
    return w.Take();
}

} // namespace tavik
