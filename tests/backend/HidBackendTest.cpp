// The backend the start options choose, and what the user is told when it fails.

#include "backend/HidBackend.h"
#include "link/platform/replay/ReplayHidPlatform.h"
#include "link/platform/sim/SimHidPlatform.h"
#include "link/platform/sim/SimPenTablet.h"
#include "tests/backend/Diagnostics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tavik {
namespace {

enum class Kind { None, Sim, SimPen, Replay };

// A cast gives null unless the platform is of that class, so a null pointer and a class not listed
// here both end as Kind::None.
Kind KindOf(const std::shared_ptr<HidPlatform>& platform)
{
    HidPlatform* p = platform.get();
    return dynamic_cast<SimHidPlatform*>(p)   ? Kind::Sim
        : dynamic_cast<SimPenPlatform*>(p)    ? Kind::SimPen
        : dynamic_cast<ReplayHidPlatform*>(p) ? Kind::Replay
                                              : Kind::None;
}

TEST(ChooseHidBackend, TheRequestPicksThePlatformAndAFailureIsOneLine)
{
    const std::filesystem::path dir = testing::TempDir();
    const std::string malformed = (dir / "malformed.hidrecord.txt").string();
    std::ofstream(malformed) << "D: 0\nE: 0.1 3 zz\n";
    const std::string missing = (dir / "no-such-recording.txt").string();

    BackendRequest simulate;
    simulate.simulate = true;
    // Copied from simulate, so both flags are set and simulatePen alone makes the difference
    // between the first two cases.
    BackendRequest pen = simulate;
    pen.simulatePen = true;
    BackendRequest replay;
    replay.replayPath = std::string(TAVIK_TEST_DATA) + "/recordings/usb-pen-056a-0061.hidrecord.txt";
    BackendRequest unreadable;
    unreadable.replayPath = missing;
    BackendRequest broken;
    broken.replayPath = malformed;

    // The request is held by reference, so the named requests above must outlive the table.
    const struct Case {
        const char* what;
        const BackendRequest& request;
        bool ok;
        Kind kind;
        std::string diagnostics; // its start
    } cases[] = {
        { "simulated tablet", simulate, true, Kind::Sim, "" },
        { "simulated pen tablet", pen, true, Kind::SimPen, "" },
        { "replay", replay, true, Kind::Replay, "" },
        { "missing recording", unreadable, false, Kind::None, "tavik: cannot read " + missing + ": " },
        { "malformed recording", broken, false, Kind::None, "tavik: " + malformed + " line 2: " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Diagnostics diagnostics;
        HidBackendChoice choice;
        EXPECT_EQ(ChooseHidBackend(c.request, choice, diagnostics.File()), c.ok);
        const std::string text = diagnostics.Text();
        // Only the start is compared, which leaves the rest of a failure message open. An empty
        // expectation compares substr(0, 0) and matches any text, so it takes the next check to
        // show that a successful choice prints nothing.
        EXPECT_EQ(text.substr(0, c.diagnostics.size()), c.diagnostics) << text;
        EXPECT_EQ(text.empty(), c.diagnostics.empty()) << text;
        if (!c.ok)
            continue;
        EXPECT_EQ(KindOf(choice.platform), c.kind);
        EXPECT_EQ(choice.simulated, c.kind == Kind::Sim || c.kind == Kind::SimPen);
        EXPECT_EQ(choice.injector, nullptr); // only a real tablet drives the pointer
    }
}

} // namespace
} // namespace tavik
