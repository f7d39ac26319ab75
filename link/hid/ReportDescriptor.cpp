/*
 * Walks a HID report descriptor once, item by item, and turns it into collections and fields
 * placed at bit offsets. Global items change a state that lasts until it is changed again or
 * popped, while Local items gather usages for the next main item alone. A main item draws on both:
 * it opens or closes a collection, or adds a field and advances the bit count kept for that kind
 * and report id. The first fault ends the parse with an error code and a byte offset.
 */
#include "link/hid/ReportDescriptor.h"

#include <algorithm>

namespace tavik {

namespace {

// The kernel's limits, so a descriptor the kernel accepted is never refused here.
constexpr std::uint32_t kMaxReportSizeBits = 256;
constexpr std::uint32_t kMaxUsagesPerItem = 12288; // also the largest Report Count
constexpr std::size_t kMaxReportBytes = 16384 - 1;
constexpr std::size_t kGlobalStackDepth = 4;
constexpr std::size_t kMaxCollectionDepth = 64;
// Usages kept over the whole descriptor: far above any real device, low enough
// that a hostile descriptor cannot make the parse take much memory.
constexpr std::size_t kMaxStoredUsages = 1u << 18;

// These are the values of prefix bits 2 and 3. The tag enums below hold the high nibble, which
// means nothing without the type: 0x8 is Input as a main tag but Report ID as a global one.
enum ItemType : std::uint8_t { Main = 0, Global = 1, Local = 2 };
enum MainTag : std::uint8_t { Input = 0x8, Output = 0x9, Collection = 0xA, Feature = 0xB, EndCollection = 0xC };
enum GlobalTag : std::uint8_t {
    UsagePage = 0x0,
    LogicalMinimum = 0x1,
    LogicalMaximum = 0x2,
    PhysicalMinimum = 0x3,
    PhysicalMaximum = 0x4,
    UnitExponent = 0x5,
    Unit = 0x6,
    ReportSize = 0x7,
    ReportId = 0x8,
    ReportCount = 0x9,
    Push = 0xA,
    Pop = 0xB,
};
enum LocalTag : std::uint8_t { Usage = 0x0, UsageMinimum = 0x1, UsageMaximum = 0x2 };

// Push copies this whole and Pop restores it whole, so a member added here is saved and restored
// with the rest. No main item clears it.
struct GlobalState {
    std::uint32_t usagePage = 0;
    std::int64_t logicalMin = 0, logicalMax = 0;
    std::int64_t physicalMin = 0, physicalMax = 0;
    std::int32_t unitExponent = 0;
    std::uint32_t unit = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

// The usage is held as page << 16 | id from the start. For a short usage that page is provisional
// until the main item arrives.
struct LocalUsage {
    std::uint32_t usage;
    bool extended; // a 4-byte usage names its own page
};

struct LocalState {
    std::vector<LocalUsage> usages;
    std::uint32_t usageMinimum = 0;
    bool minimumExtended = false;

    void Reset()
    {
        usages.clear();
        usageMinimum = 0;
        minimumExtended = false;
    }
};

// Sign-extends from the width the item was sent in: 0xFF is -1 in one byte but 255 in two. An item
// without data bytes reads as 0.
std::int64_t SignedData(std::uint32_t raw, std::size_t size)
{
    switch (size) {
    case 1:
        return static_cast<std::int8_t>(raw);
    case 2:
        return static_cast<std::int16_t>(raw);
    case 4:
        return static_cast<std::int32_t>(raw);
    default:
        return 0;
    }
}

// Short usages take the page in effect at the main item when the page changed
// after them: the kernel does the same, and shipping descriptors need it.
void ApplyLateUsagePage(std::vector<LocalUsage>& usages, std::uint32_t page)
{
    // Goes back from the newest usage and stops at the first short one already on this page, so
    // anything listed before that keeps its page. With page 0xD in effect, 0x10030 becomes
    // 0xD0030; a 4-byte usage is passed over and does not end the walk.
    for (auto it = usages.rbegin(); it != usages.rend(); ++it) {
        if (it->extended)
            continue;
        if (it->usage >> 16 == page)
            break;
        it->usage = HidUsage(page, it->usage);
    }
}

} // namespace

// The limits quoted in these texts are typed out, so a change to the constants above has to be
// repeated here. The final return serves values outside the enumerators.
std::string_view DescribeDescriptorError(DescriptorError error)
{
    switch (error) {
    case DescriptorError::None:
        return "no error";
    case DescriptorError::Empty:
        return "the descriptor is empty";
    case DescriptorError::Truncated:
        return "an item runs past the end of the descriptor";
    case DescriptorError::LongItem:
        return "long items are not supported";
    case DescriptorError::ReportSizeTooLarge:
        return "Report Size over 256 bits";
    case DescriptorError::ReportCountTooLarge:
        return "Report Count over 12288";
    case DescriptorError::ReportIdZero:
        return "Report ID 0 or over 255";
    case DescriptorError::ReportTooLong:
        return "a report longer than 16383 bytes";
    case DescriptorError::PushTooDeep:
        return "Push nested too deep";
    case DescriptorError::PopWithoutPush:
        return "Pop without Push";
    case DescriptorError::CollectionsTooDeep:
        return "collections nested too deep";
    case DescriptorError::EndWithoutCollection:
        return "End Collection without Collection";
    case DescriptorError::UnclosedCollection:
        return "a collection is not closed";
    case DescriptorError::TooManyUsages:
        return "too many usages";
    }
    return "unknown error";
}

std::uint16_t ReportDescriptor::LongestReportBytes(ReportKind kind) const
{
    const auto k = static_cast<std::size_t>(kind);
    // Tells a kind that is absent, which gives 0, from one whose items hold no bits, which still
    // gives 1 for the id byte.
    if (!kindSeen[k])
        return 0;
    const std::uint32_t longest = *std::max_element(reportBits[k].begin(), reportBits[k].end());
    // Rounds up to whole bytes before adding the id byte: 17 bits give 3 + 1 = 4.
    return static_cast<std::uint16_t>((longest + 7) / 8 + 1);
}

DescriptorParse ParseHidReportDescriptor(std::span<const std::uint8_t> d, ReportDescriptor& out)
{
    out = ReportDescriptor {};
    if (d.empty())
        return { DescriptorError::Empty, 0 };

    GlobalState global;
    std::vector<GlobalState> stack;
    LocalState local;
    // Serves as the stack of enclosing collections; its last entry becomes the parent of a new
    // collection and the owner of a new field.
    std::vector<std::int32_t> open; // collection indices, innermost last
    std::size_t storedUsages = 0;

    std::size_t pos = 0;
    while (pos < d.size()) {
        // Remembers where the prefix stood, since pos has moved past the item by the time most
        // errors are found.
        const std::size_t at = pos;
        const std::uint8_t prefix = d[pos++];
        // Has to be tested before the prefix is split, because the low bits of 0xFE would
        // otherwise pass for a short item with two data bytes.
        if (prefix == 0xFE)
            return { DescriptorError::LongItem, at };
        // The two size bits count 0, 1 or 2 bytes, but the code 3 stands for 4.
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        // pos never exceeds d.size() here, so the subtraction cannot wrap, as adding to pos and
        // comparing might.
        if (d.size() - pos < size)
            return { DescriptorError::Truncated, at };
        // Data bytes are little-endian: 34 12 gives 0x1234.
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= static_cast<std::uint32_t>(d[pos + i]) << (8 * i);
        pos += size;

        // Prefix 0x95, for example, splits into one data byte, type 1 (Global) and tag 9 (Report
        // Count).
        const auto type = static_cast<std::uint8_t>((prefix >> 2) & 3);
        const auto tag = static_cast<std::uint8_t>(prefix >> 4);
        const auto fail = [at](DescriptorError e) { return DescriptorParse { e, at }; };

        if (type == Global) {
            switch (tag) {
            case UsagePage:
                global.usagePage = value & 0xFFFF;
                break;
            case LogicalMinimum:
                global.logicalMin = SignedData(value, size);
                break;
            case LogicalMaximum:
                // Signed only when the minimum is negative: the kernel's rule,
                // which keeps "0..255" in one byte meaning 255.
                global.logicalMax = global.logicalMin < 0 ? SignedData(value, size) : value;
                break;
            case PhysicalMinimum:
                global.physicalMin = SignedData(value, size);
                break;
            case PhysicalMaximum:
                global.physicalMax = global.physicalMin < 0 ? SignedData(value, size) : value;
                break;
            // Both ways of sending -2 agree: 0x0E gives 14 - 16, and 0xFE has high bits set, so it
            // is read as a signed byte.
            case UnitExponent:
                // Meant as a 4-bit two's-complement nibble; many devices send a
                // whole signed byte instead, which is read as such.
                global.unitExponent = (value & ~0xFu) == 0 ? static_cast<std::int32_t>(value) - (value & 8 ? 16 : 0)
                                                           : static_cast<std::int32_t>(SignedData(value, size));
                break;
            case Unit:
                global.unit = value;
                break;
            case ReportSize:
                if (value > kMaxReportSizeBits)
                    return fail(DescriptorError::ReportSizeTooLarge);
                global.reportSize = value;
                break;
            case ReportCount:
                if (value > kMaxUsagesPerItem)
                    return fail(DescriptorError::ReportCountTooLarge);
                global.reportCount = value;
                break;
            case ReportId:
                // The upper bound also keeps the id a valid index into the 256 entries of
                // reportBits; 0 is left to mean an unnumbered report.
                if (value == 0 || value > 255)
                    return fail(DescriptorError::ReportIdZero);
                global.reportId = value;
                out.numbered = true;
                break;
            case Push:
                if (stack.size() == kGlobalStackDepth)
                    return fail(DescriptorError::PushTooDeep);
                stack.push_back(global);
                break;
            case Pop:
                if (stack.empty())
                    return fail(DescriptorError::PopWithoutPush);
                // Everything set since the matching Push is undone, the report id included, but
                // out.numbered stays set.
                global = stack.back();
                stack.pop_back();
                break;
            default:
                break; // reserved tags carry nothing
            }
            continue;
        }

        if (type == Local) {
            // Usages past the per-item limit are dropped without an error.
            if (tag == Usage) {
                if (local.usages.size() < kMaxUsagesPerItem)
                    local.usages.push_back({ size == 4 ? value : HidUsage(global.usagePage, value), size == 4 });
            } else if (tag == UsageMinimum) {
                // The minimum only sets up the range; usages are added when the maximum arrives.
                local.minimumExtended = size == 4;
                local.usageMinimum = size == 4 ? value : HidUsage(global.usagePage, value);
            } else if (tag == UsageMaximum) {
                // A 4-byte item at either end fixes the page for the whole range, the maximum's
                // page winning over the minimum's. With page 9 in effect, a short 1 to 5 adds
                // 0x90001 to 0x90005.
                const bool extended = size == 4 || local.minimumExtended;
                const std::uint32_t page
                    = size == 4 ? value >> 16 : (local.minimumExtended ? local.usageMinimum >> 16 : global.usagePage);
                // Only the ids are compared, so a minimum above the maximum adds nothing.
                const std::uint32_t first = local.usageMinimum & 0xFFFF;
                const std::uint32_t last = value & 0xFFFF;
                // A range past the per-item limit is cut there, as the kernel does.
                for (std::uint32_t id = first; id <= last && local.usages.size() < kMaxUsagesPerItem; ++id)
                    local.usages.push_back({ HidUsage(page, id), extended });
            }
            continue; // designators, strings and delimiters carry nothing used here
        }

        if (type != Main)
            continue; // reserved item type

        // Done ahead of the switch because a collection takes its usage from this list too.
        ApplyLateUsagePage(local.usages, global.usagePage);
        switch (tag) {
        case Collection: {
            if (open.size() == kMaxCollectionDepth)
                return fail(DescriptorError::CollectionsTooDeep);
            HidCollection c;
            c.usage = local.usages.empty() ? 0 : local.usages.front().usage;
            c.type = static_cast<std::uint8_t>(value & 0xFF);
            c.parent = open.empty() ? -1 : open.back();
            out.collections.push_back(c);
            // An index stays valid when the vector grows, which a pointer would not.
            open.push_back(static_cast<std::int32_t>(out.collections.size() - 1));
            break;
        }
        case EndCollection:
            if (open.empty())
                return fail(DescriptorError::EndWithoutCollection);
            open.pop_back();
            break;
        case Input:
        case Output:
        case Feature: {
            const auto kind = tag == Input ? ReportKind::Input
                : tag == Output            ? ReportKind::Output
                                           : ReportKind::Feature;
            const auto k = static_cast<std::size_t>(kind);
            // A reference to the running length of this report: the item starts where the last one
            // of the same kind and id ended, even if other reports came between them.
            auto& bits = out.reportBits[k][global.reportId];
            HidField f;
            f.kind = kind;
            f.location.reportId = static_cast<std::uint8_t>(global.reportId);
            // The id byte counts towards the position but not towards bits, so the first field of
            // report 1 sits at bit 8 and that of an unnumbered report at bit 0.
            f.location.bitOffset = bits + (global.reportId != 0 ? 8 : 0);
            f.location.size = static_cast<std::uint16_t>(global.reportSize);
            f.location.logicalMin = global.logicalMin;
            f.location.logicalMax = global.logicalMax;
            f.count = global.reportCount;
            f.flags = value;
            f.physicalMin = global.physicalMin;
            f.physicalMax = global.physicalMax;
            f.unit = global.unit;
            f.unitExponent = global.unitExponent;
            f.collection = open.empty() ? -1 : open.back();

            // Both factors are bounded above, so neither the product nor the sum overflows.
            const std::uint64_t total = bits + std::uint64_t { global.reportSize } * global.reportCount;
            // Checked in 64 bits before the running length is updated, so an overlong item leaves
            // the stored length as it was.
            if ((total + 7) / 8 > kMaxReportBytes)
                return fail(DescriptorError::ReportTooLong);
            bits = static_cast<std::uint32_t>(total);
            out.kindSeen[k] = true;

            // A variable item needs one usage per value at most; an array needs its whole list.
            std::size_t keep = local.usages.size();
            // Three usages for a count of two keep the first two; with one usage for two values,
            // UsageAt repeats it.
            if (f.IsVariable())
                keep = std::min<std::size_t>(keep, f.count);
            // Added up before the copy, so a list that breaks the total is refused before memory
            // is reserved for it.
            storedUsages += keep;
            if (storedUsages > kMaxStoredUsages)
                return fail(DescriptorError::TooManyUsages);
            f.usages.reserve(keep);
            for (std::size_t i = 0; i < keep; ++i)
                f.usages.push_back(local.usages[i].usage);
            out.fields.push_back(std::move(f));
            break;
        }
        default:
            break; // reserved main tags
        }
        // Main items that succeed all get here, reserved tags included, so usages never carry over
        // to a later one. Global and Local items have left through continue by then.
        local.Reset();
    }
    // No single item is at fault here, so the offset is the end of the descriptor.
    if (!open.empty())
        return { DescriptorError::UnclosedCollection, d.size() };
    return {};
}

} // namespace tavik
