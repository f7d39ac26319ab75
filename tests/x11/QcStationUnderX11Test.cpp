// The QC station on a real X server with a window manager: a keyboard-wedge barcode
// scanner (xdotool typing into the display) names units, and good units of the
// simulated tablet pass while two CPU hogs run and the window is dragged about.
#include "app/CTavikDlg.h"
#include "qcui/QcPanel.h"
#include "tests/support/RunProgram.h"
#include "tests/x11/RealInput.h"
#include "tests/x11/X11Session.h"

#include "link/platform/sim/SimHidPlatform.h"
#include "link/session/TabletLink.h"
#include "qc/ProfileFile.h"
#include "qc/ProfileLearner.h"
#include "qc/RecordStore.h"
#include "qc/RecordedUnit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace tavik::test {
namespace {

constexpr int kWaitMs = 30000;

// Busy loops on every core the machine has, for as long as they live.
class CpuHogs {
public:
    explicit CpuHogs(int count)
    {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                std::uint64_t spin = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    spin = spin * 6364136223846793005ull + 1;
                sink_.store(spin, std::memory_order_relaxed);
            });
    }
    ~CpuHogs()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }

private:
    std::atomic<bool> stop_ { false };
    std::atomic<std::uint64_t> sink_ { 0 };
    std::vector<std::thread> threads_;
};

class X11QcStation : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!X11Available())
            GTEST_SKIP() << "no X server with a window manager";
        ASSERT_TRUE(dir.isValid());
        ::setenv("XDG_DATA_HOME", qPrintable(dir.path()), 1);
        // The simulated tablet's profile, learned from a good unit's recording, with the
        // default limits: the station must not need looser ones on a busy PC.
        RecordedUnit golden;
        std::string error;
        ASSERT_TRUE(LoadRecordedUnit(std::string(TAVIK_TEST_DATA) + "/qc/golden.hid", golden, error)) << error;
        ProfileLearner learner;
        learner.SetIdentity(golden.identity);
        for (const ReportArrival& a : golden.arrivals)
            learner.FeedReport(a);
        for (const auto& [event, stamp] : golden.events)
            learner.Feed(event, stamp);
        QcProfile profile = learner.Learn("sim-tablet");
        profile.thresholds.minIntervals = 10; // one pass of the script hovers for 15
        profilePath = dir.filePath(QStringLiteral("sim.json"));
        std::ofstream(profilePath.toStdString()) << ProfileToJson(profile);
    }

    void TearDown() override
    {
        dlg.reset();
        QCoreApplication::sendPostedEvents();
    }

    QcPanel& Open()
    {
        SimTabletConfig config;
        config.loop = false;
        platform = std::make_shared<SimHidPlatform>(config, false);
        platform->Tablet().SetSilent(true);
        CTavikDlg::Options options;
        options.link = TabletLink::Create(platform);
        options.executablePath = exeDir.filePath(QStringLiteral("tavik"));
        options.cursorEmulation = false;
        options.qc = { profilePath, QStringLiteral("st-3"), QStringLiteral("ann"),
            dir.filePath(QStringLiteral("qc.sqlite")), false, false };
        dlg = std::make_unique<CTavikDlg>(options);
        dlg->OnInitDialog();
        QcPanel* panel = dlg->ShowQcPanel();
        panel->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(panel, kWaitMs));
        // The window manager's frame, with the title bar the drag takes hold of.
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->frameGeometry().top() < panel->geometry().top(); }, kWaitMs));
        return *panel;
    }

    // A keyboard-wedge scanner: the serial typed into whatever has the keyboard, then Enter.
    static void Scan(const std::string& text, bool enter = true)
    {
        ProgramRun run = RunProgram({ "/usr/bin/xdotool", "type", "--delay", "12", text });
        EXPECT_EQ(run.exitCode, 0) << run.err;
        if (enter) {
            run = RunProgram({ "/usr/bin/xdotool", "key", "Return" });
            EXPECT_EQ(run.exitCode, 0) << run.err;
        }
    }

    static bool WaitFor(QcPanel& panel, const std::function<bool()>& done, int ms = kWaitMs)
    {
        return QTest::qWaitFor(
            [&] {
                panel.Drain();
                return done();
            },
            ms);
    }

    QTemporaryDir dir;
    QTemporaryDir exeDir;
    QString profilePath;
    std::shared_ptr<SimHidPlatform> platform;
    std::unique_ptr<CTavikDlg> dlg;
};

TEST_F(X11QcStation, AScannedSerialNamesTheNextUnitAndStrayTypingChangesNothingElse)
{
    QcPanel& panel = Open();
    platform->UnplugTablet();
    ASSERT_TRUE(WaitFor(panel, [&] { return !panel.UnitPlugged(); }));

    Scan("SIM0120-000001");
    ASSERT_TRUE(WaitFor(
        panel, [&] { return panel.NextSerial() == QStringLiteral("SIM0120-000001"); }, 5000))
        << panel.MessageText().toStdString() << " focus: "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none")
        << " field: " << panel.findChild<QLineEdit*>(QStringLiteral("serialInput"))->text().toStdString() << " active: "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none");
    // Typing meant for another window lands in the serial field, never in the station's settings.
    Scan("line3", false);
    QTest::qWait(300);
    EXPECT_EQ(panel.Station().station, QStringLiteral("st-3"));
    EXPECT_EQ(panel.Station().operatorName, QStringLiteral("ann"));
    EXPECT_EQ(panel.NextSerial(), QStringLiteral("SIM0120-000001"));

    platform->PlugTablet();
    ASSERT_TRUE(WaitFor(panel, [&] { return panel.UnitPlugged() && panel.CurrentUnit() != nullptr; }));
    EXPECT_EQ(panel.CurrentUnit()->ScannedSerial(), "SIM0120-000001");
    EXPECT_EQ(panel.SerialText(), QStringLiteral("SIM0120-000001"));
}

// Ten good units, one after another, with both cores busy and the window dragged while
// they are worked: every one passes. What the station's lateness cost is on each record.
TEST_F(X11QcStation, TenGoodUnitsPassUnderLoadWhileTheWindowIsDragged)
{
    QcPanel& panel = Open();
    RealInput input(qEnvironmentVariable("DISPLAY").toStdString());
    ASSERT_TRUE(input.IsOpen());
    CpuHogs hogs(2);
    std::vector<std::string> verdicts;
    for (int unit = 0; unit < 10; ++unit) {
        if (unit > 0) {
            platform->UnplugTablet();
            ASSERT_TRUE(WaitFor(panel, [&] { return !panel.UnitPlugged(); }));
            platform->PlugTablet();
            ASSERT_TRUE(WaitFor(panel, [&] { return panel.UnitPlugged() && !panel.CurrentUnit()->Closed(); }));
        }
        platform->Tablet().SetSilent(false);
        // Drag the window by its title bar, back and forth, while the unit plays.
        const QRect frame = panel.frameGeometry();
        const QPoint grip(frame.center().x(), frame.top() + (panel.geometry().top() - frame.top()) / 2);
        input.MoveTo(grip);
        QTest::qWait(50);
        input.Press(1);
        QTest::qWait(50);
        for (int step = 0; step < 60; ++step) {
            input.MoveTo(grip + QPoint((step % 20 < 10 ? step % 10 : 10 - step % 10) * 12, (step % 7) * 4));
            QTest::qWait(15);
        }
        input.Release(1);
        if (unit == 0) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return panel.frameGeometry().topLeft() != frame.topLeft(); }, 3000))
                << "the window was not dragged: frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                << frame.height() << ", client top " << panel.geometry().top() << ", grip " << grip.x() << ","
                << grip.y();
        }
        ASSERT_TRUE(WaitFor(panel, [&] { return panel.CurrentUnit()->Closed(); }))
            << "unit " << unit << ": " << panel.VerdictText().toStdString();
        verdicts.push_back(panel.CurrentUnit()->Record()->verdict);
        const UnitRecord& r = *panel.CurrentUnit()->Record();
        std::string failed;
        for (const ItemResult& i : r.items) {
            if (i.status != ItemStatus::Pass)
                failed += " " + i.item + " (" + i.measured + ")";
        }
        EXPECT_EQ(r.verdict, "pass") << "unit " << unit << ":" << failed;
        RecordProperty("unit" + std::to_string(unit) + "_host_stalls", r.hostStalls);
        RecordProperty("unit" + std::to_string(unit) + "_longest_stall_us", std::to_string(r.longestStallUs));
        platform->Tablet().SetSilent(true);
    }
    EXPECT_EQ(verdicts, std::vector<std::string>(10, "pass"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.RecordsInFlight() == 0; }, kWaitMs));
    // The simulated tablet states one serial: one unit, tested ten times.
    EXPECT_EQ(panel.Session().tests, 10);
    EXPECT_EQ(panel.Session().passed, 1);
}

} // namespace
} // namespace tavik::test
