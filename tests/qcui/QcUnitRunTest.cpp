// How each way a unit's test ends becomes its record.
#include "qcui/QcUnitRun.h"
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
    p.thresholds.minIntervals = 1;
    return p;
}

// Everything but the keys done: the four corners, one stroke at full pressure.
void WorkThePen(QcUnitRun& run)
{
    test::QcClip clip;
    clip.t = 105'000;
    clip.Pen(Hover, 10, 10)
        .Pen(Hover, 990, 10)
        .Pen(Hover, 10, 990)
        .Pen(Hover, 990, 990)
        .Pen(PenDown, 500, 500, 40)
        .Pen(PenMove, 510, 500, 100)
        .Pen(PenUp, 520, 500)
        .Pen(Hover, 530, 500)
        .Pen(Leave, 530, 500)
        .FeedTo(run);
}

// Key `mask` pressed at t µs and released 1000 µs later.
void PressKey(QcUnitRun& run, std::int32_t mask, std::int64_t t)
{
    test::QcClip clip;
    clip.t = t;
    clip.step = 1000;
    clip.Key(mask, 1).Key(mask, 0).FeedTo(run);
}

TEST(QcUnitRun, EachEndingMakesItsRecord)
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
        { "finished early", false, UnitEnding::Finished, "", "fail", ItemStatus::Fail, "" },
        { "failed by hand", true, UnitEnding::FailedByHand, "a scratch", "fail", ItemStatus::Pass, "a scratch" },
        { "unplugged", false, UnitEnding::Unplugged, "", "incomplete", ItemStatus::Pending,
            "incomplete: unplugged before every item was decided" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QcProfile profile = TwoKeyProfile();
        // Only the identity and the keys are left to judge.
        QcUnitRun run(profile, "2026-12-16T01:00:00.000Z");
        UnitIdentity id;
        id.productId = "0120";
        id.serial = "SN-7";
        run.SetIdentity(id);
        WorkThePen(run);
        PressKey(run, 1, 1000);
        if (c.pressK2) {
            PressKey(run, 2, 3000);
        }
        EXPECT_EQ(run.Verdict(), c.pressK2 ? ItemStatus::Pass : ItemStatus::Pending);
        const UnitRecord r = run.Close(c.ending, { "st-3", "ann" }, c.note);
        EXPECT_TRUE(run.Closed());
        EXPECT_EQ(r.verdict, c.verdict);
        EXPECT_EQ(r.note, c.recordedNote);
        EXPECT_EQ(r.serial, "SN-7");
        EXPECT_EQ(r.station, "st-3");
        EXPECT_EQ(r.operatorName, "ann");
        EXPECT_EQ(r.profile, "T-2");
        EXPECT_EQ(r.startedAt, "2026-12-16T01:00:00.000Z");
        EXPECT_FALSE(r.uid.empty());
        const auto keys
            = std::find_if(r.items.begin(), r.items.end(), [](const ItemResult& i) { return i.item == "keys"; });
        ASSERT_NE(keys, r.items.end());
        EXPECT_EQ(keys->status, c.keys);
        // Nothing but the keys was left undecided.
        for (const ItemResult& i : r.items) {
            if (i.item != "keys") {
                EXPECT_EQ(i.status, ItemStatus::Pass) << i.item << ": " << i.measured;
            }
        }
    }
}

TEST(QcUnitRun, WithoutAProfileItOnlyLearnsAndAClosedUnitJudgesNoMore)
{
    QcUnitRun learning(std::nullopt, "t");
    PressKey(learning, 4, 1000);
    EXPECT_FALSE(learning.Judged());
    EXPECT_EQ(learning.Verdict(), ItemStatus::Pending);
    EXPECT_EQ(learning.Learn("m").keys, std::vector<int> { 3 });

    QcUnitRun judged(TwoKeyProfile(), "t");
    PressKey(judged, 1, 1000);
    judged.Close(UnitEnding::FailedByHand, {}, "cable");
    // Keys pressed after the record was made change neither the items nor the verdict...
    PressKey(judged, 2, 3000);
    EXPECT_EQ(judged.ClosedVerdict(), "fail");
    EXPECT_NE(judged.Results()[1].status, ItemStatus::Pass);
    // ... but a golden unit's learner sees all of it.
    EXPECT_EQ(judged.Learn("m").keys, (std::vector<int> { 1, 2 }));
}

} // namespace
} // namespace tavik
