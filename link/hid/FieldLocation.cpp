/*
 * Gathers a bit field from its bytes, low bits first, then masks off the surplus and extends the
 * sign if asked.
 */
#include "link/hid/FieldLocation.h"

namespace tavik {

std::int64_t ExtractFieldValue(
    std::span<const std::uint8_t> report, std::uint32_t bitOffset, std::uint16_t size, bool isSigned)
{
    const unsigned n = size > 64 ? 64 : size;
    std::uint64_t v = 0;
    std::size_t byte = bitOffset / 8;
    unsigned shift = bitOffset % 8;
    for (unsigned got = 0; got < n; ++byte) {
        const std::uint64_t b = byte < report.size() ? report[byte] : 0;
        v |= (b >> shift) << got;
        // At bit 12 with size 12, byte 1 gives 4 bits and byte 2 the other 8.
        got += 8 - shift;
        shift = 0;
    }
    if (n == 0)
        return 0;
    // Shifting a 64-bit value by 64 is undefined, so a full-width value skips the mask.
    if (n < 64) {
        v &= (std::uint64_t { 1 } << n) - 1;
        if (isSigned && (v >> (n - 1)) & 1)
            v |= ~std::uint64_t { 0 } << n;
    }
    return static_cast<std::int64_t>(v);
}

} // namespace tavik
