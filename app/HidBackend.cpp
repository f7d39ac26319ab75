#include "HidBackend.h"

#include "NoTabletPlatform.h"

namespace tavik {

HidBackendChoice MakeHidBackend(bool simulate)
{
    HidBackendChoice choice;
    choice.platform = std::make_shared<NoTabletPlatform>();
    choice.simulated = simulate;
    choice.note = simulate ? "tavik: the simulated tablet is not built into this version; running without a tablet"
                           : "tavik: no tablet backend is built into this version; running without a tablet";
    return choice;
}

}  // namespace tavik
