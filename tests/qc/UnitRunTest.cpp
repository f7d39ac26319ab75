// A unit's life: how each ending becomes its one record, every item judged before it ends,
// its time limit, and when it may be learned from.
#include "qc/UnitRun.h"
#include "tests/qc/QcClip.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavik {
namespace {

QcProfile TwoKeyProfile()
{
    QcProfile p;
    p.name = "T-2";
    p.identity.productId = "0120";
    p.identity.maxX = 1000;
    p.identity.maxY = 1000;
    p.identity.maxPressure = 100;
    p.keys = { 1, 2 };
    p.barrel = { 1 };
    p.thresholds.minIntervals = 1;
    p.unitTimeLimitS = 60;
    return p;
}

UnitIdentity Unit(const char* serial = "SN-7")
{
    UnitIdentity id;
    id.productId = "0120";
    id.serial = serial;
    id.maxX = 1000;
    id.maxY = 1000;
    id.maxPressure = 100;
    return id;
}

// The four corners, one stroke at full pressure, the barrel button if asked.
void WorkThePen(UnitRun& run, bool barrel = true, std::uint16_t peak = 100)
{
    test::QcClip clip;
    clip.t = 105'000;
    clip.Pen(Hover, 10, 10)
        .Pen(Hover, 990, 10)
        .Pen(Hover, 10, 990)
        .Pen(Hover, 990, 990, 0, barrel ? 2 : 0)
        .Pen(PenDown, 500, 500, 40)
        .Pen(PenMove, 510, 500, peak)
        .Pen(PenUp, 520, 500)
        .Pen(Hover, 530, 500)
        .Pen(Leave, 530, 500)
        .FeedTo(run);
}

// Key `mask` pressed at t µs and released 1000 µs later.
void PressKey(UnitRun& run, std::int32_t mask, std::int64_t t)
{
    test::QcClip clip;
    clip.t = t;
    clip.step = 1000;
    clip.Key(mask, 1).Key(mask, 0).FeedTo(run);
}

ItemResult Item(const std::vector<ItemResult>& items, const char* name)
{
    return *std::find_if(items.begin(), items.end(), [&](const ItemResult& i) { return i.item == name; });
}

TEST(UnitRun, EachEndingMakesItsOneRecord)
{
    const struct {
        const char* name;
        bool pressK2; // K1 is always pressed and released; with K2 too the keys item passes
        UnitEnding ending;
        const char* note;
        const char* verdict;
        ItemStatus keys;
        const char* recordedNote;
    } cases[] = {
        { "decided", true, UnitEnding::Decided, "", "pass", ItemStatus::Pass, "" },
        { "finished early", false, UnitEnding::Finished, "", "fail", ItemStatus::NotReached, "" },
        { "timed out", false, UnitEnding::TimedOut, "", "fail", ItemStatus::NotReached,
            "the unit's time limit ended the test" },
        { "failed by hand", true, UnitEnding::FailedByHand, "a scratch", "fail", ItemStatus::Pass, "a scratch" },
        { "unplugged", false, UnitEnding::Unplugged, "", "incomplete", ItemStatus::NotReached,
            "unplugged before every item was decided" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnitRun run(TwoKeyProfile(), "ab12", "2026-12-16T01:00:00.000Z", 0);
        run.SetIdentity(Unit());
        WorkThePen(run);
        PressKey(run, 1, 1000);
        if (c.pressK2)
            PressKey(run, 2, 3000);
        EXPECT_EQ(run.Verdict(), c.pressK2 ? ItemStatus::Pass : ItemStatus::Pending);
        const std::optional<UnitRecord> r = run.Close(c.ending, { "st-3", "ann" }, c.note);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->verdict, c.verdict);
        EXPECT_EQ(r->note, c.recordedNote);
        EXPECT_EQ(r->serial, "SN-7");
        EXPECT_EQ(r->statedSerial, "SN-7");
        EXPECT_EQ(r->station, "st-3");
        EXPECT_EQ(r->operatorName, "ann");
        EXPECT_EQ(r->profile, "T-2");
        EXPECT_EQ(r->profileHash, "ab12");
        EXPECT_EQ(r->startedAt, "2026-12-16T01:00:00.000Z");
        EXPECT_EQ(Item(r->items, "keys").status, c.keys);
        for (const ItemResult& i : r->items) {
            if (i.item != "keys") {
                EXPECT_EQ(i.status, ItemStatus::Pass) << i.item << ": " << i.measured;
            }
        }
        // A unit gets one record: a second ending (a manual fail after the verdict) makes none.
        EXPECT_FALSE(run.Close(UnitEnding::FailedByHand, { "st-3", "ann" }, "late"));
        EXPECT_EQ(run.Record()->verdict, c.verdict);
    }
}

TEST(UnitRun, AFailedItemDoesNotEndTheUnitSoEveryFaultIsNamed)
{
    UnitRun run(TwoKeyProfile(), "", "t", 0);
    run.SetIdentity(Unit());
    // Pressure in hover fails at once; the dead barrel button and K2 are still to be judged.
    test::QcClip clip;
    clip.t = 100'000;
    clip.Pen(Hover, 500, 500, 7).FeedTo(run);
    EXPECT_EQ(run.Verdict(), ItemStatus::Fail);
    EXPECT_FALSE(run.DueEnding(1'000'000)) << "ended at the first failure";
    WorkThePen(run, false);
    PressKey(run, 1, 1000);
    EXPECT_FALSE(run.DueEnding(59'000'000));
    EXPECT_EQ(run.DueEnding(60'000'001), UnitEnding::TimedOut);
    const UnitRecord r = *run.Close(UnitEnding::TimedOut, {});
    std::vector<std::string> failed;
    for (const ItemResult& i : r.items) {
        if (ItemFailed(i.status))
            failed.push_back(i.item + ":" + std::string(ItemStatusName(i.status)));
    }
    EXPECT_EQ(failed, (std::vector<std::string> { "keys:not reached", "barrel:not reached", "pressure-release:fail" }));
    EXPECT_EQ(r.verdict, "fail");
}

TEST(UnitRun, AScannedSerialNamesTheUnitAndMustAgreeWithTheOneItStates)
{
    const struct {
        const char* scanned;
        const char* stated;
        const char* pattern;
        const char* serial;
        ItemStatus identity;
    } cases[] = {
        { "SN-7", "SN-7", "", "SN-7", ItemStatus::Pass },
        { "SN-7", "", "", "SN-7", ItemStatus::Pass }, // a unit that states none is named by the scan
        { "", "SN-7", "", "SN-7", ItemStatus::Pass },
        { "SN-8", "SN-7", "", "SN-8", ItemStatus::Fail }, // the wrong label on the unit
        { "SN-0042", "", "SN-[0-9]{4}", "SN-0042", ItemStatus::Pass },
        { "SN-42", "", "SN-[0-9]{4}", "SN-42", ItemStatus::Fail },
        { "", "", "SN-[0-9]{4}", "", ItemStatus::Fail }, // no serial at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scanned) + " / " + c.stated + " / " + c.pattern);
        QcProfile p = TwoKeyProfile();
        p.serialPattern = c.pattern;
        UnitRun run(p, "", "t", 0);
        run.SetSerial(c.scanned);
        run.SetIdentity(Unit(c.stated));
        EXPECT_EQ(Item(run.Results(), "identity").status, c.identity) << Item(run.Results(), "identity").measured;
        const UnitRecord r = *run.Close(UnitEnding::Finished, {});
        EXPECT_EQ(r.serial, c.serial);
        EXPECT_EQ(r.statedSerial, c.stated);
    }
}

TEST(UnitRun, IdentityFailsWhenTheUnitDoesNotStateWhatTheProfileExpects)
{
    QcProfile p = TwoKeyProfile();
    p.identity.firmware = "1.02";
    UnitRun run(p, "", "t", 0);
    UnitIdentity silent = Unit();
    silent.maxPressure = 0; // the profile expects 100
    run.SetIdentity(silent);
    const ItemResult id = Item(run.Results(), "identity");
    EXPECT_EQ(id.status, ItemStatus::Fail);
    EXPECT_NE(id.measured.find("firmware not stated by the unit"), std::string::npos) << id.measured;
    EXPECT_NE(id.measured.find("max pressure not stated by the unit"), std::string::npos) << id.measured;

    // "any" (an empty field) does not care what the unit states, or whether it does.
    p.identity.firmware.clear();
    p.identity.maxPressure = 0;
    UnitRun lenient(p, "", "t", 0);
    lenient.SetIdentity(silent);
    EXPECT_EQ(Item(lenient.Results(), "identity").status, ItemStatus::Pass);
}

TEST(UnitRun, LearningIsRefusedFromAUnitThatDidNotPassAndAForcedProfileSaysWhy)
{
    UnitRun learning(std::nullopt, "", "t", 0);
    PressKey(learning, 4, 1000);
    EXPECT_FALSE(learning.Judged());
    EXPECT_EQ(learning.Verdict(), ItemStatus::Pending);
    // Without a profile only what a unit shows of itself can be judged: no stroke yet.
    EXPECT_EQ(learning.LearnProblems(), std::vector<std::string> { "no finished stroke" });
    WorkThePen(learning);
    EXPECT_TRUE(learning.LearnProblems().empty());
    const QcProfile learned = learning.Learn("m");
    EXPECT_EQ(learned.keys, std::vector<int> { 3 });
    EXPECT_TRUE(learned.learnedFromVerdict.empty());

    // Against a profile: a unit with a dead barrel button is no golden unit.
    UnitRun judged(TwoKeyProfile(), "", "t", 0);
    judged.SetIdentity(Unit());
    WorkThePen(judged, false);
    PressKey(judged, 1, 1000);
    PressKey(judged, 2, 3000);
    EXPECT_FALSE(judged.LearnProblems().empty()) << "an unfinished unit";
    judged.Close(UnitEnding::Finished, {});
    const std::vector<std::string> problems = judged.LearnProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("barrel not reached", 0), 0u) << problems[0];
    const QcProfile forced = judged.Learn("m");
    EXPECT_EQ(forced.learnedFromVerdict, "fail");
    EXPECT_EQ(forced.leftOut, problems);
    // A closed unit judges no more, but a golden unit's learner sees all of it.
    PressKey(judged, 8, 5000);
    EXPECT_NE(Item(judged.Results(), "barrel").status, ItemStatus::Pass);
    EXPECT_EQ(judged.Learn("m").keys, (std::vector<int> { 1, 2, 4 }));
}

} // namespace
} // namespace tavik
