/*
 * Holds the screen size and canvas origin as separate atomics, and supplies the arithmetic that
 * turns device values into canvas coordinates. Refresh or Pin writes the values, and Snapshot
 * copies them out for a reader on another thread.
 */
#include "views/ScreenMapping.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <limits>

namespace tavik {

void ScreenMapping::Refresh(const QWidget& canvas)
{
    if (pinned_.load(std::memory_order_relaxed))
        return;
    // With no primary screen the last known size stays, while the origin is still updated.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->geometry().size();
        screenWidth_.store(size.width(), std::memory_order_relaxed);
        screenHeight_.store(size.height(), std::memory_order_relaxed);
    }
    const QPoint origin = canvas.mapToGlobal(QPoint(0, 0));
    originX_.store(origin.x(), std::memory_order_relaxed);
    originY_.store(origin.y(), std::memory_order_relaxed);
}

void ScreenMapping::Pin(QSize screen, QPoint canvasOrigin)
{
    // Nothing here clears the flag, so each later Refresh returns early.
    pinned_.store(true);
    screenWidth_.store(screen.width());
    screenHeight_.store(screen.height());
    originX_.store(canvasOrigin.x());
    originY_.store(canvasOrigin.y());
}

ScreenSnapshot ScreenMapping::Snapshot() const
{
    return { screenWidth_.load(std::memory_order_relaxed), screenHeight_.load(std::memory_order_relaxed),
        originX_.load(std::memory_order_relaxed), originY_.load(std::memory_order_relaxed) };
}

std::int32_t TruncateToInt(float value)
{
    // 2^31 is exactly representable; every float below it and above -2^31 - 1 fits.
    constexpr float limit = 2147483648.0f;
    // The range test comes first because casting an out-of-range float is undefined in C++.
    // Exactly -2^31 passes and converts normally.
    if (!std::isfinite(value) || value >= limit || value < -limit)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::int32_t ScreenToClient(std::int32_t screen, std::int32_t origin)
{
    // Unsigned arithmetic makes the wrap well defined: INT32_MIN with origin 100 gives 2147483548.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(screen) - static_cast<std::uint32_t>(origin));
}

} // namespace tavik
