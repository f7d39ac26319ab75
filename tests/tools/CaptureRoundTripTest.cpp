// A live session on a fake tablet lists every raw report; the list saved to a
// file and decoded offline by tavik-decode gives exactly the events the
// session delivered.
#include "RealTimeOutputFixture.h"

#include "FakeHidPlatform.h"
#include "TabletLink.h"
#include "TabletSession.h"

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <cstdio>
#include <mutex>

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
                  e.kind, e.keyMask, e.virtualKey, e.keyState, e.penState, unsigned{e.penButtons}, e.x, e.y,
                  unsigned{e.pressure}, int{e.penId});
    return line;
}

std::string RunDecode(const std::string& path)
{
    std::string out;
    FILE* pipe = popen((std::string(TAVIK_DECODE_PATH) + " '" + path + "'").c_str(), "r");
    if (pipe == nullptr)
        return out;
    std::array<char, 512> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe))
        out += chunk.data();
    pclose(pipe);
    return out;
}

class CaptureRoundTripTest : public RealTimeOutputFixture {
protected:
    void SetUp() override
    {
        // The window hooks into the link's slot instead of the fixture's.
        platform = std::make_shared<FakeHidPlatform>();
        device = platform->AddInterface("HID\\VID_6C1E&PID_0120&REV_0100&MI_02", "fake/hid#vid_6c1e&pid_0120&mi_02#1");
        link = TabletLink::Create(platform);
        dlg = std::make_unique<CRealTimeOutputDlg>(
            link->RawHook(), std::make_shared<RecordingDialogs>(messages, chooserNames, chosenPath));
    }

    std::shared_ptr<FakeHidPlatform> platform;
    std::shared_ptr<FakeDeviceState> device;
    std::shared_ptr<TabletLink> link;
};

TEST_F(CaptureRoundTripTest, SavedListDecodesToTheLiveEvents)
{
    const std::vector<std::vector<std::uint8_t>> reports = {
        {0x02, 0xA0, 0x10, 0x27, 0x20, 0x4E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // hover
        {0x07, 0x81, 0x20, 0x27, 0x30, 0x4E, 0x2C, 0x01, 0x00, 0x00, 0x00, 0x00},  // id 7, rewritten status
        {0x02, 0xA1, 0x30, 0x27, 0x40, 0x4E, 0x58, 0x02, 0x00, 0x00, 0x01, 0x00},
        {0x02, 0xA3, 0x40, 0x27, 0x50, 0x4E, 0x84, 0x03, 0x00, 0x00, 0x00, 0x00},
        {0x02, 0x00, 0x50, 0x27, 0x60, 0x4E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x02, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // leave
        {0x02, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // repeated: no event
        {0x02, 0xF0, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // key down
        {0x02, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // key up
        {0x02, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00},  // wheel
        {0x02, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00},
    };
    {
        std::lock_guard lock(g_eventsMutex);
        g_events.clear();
    }
    link->RegisterDataListener(&RecordEvent);
    dlg->show();
    TabletSession session(link);
    ASSERT_EQ(session.Start(), 0);
    for (const auto& r : reports)
        device->FeedReport(r);

    QElapsedTimer timer;
    timer.start();
    while (dlg->Model().Count() < static_cast<int>(reports.size()) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(dlg->Model().Count(), static_cast<int>(reports.size()));
    EXPECT_EQ(dlg->Model().Row(1).data, " 07 81 20 27 30 4E 2C 01 00 00 00 00");  // as read, before decoding

    std::vector<std::string> decoded;
    for (const char* name : {"round.txt", "round.csv"}) {
        chosenPath = PathIn(name);
        dlg->OnFormat(std::string(name).ends_with("csv") ? kCaptureCsv : kCaptureText);
        dlg->OnSaveToFile();
        decoded.push_back(RunDecode(chosenPath));
    }
    const auto lines = std::count(decoded[0].begin(), decoded[0].end(), '\n');
    ASSERT_GT(lines, 5);

    // The dispatcher may still be delivering the last events.
    std::string live;
    timer.restart();
    while (timer.elapsed() < 5000) {
        {
            std::lock_guard lock(g_eventsMutex);
            if (static_cast<long>(g_events.size()) >= lines) {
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

}  // namespace
}  // namespace tavik::test
