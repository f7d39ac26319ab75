// A live session on the simulated tablet lists every raw report; the list saved
// to a file and decoded offline by tavik-decode gives exactly the events the
// session delivered.
#include "tests/tools/RealTimeOutputFixture.h"

#include "link/platform/sim/SimHidPlatform.h"
#include "link/platform/sim/SimScript.h"
#include "link/session/TabletLink.h"
#include "link/session/TabletSession.h"
#include "tests/support/RunProgram.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>

namespace tavik::test {
namespace {

std::mutex g_eventsMutex;
std::vector<TabletEvent> g_events;

std::int32_t RecordEvent(TabletEvent e)
{
    std::lock_guard lock(g_eventsMutex);
    g_events.push_back(e);
    return 0;
}

// The line tavik-decode prints for an event.
std::string EventJson(const TabletEvent& e)
{
    char line[256];
    std::snprintf(line, sizeof line,
        "{\"kind\":%d,\"keyMask\":%d,\"virtualKey\":%d,\"keyState\":%d,\"penState\":%d,"
        "\"penButtons\":%u,\"x\":%d,\"y\":%d,\"pressure\":%u,\"penId\":%d}\n",
        e.kind, e.keyMask, e.virtualKey, e.keyState, e.penState, unsigned { e.penButtons }, e.x, e.y,
        unsigned { e.pressure }, int { e.penId });
    return line;
}

std::string RunDecode(const std::string& path)
{
    return RunProgram({ TAVIK_DECODE_PATH, path }).out;
}

class CaptureRoundTripTest : public RealTimeOutputFixture {
protected:
    void SetUp() override
    {
        SimTabletConfig config;
        config.inputReportLength = 16; // room for echo requests
        config.reportsPerSecond = 2000;
        config.echoEvery = 64;
        config.loop = false;
        platform = std::make_shared<SimHidPlatform>(config, false);
        link = TabletLink::Create(platform);
        // The window hooks into the link's slot instead of the fixture's.
        dlg = std::make_unique<CRealTimeOutputDlg>(
            link->RawHook(), std::make_shared<RecordingDialogs>(messages, chooserNames, chosenPath));
    }

    std::shared_ptr<SimHidPlatform> platform;
    std::shared_ptr<TabletLink> link;
};

TEST_F(CaptureRoundTripTest, SavedListDecodesToTheLiveEventsOfTheSimulatedTablet)
{
    // The demonstration script, led by a report with id 7 and status 0x81,
    // which the decoder rewrites in its own buffer.
    auto script = BuildTabletScript(SimGeometry {}, 16);
    script.insert(script.begin(), SimPenReport(0x81, 1000, 2000, 300, 16));
    script.front()[0] = 0x07;
    platform->Tablet().SetScript(script);
    {
        std::lock_guard lock(g_eventsMutex);
        g_events.clear();
    }
    link->RegisterDataListener(&RecordEvent);
    dlg->show();
    TabletSession session(link);
    ASSERT_EQ(session.Start(), 0);
    ASSERT_TRUE(platform->Tablet().WaitScriptEnd(std::chrono::seconds(10)));

    const int sent = static_cast<int>(platform->Tablet().ReportsSent());
    QElapsedTimer timer;
    timer.start();
    while (dlg->Model().Count() < sent && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(dlg->Model().Count(), sent);
    ASSERT_LT(sent, 2001); // one list, never emptied on the way
    EXPECT_EQ(dlg->Model().Row(0).data.substr(0, 6), " 07 81"); // as read, before decoding

    std::vector<std::string> decoded;
    for (const char* name : { "round.txt", "round.csv" }) {
        chosenPath = PathIn(name);
        dlg->OnFormat(std::string(name).ends_with("csv") ? kCaptureCsv : kCaptureText);
        dlg->OnSaveToFile();
        // Echo requests decode to their answer, which the live session wrote to the tablet.
        std::string events;
        int echoes = 0;
        std::istringstream lines(RunDecode(chosenPath));
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("{\"echo\""))
                ++echoes;
            else
                events += line + "\n";
        }
        EXPECT_EQ(echoes, platform->Tablet().EchoRequests()) << name;
        decoded.push_back(events);
    }
    EXPECT_GT(platform->Tablet().EchoRequests(), 0);
    EXPECT_EQ(platform->Tablet().EchoFaults(), 0);
    const auto expected = std::count(decoded[0].begin(), decoded[0].end(), '\n');
    ASSERT_GT(expected, 100);

    // The dispatcher may still be delivering the last events.
    std::string live;
    timer.restart();
    while (timer.elapsed() < 5000) {
        {
            std::lock_guard lock(g_eventsMutex);
            if (static_cast<long>(g_events.size()) >= expected) {
                for (const auto& e : g_events)
                    live += EventJson(e);
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    session.Stop();
    EXPECT_EQ(decoded[0], live);
    EXPECT_EQ(decoded[1], live);
}

} // namespace
} // namespace tavik::test
