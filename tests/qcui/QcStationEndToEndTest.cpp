// The QC station's window in the main window, fed by the simulated tablet through
// the real session, reader, decoder, queue and dispatcher; its records read back
// from the database they were written to.
#include "app/CTavikDlg.h"
#include "qcui/MeasurementBars.h"
#include "qcui/QcPanel.h"
#include "tests/qc/PostgresServer.h"

#include "link/platform/sim/SimHidPlatform.h"
#include "link/platform/sim/SimPenTablet.h"
#include "link/session/TabletLink.h"
#include "qc/ProfileFile.h"
#include "qc/ProfileLearner.h"
#include "qc/RecordKeeper.h"
#include "qc/RecordStore.h"
#include "qc/RecordedUnit.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace tavik::test {
namespace {

constexpr int kWaitMs = 20000;

// Answers the panel's questions from the test.
struct ScriptedQcDialogs final : QcPanelDialogs {
    std::optional<QString> ProfileToSave(QWidget*, const QString& suggested) override
    {
        suggestedPath = suggested;
        return saveAnswer;
    }
    std::optional<QString> FailNote(QWidget*) override
    {
        if (whileFailNoteIsOpen)
            whileFailNoteIsOpen();
        return noteAnswer;
    }
    std::optional<QcStationOptions> StationSettings(QWidget*, const QcStationOptions& current) override
    {
        ++settingsAsked;
        if (!settingsAnswer)
            return std::nullopt;
        QcStationOptions out = current;
        out.station = settingsAnswer->station;
        out.operatorName = settingsAnswer->operatorName;
        return out;
    }
    bool LearnDespite(QWidget*, const QStringList& problems) override
    {
        learnProblems = problems;
        return learnAnyway;
    }

    QString suggestedPath;
    std::optional<QString> saveAnswer;
    std::optional<QString> noteAnswer;
    std::function<void()> whileFailNoteIsOpen;
    std::optional<QcStationOptions> settingsAnswer;
    int settingsAsked = 0;
    QStringList learnProblems;
    bool learnAnyway = false;
};

std::vector<UnitRecord> StoredRecords(const std::string& url)
{
    std::string error;
    const auto store = RecordStore::Open(url, error);
    EXPECT_TRUE(store) << error;
    std::vector<UnitRecord> all;
    if (store) {
        EXPECT_TRUE(store->List(all, 0, error)) << error;
    }
    return all;
}

std::vector<std::string> FailedItems(const UnitRecord& r)
{
    std::vector<std::string> failed;
    for (const ItemResult& i : r.items) {
        if (ItemFailed(i.status))
            failed.push_back(i.item);
    }
    return failed;
}

// The banner and every item's figures, for a failure message.
std::string Describe(const QcPanel& panel)
{
    std::string text = panel.VerdictText().toStdString();
    for (const ItemResult& i : panel.Items())
        text += "\n  " + i.item + " " + std::string(ItemStatusName(i.status)) + ": " + i.measured + " / " + i.expected;
    return text;
}

class QcStation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The local queue of records a database could not take lives in the data directory.
        ::setenv("XDG_DATA_HOME", qPrintable(dir.path()), 1);
        profilePath = dir.filePath(QStringLiteral("sim.json"));
    }

    void TearDown() override
    {
        dlg.reset();
        QCoreApplication::sendPostedEvents();
    }

    // The simulated tablet's profile, learned from a recording of a good unit, with the
    // default limits (one pass of the script hovers for only 15 intervals, so fewer are
    // needed) and a short time limit, so that an undecided unit ends within the test.
    void WriteProfile(double timeLimitS = 20)
    {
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
        profile.thresholds.minIntervals = 10;
        profile.unitTimeLimitS = timeLimitS;
        std::ofstream(profilePath.toStdString()) << ProfileToJson(profile);
    }

    // The main window on a silent simulated tablet, with the QC window open; the
    // tablet plays its script once Play is called.
    QcPanel& Open(const SimFaults& faults = {}, const QString& records = {}, bool withProfile = true)
    {
        SimTabletConfig config;
        // The 64 reports a late reader may find waiting span 128 ms at this rate: room for a
        // slow test machine, where a host stall longer than that could only end incomplete.
        config.reportsPerSecond = 500;
        config.loop = false;
        config.faults = faults;
        dlg.reset();
        platform = std::make_shared<SimHidPlatform>(config, false);
        platform->Tablet().SetSilent(true);
        recordsUrl = records.isEmpty() ? dir.filePath(QStringLiteral("qc.sqlite")) : records;
        CTavikDlg::Options options;
        options.link = TabletLink::Create(platform);
        options.executablePath = exeDir.filePath(QStringLiteral("tavik"));
        options.cursorEmulation = false;
        options.qc = { withProfile ? profilePath : QString(), QStringLiteral("st-3"), QStringLiteral("ann"), recordsUrl,
            false };
        options.qcDialogs = dialogs;
        dlg = std::make_unique<CTavikDlg>(options);
        dlg->OnInitDialog();
        QcPanel* panel = dlg->ShowQcPanel();
        panel->Drain();
        return *panel;
    }

    void Play()
    {
        platform->Tablet().SetSilent(false);
        ASSERT_TRUE(platform->Tablet().WaitScriptEnd(std::chrono::milliseconds(kWaitMs)));
    }

    // Waits until the panel has taken every event the script produced: it ends with
    // wheel steps both ways, so once the unit shows those, everything before them is in.
    void Settle(QcPanel& panel)
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                panel.Drain();
                return panel.CurrentUnit() != nullptr && panel.CurrentUnit()->Learn({}).wheel;
            },
            kWaitMs));
    }

    bool WaitSaved(QcPanel& panel, int records)
    {
        return QTest::qWaitFor(
            [&] { return panel.Session().tests == records && panel.RecordsInFlight() == 0; }, kWaitMs);
    }

    // Waits for the unit's final verdict (the banner shows it without a countdown).
    bool WaitVerdict(QcPanel& panel, const char* banner)
    {
        return QTest::qWaitFor(
            [&] {
                panel.Drain();
                return panel.VerdictText() == QString::fromUtf8(banner);
            },
            kWaitMs);
    }

    QTemporaryDir dir;
    QTemporaryDir exeDir;
    QString profilePath;
    QString recordsUrl;
    std::shared_ptr<SimHidPlatform> platform;
    std::shared_ptr<ScriptedQcDialogs> dialogs = std::make_shared<ScriptedQcDialogs>();
    std::unique_ptr<CTavikDlg> dlg;
};

TEST_F(QcStation, GoodUnitPassesAndItsRecordIsSaved)
{
    WriteProfile();
    QcPanel& panel = Open();
    EXPECT_EQ(panel.SerialText(), QStringLiteral("SIM0120-000001"));
    EXPECT_TRUE(panel.VerdictText().startsWith(QStringLiteral("TESTING")));
    Play();
    ASSERT_TRUE(WaitVerdict(panel, "PASS")) << Describe(panel);
    ASSERT_TRUE(WaitSaved(panel, 1));
    EXPECT_TRUE(panel.LastSave() && panel.LastSave()->saved) << panel.SaveStatusText().toStdString();
    EXPECT_TRUE(panel.SaveStatusText().startsWith(QStringLiteral("Record: saved to")))
        << panel.SaveStatusText().toStdString();
    EXPECT_TRUE(panel.SaveStatusText().endsWith(QStringLiteral("(attempt 1)")));
    EXPECT_EQ(panel.Session().passed, 1);
    EXPECT_TRUE(panel.SessionText().contains(QStringLiteral("first-pass yield 100.0 %")))
        << panel.SessionText().toStdString();

    // Large, and green.
    const QLabel* banner = panel.findChild<QLabel*>(QStringLiteral("verdict"));
    const QImage shot = panel.grab().toImage();
    const QColor centre = shot.pixelColor(banner->geometry().left() + 6, banner->geometry().center().y());
    EXPECT_GT(centre.green(), 2 * centre.red());
    EXPECT_GE(banner->height(), 100);
    if (const char* out = std::getenv("TAVIK_QC_SCREENSHOT"))
        shot.save(QString::fromLocal8Bit(out));

    const auto records = StoredRecords(recordsUrl.toStdString());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].verdict, "pass");
    EXPECT_EQ(records[0].serial, "SIM0120-000001");
    EXPECT_EQ(records[0].station, "st-3");
    EXPECT_EQ(records[0].operatorName, "ann");
    EXPECT_EQ(records[0].profile, "sim-tablet");
    EXPECT_EQ(records[0].profileHash.size(), 64u);
    EXPECT_EQ(records[0].items.size(), 11u);
}

// A unit is judged to its end, so the record names every fault of the unit, and nothing else.
TEST_F(QcStation, AFaultyUnitFailsNamingItsFaultAndNothingElse)
{
    WriteProfile(4);
    SimFaults deadKey;
    deadKey.deadKeys = { 3 };
    SimFaults otherProduct;
    otherProduct.productId = 0x1234;
    SimFaults deadBarrel;
    deadBarrel.deadBarrels = { 1 };
    SimFaults cappedPressure;
    cappedPressure.pressureCapPercent = 70;
    SimFaults deadKeyAndWheel;
    deadKeyAndWheel.deadKeys = { 5 };
    deadKeyAndWheel.deadWheelStep = -1;
    const struct {
        const char* name;
        SimFaults faults;
        std::vector<std::string> failed;
        const char* reason;
    } cases[] = {
        { "dead key", deadKey, { "keys" }, "keys (not reached)" },
        { "other product", otherProduct, { "identity" }, "identity" },
        { "dead barrel button", deadBarrel, { "barrel" }, "barrel (not reached)" },
        { "capped pressure", cappedPressure, { "pressure-range" }, "pressure-range (not reached)" },
        { "two faults", deadKeyAndWheel, { "keys", "wheel" }, "keys (not reached)  ·  wheel (not reached)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.filePath(QStringLiteral("qc.sqlite")));
        QcPanel& panel = Open(c.faults);
        Play();
        ASSERT_TRUE(WaitVerdict(panel, "FAIL")) << Describe(panel);
        EXPECT_EQ(panel.ReasonText(), QString::fromUtf8(c.reason));
        if (const char* out = std::getenv("TAVIK_QC_FAIL_SCREENSHOT")) {
            QTest::qWait(50); // the layout settles
            panel.grab().save(QString::fromLocal8Bit(out));
        }
        ASSERT_TRUE(WaitSaved(panel, 1));
        const auto records = StoredRecords(recordsUrl.toStdString());
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].verdict, "fail");
        EXPECT_EQ(FailedItems(records[0]), c.failed) << Describe(panel);
    }
}

// A unit whose third key is dead is never decided by itself: the keys stay open.
TEST_F(QcStation, UndecidedUnitEndsAsTheOperatorOrTheUnplugSays)
{
    WriteProfile();
    const struct {
        const char* name;
        std::function<void(QcPanel&)> end;
        const char* banner;
        const char* verdict;
        const char* note;
        std::vector<std::string> failed;
    } cases[] = {
        { "finish", [](QcPanel& p) { p.FinishUnit(); }, "FAIL", "fail", "", { "keys" } },
        { "fail with a note",
            [this](QcPanel& p) {
                dialogs->noteAnswer = QStringLiteral("scratch on the surface");
                p.FailUnit();
            },
            "FAIL", "fail", "scratch on the surface", { "keys" } },
        // The verdict stays on screen after the unplug.
        { "unplug", [this](QcPanel&) { platform->UnplugTablet(); }, "INCOMPLETE", "incomplete",
            "unplugged before every item was decided", { "keys" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.filePath(QStringLiteral("qc.sqlite")));
        SimFaults faults;
        faults.deadKeys = { 3 };
        QcPanel& panel = Open(faults);
        Play();
        Settle(panel);
        ASSERT_TRUE(panel.VerdictText().startsWith(QStringLiteral("TESTING"))) << panel.VerdictText().toStdString();
        EXPECT_NE(panel.Items()[1].measured.find("missing: K3"), std::string::npos);
        c.end(panel);
        ASSERT_TRUE(WaitVerdict(panel, c.banner)) << panel.VerdictText().toStdString();
        ASSERT_TRUE(WaitSaved(panel, 1));
        const auto records = StoredRecords(recordsUrl.toStdString());
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].verdict, c.verdict);
        EXPECT_EQ(records[0].note, c.note);
        EXPECT_EQ(FailedItems(records[0]), c.failed);
        EXPECT_EQ(records[0].serial, "SIM0120-000001");
    }
}

// "Fail unit…" open while the unit passes: the unit keeps its one record.
TEST_F(QcStation, AManualFailConfirmedAfterTheVerdictIsRefused)
{
    WriteProfile();
    QcPanel& panel = Open();
    dialogs->noteAnswer = QStringLiteral("looked scratched");
    dialogs->whileFailNoteIsOpen = [&] {
        Play();
        ASSERT_TRUE(WaitVerdict(panel, "PASS")) << Describe(panel);
    };
    panel.FailUnit();
    EXPECT_TRUE(panel.MessageText().contains(QStringLiteral("NOT recorded"))) << panel.MessageText().toStdString();
    EXPECT_EQ(panel.VerdictText(), QStringLiteral("PASS"));
    ASSERT_TRUE(WaitSaved(panel, 1));
    EXPECT_EQ(panel.Session().units, 1);
    const auto records = StoredRecords(recordsUrl.toStdString());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].verdict, "pass");
}

// A serial scanned before the plug-in names the next unit; testing it again is one unit, two tests.
// A unit whose label and own serial differ fails its identity.
TEST_F(QcStation, AScannedSerialNamesTheUnitAndARetestIsOneUnit)
{
    WriteProfile();
    SimFaults faults;
    faults.deadKeys = { 3 };
    QcPanel& panel = Open(faults);
    platform->UnplugTablet();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            panel.Drain();
            return !panel.UnitPlugged();
        },
        kWaitMs));
    panel.SubmitSerial(QStringLiteral("SIM0120-000001"));
    EXPECT_EQ(panel.NextSerial(), QStringLiteral("SIM0120-000001"));
    platform->PlugTablet();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            panel.Drain();
            return panel.UnitPlugged();
        },
        kWaitMs));
    EXPECT_EQ(panel.CurrentUnit()->ScannedSerial(), "SIM0120-000001");
    panel.FinishUnit();
    platform->UnplugTablet();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            panel.Drain();
            return !panel.UnitPlugged();
        },
        kWaitMs));
    // The unit comes back from repair with the wrong label: the scan and its own serial differ.
    panel.SubmitSerial(QStringLiteral("SIM0120-000002"));
    platform->PlugTablet();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            panel.Drain();
            return panel.UnitPlugged() && !panel.CurrentUnit()->Closed() && panel.CurrentUnit()->HasIdentity();
        },
        kWaitMs));
    panel.FinishUnit();
    ASSERT_TRUE(WaitSaved(panel, 3)) << Describe(panel);
    const std::vector<ItemResult> items = panel.CurrentUnit()->Results();
    EXPECT_EQ(items[0].status, ItemStatus::Fail);
    EXPECT_NE(items[0].measured.find("the unit states serial \"SIM0120-000001\", scanned \"SIM0120-000002\""),
        std::string::npos)
        << items[0].measured;
    // The unit on the tablet when the window opened was unplugged undecided: the first test of
    // SIM0120-000001, and the one finished after the scan its retest.
    EXPECT_EQ(panel.Session().tests, 3);
    EXPECT_EQ(panel.Session().units, 2);
    const auto records = StoredRecords(recordsUrl.toStdString());
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].serial, "SIM0120-000002");
    EXPECT_EQ(records[0].statedSerial, "SIM0120-000001");
    EXPECT_EQ(records[0].attempt, 1);
    EXPECT_EQ(records[1].serial, "SIM0120-000001");
    EXPECT_EQ(records[1].attempt, 2);
    EXPECT_EQ(records[2].verdict, "incomplete");
}

TEST_F(QcStation, StationSettingsAreLockedWhileAUnitIsUnderTest)
{
    WriteProfile();
    QcPanel& panel = Open();
    dialogs->settingsAnswer = QcStationOptions { {}, QStringLiteral("st-9"), QStringLiteral("bo"), {}, false, false };
    ASSERT_TRUE(panel.VerdictText().startsWith(QStringLiteral("TESTING")));
    panel.EditStationSettings();
    EXPECT_EQ(dialogs->settingsAsked, 0);
    EXPECT_EQ(panel.Station().station, QStringLiteral("st-3"));

    panel.FinishUnit();
    panel.EditStationSettings();
    EXPECT_EQ(dialogs->settingsAsked, 1);
    EXPECT_EQ(panel.Station().station, QStringLiteral("st-9"));
    EXPECT_EQ(panel.Station().operatorName, QStringLiteral("bo"));
    EXPECT_TRUE(panel.StationText().startsWith(QStringLiteral("st-9"))) << panel.StationText().toStdString();

    // A line monitor: the station fills the screen, and F11 brings it back.
    panel.SetFullScreen(true);
    EXPECT_TRUE(panel.windowState() & Qt::WindowFullScreen);
    QTest::keyClick(&panel, Qt::Key_F11);
    EXPECT_FALSE(panel.windowState() & Qt::WindowFullScreen);
}

// The reader is held up again and again (a stalled consumer of every report): the reports
// wait for it, are marked late, and the good unit passes with the stalls on its record.
TEST_F(QcStation, AGoodUnitPassesWhenTheReaderIsLate)
{
    WriteProfile();
    QcPanel& panel = Open();
    auto reports = std::make_shared<std::atomic<int>>(0);
    dlg->Link().RawHook().SetStamped([reports](const std::uint8_t*, std::int32_t, std::int64_t) {
        if (++*reports % 150 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        return 0;
    });
    Play();
    ASSERT_TRUE(WaitVerdict(panel, "PASS")) << Describe(panel);
    ASSERT_TRUE(WaitSaved(panel, 1));
    const auto records = StoredRecords(recordsUrl.toStdString());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_GT(records[0].hostStalls, 0);
    EXPECT_GE(records[0].longestStallUs, 40000);
}

TEST_F(QcStation, ThePlugInAfterAnUnplugStartsTheNextUnit)
{
    WriteProfile();
    SimFaults faults;
    faults.deadKeys = { 3 };
    QcPanel& panel = Open(faults);
    Play();
    Settle(panel);
    platform->UnplugTablet();
    ASSERT_TRUE(WaitVerdict(panel, "INCOMPLETE"));
    platform->PlugTablet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.VerdictText().startsWith(QStringLiteral("TESTING")); }, kWaitMs));
    ASSERT_TRUE(WaitSaved(panel, 1));
    EXPECT_EQ(panel.Session().incomplete, 1);
}

TEST_F(QcStation, ProfileLearnedFromAGoldenUnitJudgesTheNextUnit)
{
    QcPanel& panel = Open({}, {}, false);
    EXPECT_EQ(panel.VerdictText(), QStringLiteral("NO PROFILE"));
    Play();
    Settle(panel);
    const QString learned = dir.filePath(QStringLiteral("golden.json"));
    dialogs->saveAnswer = learned;
    panel.LearnProfile();
    EXPECT_TRUE(dialogs->learnProblems.isEmpty()) << dialogs->learnProblems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogs->suggestedPath.endsWith(QStringLiteral(".json")));

    QcProfile profile;
    std::string error;
    ASSERT_TRUE(LoadProfile(learned.toStdString(), profile, error)) << error;
    EXPECT_EQ(profile.name, "golden");
    EXPECT_EQ(profile.keys, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_TRUE(profile.wheel);
    EXPECT_EQ(profile.barrel, std::vector<int> { 1 });
    EXPECT_EQ(profile.identity.productId, "0120");
    EXPECT_TRUE(profile.identity.serial.empty());
    EXPECT_TRUE(profile.learnedFromVerdict.empty());

    // Nothing was judged, so nothing was recorded; the station had no profile, so it takes
    // the new one, and the next unit is judged by it.
    platform->Tablet().SetSilent(true);
    platform->UnplugTablet();
    platform->PlugTablet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.VerdictText().startsWith(QStringLiteral("TESTING")); }, kWaitMs))
        << panel.VerdictText().toStdString();
    EXPECT_EQ(panel.Session().units, 0);
}

TEST_F(QcStation, LearningFromAFailedUnitAsksFirstAndNeverSwitchesTheProfile)
{
    WriteProfile(3);
    SimFaults faults;
    faults.deadBarrels = { 1 };
    QcPanel& panel = Open(faults);
    Play();
    ASSERT_TRUE(WaitVerdict(panel, "FAIL")) << Describe(panel);
    const QString learned = dir.filePath(QStringLiteral("bad.json"));
    dialogs->saveAnswer = learned;
    dialogs->learnAnyway = false;
    panel.LearnProfile();
    ASSERT_EQ(dialogs->learnProblems.size(), 1);
    EXPECT_TRUE(dialogs->learnProblems[0].startsWith(QStringLiteral("barrel not reached")));
    EXPECT_FALSE(QFile::exists(learned));

    dialogs->learnAnyway = true;
    panel.LearnProfile();
    QcProfile profile;
    std::string error;
    ASSERT_TRUE(LoadProfile(learned.toStdString(), profile, error)) << error;
    EXPECT_EQ(profile.learnedFromVerdict, "fail");
    EXPECT_TRUE(profile.barrel.empty());
    // The station keeps checking against its own profile.
    EXPECT_TRUE(panel.MessageText().contains(QStringLiteral("still checks against sim-tablet")))
        << panel.MessageText().toStdString();
}

TEST_F(QcStation, UnreachableDatabaseKeepsTheRecordLocallyAndSaysSo)
{
    WriteProfile();
    SimFaults faults;
    faults.productId = 0x1234;
    const std::string url = "postgresql:///qc?host=" + dir.filePath(QStringLiteral("no-server")).toStdString();
    QcPanel& panel = Open(faults, QString::fromStdString(url));
    panel.FinishUnit();
    ASSERT_TRUE(WaitSaved(panel, 1));
    ASSERT_TRUE(panel.LastSave());
    EXPECT_FALSE(panel.LastSave()->saved);
    EXPECT_TRUE(panel.LastSave()->kept);
    EXPECT_TRUE(panel.SaveStatusText().contains(QStringLiteral("kept locally, NOT saved")))
        << panel.SaveStatusText().toStdString();
    EXPECT_EQ(RecordKeeper(url, DefaultPendingPath(url)).PendingCount(), 1u);
}

// A measuring profile on a simulated unit worked by the simulated operator: the window asks
// for each step in turn, shows every figure against its limits, and the record keeps them; a
// bowed ruler stroke fails linearity and nothing else.
TEST_F(QcStation, AMeasuredUnitIsGuidedThroughItsStepsAndItsFiguresAreRecorded)
{
    // The sample measuring profile, with four accuracy targets tapped last as on a pen display
    // whose screen is its active area.
    QcProfile measured;
    std::string loadError;
    ASSERT_TRUE(
        LoadProfile(std::string(std::getenv("TAVIK_SOURCE_DIR")) + "/samples/measured.json", measured, loadError))
        << loadError;
    measured.measure.steps.push_back({ StepKind::Targets, 0 });
    measured.measure.targets = measured.measure.targetsWithin = 4;
    measured.measure.screenWidthMm = measured.measure.widthMm;
    measured.measure.screenHeightMm = measured.measure.heightMm;
    std::ofstream(profilePath.toStdString()) << ProfileToJson(measured);
    const struct {
        const char* faults;
        const char* banner;
        std::vector<std::string> failed;
    } cases[] = { { "guided,targets=4", "PASS", {} }, { "guided,targets=4,bow-mm=1", "FAIL", { "linearity" } } };
    for (const auto& c : cases) {
        SimFaults faults;
        std::string error;
        ASSERT_TRUE(ParseSimFaults(c.faults, faults, error)) << error;
        QcPanel& panel = Open(faults);
        const std::size_t before = panel.Recorded().size();
        platform->Tablet().SetSilent(false);
        QStringList steps;
        bool shot = false;
        bool targetsShown = false;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                panel.Drain();
                if (!panel.StepText().isEmpty() && !steps.contains(panel.StepText()))
                    steps << panel.StepText();
                if (panel.StepText().contains(QStringLiteral("Tap the target"))) {
                    // The targets cover the screen the pen is mapped to while they are tapped.
                    for (QWidget* w : QApplication::topLevelWidgets()) {
                        if (w->objectName() == QStringLiteral("accuracyTargets") && w->isVisible()
                            && w->geometry() == QGuiApplication::primaryScreen()->geometry())
                            targetsShown = true;
                    }
                }
                if (!shot && panel.StepText().contains(QStringLiteral("20 g"))) {
                    shot = true;
                    if (const char* out = std::getenv("TAVIK_QC_MEASURE_SCREENSHOT"))
                        panel.grab().save(QString::fromLocal8Bit(out));
                }
                return panel.Recorded().size() > before;
            },
            90000))
            << c.faults << ": " << Describe(panel);
        // The unit is worked for half a minute: on a loaded machine the station may lose sight of
        // its timing (gaps incomplete). The measurements are judged from the reports' own content.
        const UnitRecord& record = panel.Recorded().back();
        std::vector<std::string> failedFigures;
        for (const std::string& name : FailedItems(record)) {
            if (FindMeasurement(record.measurements, name) || name == "activation-force")
                failedFigures.push_back(name);
        }
        EXPECT_EQ(failedFigures, c.failed) << c.faults << ": " << Describe(panel);
        const auto gaps = std::find_if(
            record.items.begin(), record.items.end(), [](const ItemResult& i) { return i.item == "gaps"; });
        if (gaps != record.items.end() && gaps->status == ItemStatus::Pass) {
            EXPECT_EQ(panel.VerdictText(), QString::fromUtf8(c.banner)) << c.faults << ": " << Describe(panel);
        }
        // Every step was asked for, in order, in words an operator follows; each target by its number.
        EXPECT_EQ(steps.size(), 14) << steps.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(steps.value(13).contains(QStringLiteral("Tap the target (4 of 4)")))
            << steps.value(13).toStdString();
        EXPECT_TRUE(targetsShown);
        const Measurement* accuracy = FindMeasurement(panel.Recorded().back().measurements, "accuracy");
        ASSERT_TRUE(accuracy);
        EXPECT_LT(accuracy->value, 0.2);
        EXPECT_TRUE(steps.value(2).contains(QStringLiteral("Draw along the ruler"))) << steps.value(2).toStdString();
        EXPECT_TRUE(steps.value(5).contains(QStringLiteral("50 g weight"))) << steps.value(5).toStdString();
        EXPECT_TRUE(panel.StepText().isEmpty());
        EXPECT_GE(panel.Bars().Measurements().size(), 16u);
        ASSERT_TRUE(WaitSaved(panel, 1));
    }
    const auto records = StoredRecords(recordsUrl.toStdString());
    ASSERT_EQ(records.size(), 2u);
    for (const UnitRecord& r : records) {
        EXPECT_GE(r.measurements.size(), 15u);
        EXPECT_TRUE(FindMeasurement(r.measurements, "jitter-contact")) << r.verdict;
    }
}

// The same good unit into a PostgreSQL server of the test's own.
class QcStationPostgres : public QcStation {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<PostgresServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    static std::unique_ptr<PostgresServer> server_;
};

std::unique_ptr<PostgresServer> QcStationPostgres::server_;

TEST_F(QcStationPostgres, GoodUnitsRecordLandsInPostgres)
{
    ASSERT_TRUE(server_->Error().empty()) << server_->Error();
    ASSERT_TRUE(server_->CreateDatabase("station"));
    const std::string url = server_->Url("station");
    WriteProfile();
    QcPanel& panel = Open({}, QString::fromStdString(url));
    Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.VerdictText() == QStringLiteral("PASS"); }, kWaitMs));
    ASSERT_TRUE(WaitSaved(panel, 1));
    EXPECT_TRUE(panel.LastSave() && panel.LastSave()->saved) << panel.SaveStatusText().toStdString();
    const auto records = StoredRecords(url);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].verdict, "pass");
    EXPECT_EQ(records[0].serial, "SIM0120-000001");
}

// The server is down while a unit is tested: the window keeps the record and sends it,
// without being asked, once the server answers again.
TEST_F(QcStationPostgres, ARecordKeptWhileTheServerIsDownIsSentWhenItIsBack)
{
    ASSERT_TRUE(server_->Error().empty()) << server_->Error();
    ASSERT_TRUE(server_->CreateDatabase("outage"));
    const std::string url = server_->Url("outage");
    WriteProfile();
    ASSERT_TRUE(server_->Stop());
    QcPanel& panel = Open({}, QString::fromStdString(url));
    Play();
    ASSERT_TRUE(WaitVerdict(panel, "PASS")) << Describe(panel);
    ASSERT_TRUE(WaitSaved(panel, 1));
    ASSERT_TRUE(panel.LastSave());
    EXPECT_TRUE(panel.LastSave()->kept) << panel.SaveStatusText().toStdString();
    ASSERT_TRUE(server_->Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.LastSave()->saved; }, 3 * kWaitMs))
        << panel.SaveStatusText().toStdString();
    EXPECT_TRUE(panel.MessageText().contains(QStringLiteral("1 queued records sent")))
        << panel.MessageText().toStdString();
    const auto records = StoredRecords(url);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].verdict, "pass");
    EXPECT_EQ(RecordKeeper(url, DefaultPendingPath(url)).PendingCount(), 0u);
}

} // namespace
} // namespace tavik::test
