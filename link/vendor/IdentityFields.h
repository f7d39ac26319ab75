#pragma once
// Decoding the tablet's identity descriptors into the fixed-width identity record.

#include "link/vendor/TabletIdentity.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavik {

// Descriptor 100 holds the geometry, not text.
struct TabletGeometry {
    std::int32_t maxX = 0;
    std::int32_t maxY = 0;
    std::int32_t maxPressure = 0;
};
TabletGeometry ParseGeometry(std::span<const std::uint8_t, 64> g);

// UTF-16LE text up to the first zero character (or the end) as UTF-8. An
// unpaired surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes);

// Copies `text` into a zero-terminated field of `width` bytes, cutting it at a
// character boundary so that no UTF-8 sequence is split.
void CopyToField(std::string_view text, char* field, std::size_t width);

template <std::size_t N> void CopyToField(std::string_view text, char (&field)[N])
{
    CopyToField(text, field, N);
}

// A USB release number (bcdDevice) as it is written: 0x0102 -> "1.02",
// 0x1234 -> "12.34". Empty for 0, which the backends give when they do not know it.
std::string BcdReleaseText(std::uint16_t bcd);

// The four characters after the later of `lower` and `upper` in `path`
// ("vid_"/"VID_"), keeping their case; empty when neither occurs.
std::string IdTextFromPath(std::string_view path, std::string_view lower, std::string_view upper);

} // namespace tavik
