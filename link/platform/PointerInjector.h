#pragma once
// Where the pen-to-cursor emulation sends its one input per pen event.

#include "link/platform/ScreenMetrics.h"

#include <cstdint>

namespace tavik {

struct PointerInput {
    enum Flags : std::uint32_t {
        Move = 0x0001,
        LeftDown = 0x0002,
        LeftUp = 0x0004,
        Absolute = 0x8000,
    };
    std::uint32_t flags = 0;
    std::int32_t dx = 0; // 0..65535 on the primary screen when Absolute
    std::int32_t dy = 0;
};

class PointerInjector {
public:
    virtual ~PointerInjector() = default;
    virtual void Inject(const PointerInput& input) = 0;
    // The same, knowing where the primary screen lies on a desktop of several
    // monitors; an injector that addresses the whole desktop maps into it.
    virtual void InjectOnDesktop(const PointerInput& input, const ScreenLayout& layout)
    {
        static_cast<void>(layout);
        Inject(input);
    }
};

} // namespace tavik
