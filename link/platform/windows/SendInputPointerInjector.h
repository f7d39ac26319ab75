#pragma once
// Pen-to-cursor emulation on Windows: one SendInput mouse input per pen event,
// absolute positions on the virtual desktop of every monitor. Windows only.

#include "link/platform/PointerInjector.h"

namespace tavik {

class SendInputPointerInjector final : public PointerInjector {
public:
    void Inject(const PointerInput& input) override;
    void InjectOnDesktop(const PointerInput& input, const ScreenLayout& layout) override;
};

} // namespace tavik
