#pragma once
// The pressure ring's outlines, each drawn once with QPainter into a scratch
// image and kept as the list of pixels it covers with their coverage. Drawing
// a ring then writes those pixels in the ring's colour, and wiping it writes
// them back to transparent: a few thousand pixel writes instead of stroking an
// antialiased ellipse and clearing its bounding square for every event. There
// are at most kSize / 2 radii per pen width and smoothing, so the cache stays
// small (about 1 MB when every radius has been seen). An outline never changes
// once made, so another thread may read one it was handed.

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace tavik {

struct RingPixel {
    std::uint16_t x;
    std::uint16_t y;
    std::uint8_t coverage; // the outline's alpha at this pixel, 1..255
};

class RingStamps {
public:
    explicit RingStamps(int size);

    // The pixels of the circle outline inscribed in `ring` (a square centred in
    // the image), stroked with a pen of `penWidth`, smoothed or not.
    const std::vector<RingPixel>& Outline(const QRect& ring, float penWidth, bool antialias);

    // Writes the outline into a premultiplied ARGB32 image of the stamps' size,
    // in `argb` (opaque) scaled by each pixel's coverage, as QPainter's source-
    // over draws it onto transparent pixels.
    static void Stamp(QImage& image, const std::vector<RingPixel>& outline, QRgb argb);
    // Makes the outline's pixels transparent again.
    static void Wipe(QImage& image, const std::vector<RingPixel>& outline);
    // The outline's pixels as a region, for a window cut to the ring's shape.
    static QRegion Region(const std::vector<RingPixel>& outline);

private:
    int size_;
    std::map<std::tuple<int, int, int, int, float, bool>, std::vector<RingPixel>> outlines_;
};

} // namespace tavik
