/*
 * Picks the HID platform among the backends whose headers the compiler finds: the Linux one unless
 * simulation is asked for, then the simulated tablet, then a platform without a tablet.
 */
#include "HidBackend.h"

#include "NoTabletPlatform.h"

#if __has_include("link/platform/linux/LinuxHidPlatform.h")
#include "link/platform/linux/LinuxHidPlatform.h"
#include "link/platform/linux/PointerInjectorFactory.h"
#define TAVIK_LINUX_BACKEND 1
#endif
#if __has_include("link/platform/sim/SimHidPlatform.h")
#include "link/platform/sim/SimHidPlatform.h"
#include "link/platform/sim/SimScript.h"

#include <chrono>
#define TAVIK_SIM_BACKEND 1
#endif

namespace tavik {

HidBackendChoice MakeHidBackend(bool simulate)
{
    HidBackendChoice choice;
#ifdef TAVIK_LINUX_BACKEND
    // A simulate request skips this block and falls through to the ones below. Only this path sets
    // an injector.
    if (!simulate) {
        choice.platform = std::make_shared<LinuxHidPlatform>();
        choice.injector = CreatePointerInjector();
        return choice;
    }
#endif
#ifdef TAVIK_SIM_BACKEND
    auto sim = std::make_shared<SimHidPlatform>();
    // The simulated keypad plays its keys and wheel so the keypad tool has something to show.
    sim->Keypad().SetDemo(BuildKeypadScript(sim->Keypad().Config().inputReportLength), std::chrono::milliseconds(250));
    choice.platform = sim;
    choice.simulated = true;
    // With simulation requested the note stays empty, because the user got what was asked for.
    if (!simulate)
        choice.note = "tavik: no tablet backend is built into this version; running on the simulated tablet";
    return choice;
#else
    // Without the simulation headers even a simulate request ends here, still with a non-null
    // platform.
    choice.platform = std::make_shared<NoTabletPlatform>();
    choice.note = "tavik: no tablet backend is built into this version; running without a tablet";
    return choice;
#endif
}

}  // namespace tavik
