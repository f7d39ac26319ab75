#include "HidBackend.h"

#include "NoTabletPlatform.h"

#if __has_include("link/platform/linux/LinuxHidPlatform.h")
#include "link/platform/linux/LinuxHidPlatform.h"
#define TAVIK_LINUX_BACKEND 1
#endif

namespace tavik {

HidBackendChoice MakeHidBackend(bool simulate)
{
    HidBackendChoice choice;
#ifdef TAVIK_LINUX_BACKEND
    if (!simulate) {
        choice.platform = std::make_shared<LinuxHidPlatform>();
        return choice;
    }
#endif
    choice.platform = std::make_shared<NoTabletPlatform>();
    choice.simulated = simulate;
    choice.note = simulate ? "tavik: the simulated tablet is not built into this version; running without a tablet"
                           : "tavik: no tablet backend is built into this version; running without a tablet";
    return choice;
}

}  // namespace tavik
