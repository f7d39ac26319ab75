/*
 * Caches the primary screen's and the whole desktop's rectangles under a mutex. Screen signals
 * rebuild the cache through Refresh, and the getters copy from it without touching Qt's screen
 * objects.
 */
#include "app/QtScreenMetrics.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavik {

QtScreenMetrics::QtScreenMetrics()
{
    Refresh();
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] { Refresh(); });
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] { Refresh(); });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { Refresh(); });
    // Any monitor moving or resizing changes the desktop, and with it where the primary lies.
    for (QScreen* screen : QGuiApplication::screens())
        connect(screen, &QScreen::geometryChanged, this, [this] { Refresh(); });
    // The loop above covers only screens present at construction; one plugged in later needs its
    // own geometry connection.
    connect(qGuiApp, &QGuiApplication::screenAdded, this,
        [this](QScreen* screen) { connect(screen, &QScreen::geometryChanged, this, [this] { Refresh(); }); });
}

int QtScreenMetrics::Width() const
{
    std::lock_guard lock(mutex_);
    return layout_.primary.width;
}

int QtScreenMetrics::Height() const
{
    std::lock_guard lock(mutex_);
    return layout_.primary.height;
}

ScreenLayout QtScreenMetrics::Layout() const
{
    std::lock_guard lock(mutex_);
    // Both rectangles come from one refresh here, whereas separate Width and Height calls can
    // straddle two.
    return layout_;
}

void QtScreenMetrics::Refresh()
{
    // Qt is queried before locking, so readers wait only for the copy. With no primary screen the
    // default layout is stored.
    ScreenLayout layout;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect p = screen->geometry();
        const QRect d = screen->virtualGeometry();
        layout.primary = { p.x(), p.y(), p.width(), p.height() };
        layout.desktop = { d.x(), d.y(), d.width(), d.height() };
    }
    std::lock_guard lock(mutex_);
    layout_ = layout;
}

} // namespace tavik
