#pragma once
// The primary screen and the virtual desktop of every monitor, from the
// system metrics, read anew at every call. Windows only.

#include "link/platform/ScreenMetrics.h"

namespace tavik {

class Win32ScreenMetrics final : public ScreenMetrics {
public:
    int Width() const override;
    int Height() const override;
    ScreenLayout Layout() const override;
};

} // namespace tavik
