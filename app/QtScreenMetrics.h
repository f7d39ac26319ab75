#pragma once
// The primary screen's size and place on the desktop for the pen-to-cursor
// emulation. The reader thread reads them at every pen event, so the GUI thread
// caches them and refreshes them when the screens change.

#include "link/platform/ScreenMetrics.h"

#include <QObject>

#include <mutex>

namespace tavik {

class QtScreenMetrics final : public QObject, public ScreenMetrics {
public:
    QtScreenMetrics();

    int Width() const override;
    int Height() const override;
    ScreenLayout Layout() const override;

private:
    void Refresh();

    mutable std::mutex mutex_;
    ScreenLayout layout_; // guarded by mutex_
};

} // namespace tavik
