#include "views/CPressureRingDlg.h"
#include "ui/ThreadHandOff.h"

#include "views/CompositorProbe.h"

#include "views/ScreenMapping.h"

#include <QPainter>
#include <QTimer>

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
    if (imageOutline_ != nullptr)
        RingStamps::Wipe(image_, *imageOutline_);
    // A window mask has no partial pixels: a smoothed edge would show dark fringes.
    const bool antialias = !shaped_.load(std::memory_order_relaxed);
    const std::vector<RingPixel>& outline = stamps_.Outline(ringRect, penWidth, antialias);
    RingStamps::Stamp(image_, outline, ColorRefToQColor(colour).rgba());
    imageOutline_ = &outline;
    std::swap(surface_, image_);
    std::swap(surfaceOutline_, imageOutline_);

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
    // At most one placement per screen frame: a tablet's 8,000 rings a second
    // would otherwise keep the GUI thread moving and repainting the window.
    if (placed_.isValid() && placed_.elapsed() < kFrameMs) {
        QTimer::singleShot(static_cast<int>(kFrameMs - placed_.elapsed()), this, [this] { applyPlacement(); });
        return;
    }
    placed_.start();
    bool visible = false;
    QPoint topLeft;
    const std::vector<RingPixel>* outline = nullptr;
    {
        std::lock_guard lock(mutex_);
        placementPending_ = false;
        visible = wantVisible_;
        topLeft = wantTopLeft_;
        outline = surfaceOutline_;
    }
    if (visible)
        showRing(topLeft, outline);
    else
        hide();
}

void CPressureRingDlg::showRing(QPoint topLeft, const std::vector<RingPixel>* outline)
{
    // A compositing manager may have started or stopped while the ring was hidden.
    if (!isVisible())
        shaped_ = !CompositingManagerRunning();
    if (shaped_.load(std::memory_order_relaxed) && outline != nullptr)
        setMask(RingStamps::Region(*outline));
    else if (!mask().isEmpty())
        clearMask();
    move(topLeft);
    show();
    update();
}

QImage CPressureRingDlg::Surface() const
{
    std::lock_guard lock(mutex_);
    return surface_.copy();
}

bool CPressureRingDlg::PlacementPending() const
{
    std::lock_guard lock(mutex_);
    return placementPending_;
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
