// The QC station's window in the main window, fed by the simulated tablet through
// the real session, reader, decoder, queue and dispatcher; its records read back
// from the database they were written to.
#include "app/CTavikDlg.h"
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

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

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
    std::optional<QString> ProfileToOpen(QWidget*) override { return std::nullopt; }
    std::optional<QString> FailNote(QWidget*) override { return noteAnswer; }

    QString suggestedPath;
    std::optional<QString> saveAnswer;
    std::optional<QString> noteAnswer;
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
        if (i.status == ItemStatus::Fail)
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

    // The simulated tablet's profile, learned from a recording of a good unit. The
    // rate and gap figures are judged loosely here: a busy test machine's scheduling
    // is not what these tests are about, and one pass of the script hovers for only
    // 15 intervals.
    void WriteProfile()
    {
        RecordedUnit golden;
        std::string error;
        ASSERT_TRUE(LoadRecordedUnit(std::string(TAVIK_TEST_DATA) + "/qc/golden.hid", golden, error)) << error;
        ProfileLearner learner;
        learner.SetIdentity(golden.identity);
        for (const auto& [event, stamp] : golden.events)
            learner.Feed(event, stamp);
        QcProfile profile = learner.Learn("sim-tablet");
        profile.thresholds.gapFactor = 100;
        profile.thresholds.rateFraction = 0.2;
        profile.thresholds.minIntervals = 10;
        std::ofstream(profilePath.toStdString()) << ProfileToJson(profile);
    }

    // The main window on a silent simulated tablet, with the QC window open; the
    // tablet plays its script once Play is called.
    QcPanel& Open(const SimFaults& faults = {}, const QString& records = {}, bool withProfile = true)
    {
        SimTabletConfig config;
        config.reportsPerSecond = 1000;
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
        options.qc
            = { withProfile ? profilePath : QString(), QStringLiteral("st-3"), QStringLiteral("ann"), recordsUrl };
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
            [&] { return panel.Session().units == records && panel.RecordsInFlight() == 0; }, kWaitMs);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.VerdictText() == QStringLiteral("PASS"); }, kWaitMs))
        << Describe(panel);
    ASSERT_TRUE(WaitSaved(panel, 1));
    EXPECT_TRUE(panel.LastSave() && panel.LastSave()->saved) << panel.SaveStatusText().toStdString();
    EXPECT_TRUE(panel.SaveStatusText().startsWith(QStringLiteral("Record: saved to")));
    EXPECT_EQ(panel.Session().passed, 1);
    EXPECT_NE(
        panel.findChild<QLabel*>(QStringLiteral("session"))->text().indexOf(QStringLiteral("pass rate 100.0 %")), -1);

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
    EXPECT_EQ(records[0].items.size(), 11u);
}

TEST_F(QcStation, WrongProductIdFailsAtOnceNamingIdentity)
{
    WriteProfile();
    SimFaults faults;
    faults.productId = 0x1234;
    QcPanel& panel = Open(faults);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.VerdictText() == QStringLiteral("FAIL"); }, kWaitMs));
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("reason"))->text(), QStringLiteral("Failed: identity"));
    ASSERT_TRUE(WaitSaved(panel, 1));
    const auto records = StoredRecords(recordsUrl.toStdString());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].verdict, "fail");
    EXPECT_EQ(FailedItems(records[0]), std::vector<std::string> { "identity" });
}

// Another vendor's pen tablet states no identity strings; its unit is still shown
// and recorded under the serial the system knows it by.
TEST_F(QcStation, AStandardPenTabletIsShownAndRecordedUnderItsSerial)
{
    WriteProfile();
    recordsUrl = dir.filePath(QStringLiteral("qc.sqlite"));
    CTavikDlg::Options options;
    options.link = TabletLink::Create(std::make_shared<SimPenPlatform>());
    options.executablePath = exeDir.filePath(QStringLiteral("tavik"));
    options.cursorEmulation = false;
    options.qc = { profilePath, QStringLiteral("st-3"), QStringLiteral("ann"), recordsUrl };
    options.qcDialogs = dialogs;
    dlg = std::make_unique<CTavikDlg>(options);
    dlg->OnInitDialog();
    QcPanel& panel = *dlg->ShowQcPanel();
    panel.Drain();

    EXPECT_EQ(panel.SerialText(), QString::fromUtf8(kSimPenSerial));
    EXPECT_TRUE(panel.findChild<QLabel*>(QStringLiteral("unit"))->text().endsWith(QStringLiteral("firmware 1.00")))
        << panel.findChild<QLabel*>(QStringLiteral("unit"))->text().toStdString();
    // The profile is the vendor tablet's: this unit fails on its identity at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.VerdictText() == QStringLiteral("FAIL"); }, kWaitMs));
    ASSERT_TRUE(WaitSaved(panel, 1));
    const auto records = StoredRecords(recordsUrl.toStdString());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].serial, kSimPenSerial);
    EXPECT_EQ(records[0].firmware, "1.00");
}

// A unit whose third key is dead is never decided by itself: the keys stay pending.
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
            "FAIL", "fail", "scratch on the surface", {} },
        { "unplug", [this](QcPanel&) { platform->UnplugTablet(); }, "NO UNIT", "incomplete",
            "incomplete: unplugged before every item was decided", {} },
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
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                panel.Drain();
                return panel.VerdictText() == QString::fromUtf8(c.banner);
            },
            kWaitMs))
            << panel.VerdictText().toStdString();
        ASSERT_TRUE(WaitSaved(panel, 1));
        const auto records = StoredRecords(recordsUrl.toStdString());
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].verdict, c.verdict);
        EXPECT_EQ(records[0].note, c.note);
        EXPECT_EQ(FailedItems(records[0]), c.failed);
        EXPECT_EQ(records[0].serial, "SIM0120-000001");
    }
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.VerdictText() == QStringLiteral("NO UNIT"); }, kWaitMs));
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

    // Nothing was judged, so nothing was recorded; the next unit is judged by the new profile.
    // It stays silent: the learned rate figures are strict for a busy test machine.
    platform->Tablet().SetSilent(true);
    platform->UnplugTablet();
    platform->PlugTablet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.VerdictText().startsWith(QStringLiteral("TESTING")); }, kWaitMs))
        << panel.VerdictText().toStdString();
    EXPECT_EQ(panel.Session().units, 0);
}

TEST_F(QcStation, UnreachableDatabaseKeepsTheRecordLocallyAndSaysSo)
{
    WriteProfile();
    SimFaults faults;
    faults.productId = 0x1234;
    const std::string url = "postgresql:///qc?host=" + dir.filePath(QStringLiteral("no-server")).toStdString();
    QcPanel& panel = Open(faults, QString::fromStdString(url));
    ASSERT_TRUE(WaitSaved(panel, 1));
    ASSERT_TRUE(panel.LastSave());
    EXPECT_FALSE(panel.LastSave()->saved);
    EXPECT_TRUE(panel.LastSave()->kept);
    EXPECT_TRUE(panel.SaveStatusText().contains(QStringLiteral("kept locally, NOT saved")))
        << panel.SaveStatusText().toStdString();
    EXPECT_EQ(RecordKeeper(url, DefaultPendingPath(url)).PendingCount(), 1u);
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

} // namespace
} // namespace tavik::test
