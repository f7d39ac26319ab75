#include "ReportDescriptorParser.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace tavik {

namespace {

// The same limits the kernel's HID parser applies, so a descriptor the kernel
// accepted is never refused here.
constexpr std::uint32_t kMaxReportSizeBits = 256;
constexpr std::uint32_t kMaxReportCount = 12288; // usages per main item
constexpr std::size_t kMaxReportBytes = 16384 - 1;
constexpr std::size_t kGlobalStackDepth = 4;
constexpr int kMaxCollectionDepth = 64;

enum ItemType : std::uint8_t { Main = 0, Global = 1, Local = 2 };
enum MainTag : std::uint8_t { Input = 0x8, Output = 0x9, Collection = 0xA, Feature = 0xB, EndCollection = 0xC };
enum GlobalTag : std::uint8_t { ReportSize = 0x7, ReportId = 0x8, ReportCount = 0x9, Push = 0xA, Pop = 0xB };

struct GlobalState {
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

// Bits declared so far per report kind and report id.
using BitTally = std::array<std::array<std::uint64_t, 256>, 3>;

} // namespace

std::optional<ReportDescriptorSummary> ParseReportDescriptor(std::span<const std::uint8_t> d)
{
    GlobalState global;
    std::vector<GlobalState> stack;
    int depth = 0;
    bool numbered = false;
    auto tally = std::make_unique<BitTally>();
    std::array<bool, 3> kindSeen {};

    std::size_t pos = 0;
    while (pos < d.size()) {
        const std::uint8_t prefix = d[pos++];
        if (prefix == 0xFE) { // long item: size byte, tag byte, data; carries nothing counted here
            if (d.size() - pos < 2)
                return std::nullopt;
            const std::size_t size = d[pos];
            pos += 2;
            if (d.size() - pos < size)
                return std::nullopt;
            pos += size;
            continue;
        }
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (d.size() - pos < size)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= static_cast<std::uint32_t>(d[pos + i]) << (8 * i);
        pos += size;

        const auto type = static_cast<std::uint8_t>((prefix >> 2) & 3);
        const auto tag = static_cast<std::uint8_t>(prefix >> 4);
        if (type == Global) {
            switch (tag) {
            case ReportSize:
                if (value > kMaxReportSizeBits)
                    return std::nullopt;
                global.reportSize = value;
                break;
            case ReportCount:
                if (value > kMaxReportCount)
                    return std::nullopt;
                global.reportCount = value;
                break;
            case ReportId:
                if (value == 0 || value > 255)
                    return std::nullopt;
                global.reportId = value;
                numbered = true;
                break;
            case Push:
                if (stack.size() == kGlobalStackDepth)
                    return std::nullopt;
                stack.push_back(global);
                break;
            case Pop:
                if (stack.empty())
                    return std::nullopt;
                global = stack.back();
                stack.pop_back();
                break;
            default:
                break;
            }
        } else if (type == Main) {
            int kind = -1;
            switch (tag) {
            case Input:
                kind = 0;
                break;
            case Output:
                kind = 1;
                break;
            case Feature:
                kind = 2;
                break;
            case Collection:
                if (++depth > kMaxCollectionDepth)
                    return std::nullopt;
                break;
            case EndCollection:
                if (--depth < 0)
                    return std::nullopt;
                break;
            default:
                break;
            }
            if (kind >= 0) {
                auto& bits = (*tally)[static_cast<std::size_t>(kind)][global.reportId];
                // Both factors are bounded above, so the product cannot overflow.
                bits += static_cast<std::uint64_t>(global.reportSize) * global.reportCount;
                if ((bits + 7) / 8 > kMaxReportBytes)
                    return std::nullopt;
                kindSeen[static_cast<std::size_t>(kind)] = true;
            }
        }
    }
    if (depth != 0)
        return std::nullopt;

    std::array<std::uint16_t, 3> lengths {};
    for (std::size_t kind = 0; kind < 3; ++kind) {
        if (!kindSeen[kind])
            continue;
        std::uint64_t longest = 0;
        for (std::uint64_t bits : (*tally)[kind])
            longest = std::max(longest, bits);
        lengths[kind] = static_cast<std::uint16_t>((longest + 7) / 8 + 1);
    }
    ReportDescriptorSummary summary;
    summary.caps = { lengths[0], lengths[1], lengths[2] };
    summary.numberedReports = numbered;
    return summary;
}

} // namespace tavik
