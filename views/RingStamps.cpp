/*
 * Turns ring outlines into lists of covered pixels and replays those lists onto images. Outline
 * strokes a ring once in white on a transparent scratch image, so the alpha left in each pixel is
 * its coverage, and keeps the result under the ring's geometry, pen width and smoothing. Stamp and
 * Wipe then write just those pixels, and Region turns the same list into a window shape.
 */
#include "views/RingStamps.h"

#include "views/DrawingModes.h"

#include <QPainter>
#include <QPen>

namespace tavik {

namespace {

// Each colour channel times coverage / 255, rounded as the raster engine does.
QRgb ScaleByCoverage(QRgb argb, std::uint32_t coverage)
{
    // Two channels share one multiplication, 16 bits apart; a product is at most 255 * 255, so
    // neither spills into the other. For channel 200 at coverage 128: 25600 + 100 + 128 = 25828,
    // and the shift by 8 leaves 100.
    std::uint32_t redBlue = (argb & 0xff00ffu) * coverage;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    std::uint32_t alphaGreen = ((argb >> 8) & 0xff00ffu) * coverage;
    // No final shift here: the results already sit in the alpha and green bytes.
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return alphaGreen | redBlue;
}

} // namespace

RingStamps::RingStamps(int size)
    : size_(size)
{
}

const std::vector<RingPixel>& RingStamps::Outline(const QRect& ring, float penWidth, bool antialias)
{
    const auto key = std::make_tuple(ring.x(), ring.y(), ring.width(), ring.height(), penWidth, antialias);
    const auto found = outlines_.find(key);
    if (found != outlines_.end())
        return found->second;

    QImage scratch(size_, size_, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    {
        QPainter painter(&scratch);
        UsePixelCentres(painter);
        painter.setRenderHint(QPainter::Antialiasing, antialias);
        painter.setPen(QPen(Qt::white, penWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring);
    }
    std::vector<RingPixel> pixels;
    for (int y = 0; y < size_; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < size_; ++x) {
            // Untouched pixels are skipped, so wiping leaves them alone. Positions are kept in 16
            // bits, which bounds the usable size_ at 65536.
            if (const int alpha = qAlpha(line[x]); alpha != 0)
                pixels.push_back(
                    { static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), static_cast<std::uint8_t>(alpha) });
        }
    }
    pixels.shrink_to_fit();
    // Map nodes do not move, so references handed out earlier stay valid as more outlines are
    // added.
    return outlines_.emplace(key, std::move(pixels)).first->second;
}

void RingStamps::Stamp(QImage& image, const std::vector<RingPixel>& outline, QRgb argb)
{
    // There is no bounds check in the loop, so the outline must come from stamps of this image's
    // size. bits() detaches shared pixel data once, before any write.
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (const RingPixel& p : outline)
        reinterpret_cast<QRgb*>(bits + p.y * stride)[p.x] = ScaleByCoverage(argb, p.coverage);
}

void RingStamps::Wipe(QImage& image, const std::vector<RingPixel>& outline)
{
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (const RingPixel& p : outline)
        reinterpret_cast<QRgb*>(bits + p.y * stride)[p.x] = 0;
}

} // namespace tavik

namespace tavik {

QRegion RingStamps::Region(const std::vector<RingPixel>& outline)
{
    // The outline is in scan order: one rectangle per run of pixels on a line.
    std::vector<QRect> runs;
    for (const RingPixel& p : outline) {
        if (!runs.empty() && runs.back().y() == p.y && runs.back().right() + 1 == p.x)
            runs.back().setRight(p.x);
        else
            runs.emplace_back(p.x, p.y, 1, 1);
    }
    QRegion region;
    region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

} // namespace tavik
