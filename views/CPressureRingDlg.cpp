#include "CPressureRingDlg.h"
#include "ThreadHandOff.h"

#include "CompositorProbe.h"

#include "DrawingModes.h"
#include "ScreenMapping.h"

#include <QPainter>
#include <QPen>
#include <QRegion>

#include <vector>

namespace tavik {

CPressureRingDlg::CPressureRingDlg()
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput
            | Qt::WindowDoesNotAcceptFocus)
    , image_(kSize, kSize, QImage::Format_ARGB32_Premultiplied)
    , surface_(kSize, kSize, QImage::Format_ARGB32_Premultiplied)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false); // an overlay left on screen never keeps the program alive
    setAttribute(Qt::WA_TransparentForMouseEvents);
    image_.fill(Qt::transparent);
    surface_.fill(Qt::transparent);
    setGeometry(0, 0, kSize, kSize);
    setFixedSize(kSize, kSize);
    shaped_ = !CompositingManagerRunning();
}

void CPressureRingDlg::UpdateRing(
    std::uint32_t pressure, std::uint32_t maxPressure, ColorRef colour, float penWidth, int x, int y)
{
    const int w = kSize;
    const int h = kSize;
    if (pressure == 0) {
        std::lock_guard lock(mutex_);
        requestPlacementLocked(false, wantTopLeft_);
        return;
    }
    // p / 0 has no ring size; such a call changes nothing.
    if (maxPressure == 0)
        return;

    std::lock_guard lock(mutex_);
    const float ratio = static_cast<float>(pressure) / static_cast<float>(maxPressure);
    if (!lastPressureTaken_) {
        lastPressureTaken_ = true;
        lastPressure_ = pressure;
    }
    if (!(static_cast<double>(ratio) > 0.05) || pressure == lastPressure_)
        return;

    lastPressure_ = pressure;
    const int rr = TruncateToInt((static_cast<float>(w) - 2.0f * penWidth) * ratio * 0.5f);
    // The overlay is cleared only when a ring is drawn into it (nobody sees it
    // otherwise), and only where its last ring lies.
    const QRect ringRect(w / 2 - rr, h / 2 - rr, 2 * rr, 2 * rr);
    {
        QPainter painter(&image_);
        if (!imageRing_.isEmpty()) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(imageRing_, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        UsePixelCentres(painter);
        // A window mask has no partial pixels: a smoothed edge would show dark fringes.
        if (shaped_.load(std::memory_order_relaxed))
            painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(ColorRefToQColor(colour), penWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ringRect);
    }
    // The pen straddles the outline: half its width (and a pixel for rounding) on each side.
    const int reach = static_cast<int>(penWidth / 2.0f) + 2;
    imageRing_ = ringRect.adjusted(-reach, -reach, reach, reach) & image_.rect();
    std::swap(surface_, image_);
    std::swap(surfaceRing_, imageRing_);

    requestPlacementLocked(true, QPoint(x - w / 2, y - h / 2));
}

void CPressureRingDlg::requestPlacementLocked(bool visible, QPoint topLeft)
{
    wantVisible_ = visible;
    wantTopLeft_ = topLeft;
    if (placementPending_)
        return;
    placementPending_ = true;
    PostCall(this, [this] { applyPlacement(); });
}

void CPressureRingDlg::applyPlacement()
{
    bool visible = false;
    QPoint topLeft;
    {
        std::lock_guard lock(mutex_);
        placementPending_ = false;
        visible = wantVisible_;
        topLeft = wantTopLeft_;
    }
    if (visible)
        showRing(topLeft);
    else
        hide();
}

void CPressureRingDlg::showRing(QPoint topLeft)
{
    // A compositing manager may have started or stopped while the ring was hidden.
    if (!isVisible())
        shaped_ = !CompositingManagerRunning();
    if (shaped_.load(std::memory_order_relaxed))
        setMask(OpaqueRegion(Surface()));
    else if (!mask().isEmpty())
        clearMask();
    move(topLeft);
    show();
    update();
}

QRegion CPressureRingDlg::OpaqueRegion(const QImage& image)
{
    // One rectangle per run of non-transparent pixels on a line.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<QRect> runs;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        int start = -1;
        for (int x = 0; x <= argb.width(); ++x) {
            const bool opaque = x < argb.width() && qAlpha(line[x]) != 0;
            if (opaque && start < 0)
                start = x;
            else if (!opaque && start >= 0) {
                runs.emplace_back(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    QRegion region;
    region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

QImage CPressureRingDlg::Surface() const
{
    std::lock_guard lock(mutex_);
    return surface_.copy();
}

std::uint32_t CPressureRingDlg::LastDrawnPressure() const
{
    std::lock_guard lock(mutex_);
    return lastPressure_;
}

void CPressureRingDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    std::lock_guard lock(mutex_);
    painter.drawImage(0, 0, surface_);
}

} // namespace tavik
