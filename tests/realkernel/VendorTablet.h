#pragma once
// The tester's own tablet as the emulator plays it: a mouse and a consumer-control
// interface beside the vendor interface (2), whose descriptor, identity strings
// and reports come from a recording of a good unit. The unit streams once it got
// the start command, on an interrupt OUT endpoint as the tablet has one.

#include "tests/realkernel/VmTestSupport.h"

namespace tavik::vmtest {

inline std::vector<std::string> VendorTabletArgs(const std::string& recording = Data("qc/good.hid"))
{
    return { "--descriptor", "0=" + Data("report-descriptors/046D_C52F_0002_0001.txt"), "--descriptor",
        "1=" + Data("report-descriptors/046D_C52F_0001_000C.txt"), "--recording", recording, "--start", "2=02b004",
        "--out-endpoint", "2" };
}

} // namespace tavik::vmtest
