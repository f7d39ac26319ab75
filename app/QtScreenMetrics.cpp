#include "QtScreenMetrics.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavik {

QtScreenMetrics::QtScreenMetrics()
{
    Refresh();
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] { Refresh(); });
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::geometryChanged, this, [this] { Refresh(); });
}

void QtScreenMetrics::Refresh()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    width_ = screen != nullptr ? screen->geometry().width() : 0;
    height_ = screen != nullptr ? screen->geometry().height() : 0;
}

} // namespace tavik
