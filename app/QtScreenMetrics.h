#pragma once
// The primary screen's size for the pen-to-cursor emulation. The reader thread
// reads it at every pen event, so the GUI thread caches it in atomics and
// refreshes them when the screen changes.

#include "link/platform/ScreenMetrics.h"

#include <QObject>

#include <atomic>

namespace tavik {

class QtScreenMetrics final : public QObject, public ScreenMetrics {
public:
    QtScreenMetrics();

    int Width() const override { return width_; }
    int Height() const override { return height_; }

private:
    void Refresh();

    std::atomic<int> width_ { 0 };
    std::atomic<int> height_ { 0 };
};

} // namespace tavik
