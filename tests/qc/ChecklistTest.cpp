/*
 * Tests how tablet units are judged: Checklist compares a session of events with a QcProfile,
 * ProfileLearner makes such a profile from a good unit's session, and the JSON functions write and
 * read it. GoodProfile, GoodIdentity and Session together pass every item, and the fault tests
 * change one thing in them to see one item fail. Check runs the whole sequence of identity,
 * events, drops and Finish; tests that look at items before the end drive the Checklist
 * themselves.
 */
#include "tests/qc/QcClip.h"

#include "qc/Checklist.h"
#include "qc/ProfileFile.h"
#include "qc/ProfileLearner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace tavik {
namespace {

using test::QcClip;

// Fits what Session shows: keys 1 and 2, the wheel, barrel button 1, and 5000 microseconds between
// reports, which is 1000000 / 5000 = 200 per second. The serial stays empty here, and a unit that
// has one still passes.
QcProfile GoodProfile()
{
    QcProfile p;
    p.name = "T-1";
    p.identity = UnitIdentity { "256c", "006d", "Tablet One", "1.02", "", 1000, 1000, 1000 };
    p.keys = { 1, 2 };
    p.wheel = true;
    p.barrel = { 1 };
    p.hoverRate = 200;
    p.contactRate = 200;
    p.medianIntervalUs = 5000;
    // Low, so that short clips can be judged; six hovers in a row span five intervals.
    p.thresholds.minIntervals = 5;
    return p;
}

// The least a profile may say: every identity field, keys, wheel and barrel.
std::string MinimalProfile()
{
    return R"({"identity":{"vendorId":"0x256C","productId":"6D","productName":"any","firmware":"any",
        "maxX":"any","maxY":"any","maxPressure":"any"},"keys":[1],"wheel":false,"barrel":[],
        "thresholds":{"gapFactor":4}})";
}

UnitIdentity GoodIdentity()
{
    UnitIdentity id = GoodProfile().identity;
    id.serial = "SN-0001";
    return id;
}

// What each fault changes in a good unit's session.
struct Faults {
    // The defaults describe a good unit. Designated initialisers must follow the order of these
    // fields, so peak before gapUs compiles and the reverse does not.
    std::uint16_t peak = 990;
    bool key2 = true;
    bool wheelDown = true;
    bool barrel = true;
    bool bottomRight = true;
    std::uint16_t hoverPressure = 0;
    std::int64_t gapUs = 0;
    std::int64_t step = 5000;
    bool moveWithoutDown = false;
};

QcClip Session(const Faults& f = {})
{
    QcClip c;
    c.step = f.step;
    // With ranges of 1000, the corners are hovered 10 units from the edges. The first stroke below
    // peaks at 990, which is 99 % of full pressure.
    c.Hovers(10, 10, 6).Hovers(990, 10, 6).Hovers(10, 990, 6);
    if (f.bottomRight)
        c.Hovers(990, 990, 6);
    // Sent in every session, so the fault changes its pressure and not the number of reports.
    c.Pen(Hover, 500, 500, f.hoverPressure);
    // The wait comes on top of the normal step: 15000 + 5000 = 20000 microseconds, four times the
    // median of 5000.
    if (f.gapUs)
        c.Wait(f.gapUs);
    c.Stroke(500, 500, f.peak).Stroke(400, 400, 500);
    // Placed after both strokes and before the next hovers, so the move belongs to no stroke.
    if (f.moveWithoutDown)
        c.Pen(PenMove, 300, 300, 100);
    // Button mask 2 is what the checklist and the learner take as barrel button 1.
    c.Hovers(500, 500, 6, f.barrel ? 2 : 0).Pen(Leave, 500, 500);
    c.Key(1, 1).Key(-1, 0);
    if (f.key2)
        c.Key(2, 1).Key(-1, 0);
    c.WheelStep(+1);
    if (f.wheelDown)
        c.WheelStep(-1);
    return c;
}

// Incomplete does not count as failed, which the test with lost events relies on. A key that was
// never pressed does count, once Finish has run.
std::vector<std::string> FailedItems(const Checklist& list)
{
    std::vector<std::string> failed;
    for (const ItemResult& r : list.Results()) {
        if (ItemFailed(r.status))
            failed.push_back(r.item);
    }
    return failed;
}

// Finish comes last because it settles what is still open: a missing key is Pending before it and
// NotReached after. The profile is taken by value, so a caller's own copy stays unchanged.
Checklist Check(const QcClip& clip, const UnitIdentity& id = GoodIdentity(), QcProfile profile = GoodProfile(),
    std::uint64_t drops = 0)
{
    Checklist list(std::move(profile));
    list.SetIdentity(id);
    clip.FeedTo(list);
    list.SetDrops(drops);
    list.Finish();
    return list;
}

TEST(Checklist, GoodUnitPassesEveryItem)
{
    const Checklist list = Check(Session());
    for (const ItemResult& r : list.Results())
        EXPECT_EQ(r.status, ItemStatus::Pass) << r.item << ": " << r.measured << " / expected " << r.expected;
    EXPECT_EQ(list.Verdict(), ItemStatus::Pass);
    // Makes sure the loop above saw each named item and not a shorter list.
    EXPECT_EQ(list.Results().size(), Checklist::ItemNames().size());
}

TEST(Checklist, EachFaultFailsItsItemOnly)
{
    struct Case {
        const char* name;
        std::function<Checklist()> run;
        std::vector<std::string> failed;
    };
    UnitIdentity otherPid = GoodIdentity();
    otherPid.productId = "0065";
    UnitIdentity otherFirmware = GoodIdentity();
    otherFirmware.firmware = "1.03";
    // Sessions are built when run is called, and two lambdas refer to the identities above, which
    // must outlive the table. A peak of 940 is 94 % of 1000, and a step of 6000 microseconds gives
    // about 167 reports per second instead of 200.
    const std::vector<Case> cases = {
        { "key never pressed", [] { return Check(Session({ .key2 = false })); }, { "keys" } },
        { "wheel one way only", [] { return Check(Session({ .wheelDown = false })); }, { "wheel" } },
        { "barrel never pressed", [] { return Check(Session({ .barrel = false })); }, { "barrel" } },
        { "corner never reached", [] { return Check(Session({ .bottomRight = false })); }, { "corners" } },
        { "pressure capped at 94 %", [] { return Check(Session({ .peak = 940 })); }, { "pressure-range" } },
        { "pressure while hovering", [] { return Check(Session({ .hoverPressure = 3 })); }, { "pressure-release" } },
        { "gap of 4 medians", [] { return Check(Session({ .gapUs = 15000 })); }, { "gaps" } },
        { "slow report rate", [] { return Check(Session({ .step = 6000 })); }, { "report-rate" } },
        { "move without down", [] { return Check(Session({ .moveWithoutDown = true })); }, { "pen-states" } },
        { "other product id", [&] { return Check(Session(), otherPid); }, { "identity" } },
        { "other firmware", [&] { return Check(Session(), otherFirmware); }, { "identity" } },
    };
    for (const Case& c : cases) {
        const Checklist list = c.run();
        // The whole list is compared, so a fault that also upsets a second item is noticed.
        EXPECT_EQ(FailedItems(list), c.failed) << c.name;
        EXPECT_EQ(list.Verdict(), ItemStatus::Fail) << c.name;
    }
}

TEST(Checklist, ItemsArePendingWhileTheUnitIsWorkedAndNotReachedWhenItEndsUndecided)
{
    Checklist list(GoodProfile());
    EXPECT_EQ(list.Verdict(), ItemStatus::Pending);
    list.SetIdentity(GoodIdentity());
    QcClip c;
    // Key 1 alone is worked, which leaves the keys item open because the profile also asks for key
    // 2.
    c.Hovers(10, 10, 3).Key(1, 1).Key(1, 0);
    c.FeedTo(list);
    const auto live = list.Results();
    // Items have fixed places in Results(): 0 is identity, 1 keys, 8 gaps and 10 drops. An item
    // added before one of these shifts the indexes used in these tests.
    EXPECT_EQ(live[0].status, ItemStatus::Pass); // identity
    EXPECT_EQ(live[1].status, ItemStatus::Pending); // keys: K2 missing
    EXPECT_NE(live[1].measured.find("missing: K2"), std::string::npos) << live[1].measured;
    EXPECT_EQ(list.Verdict(), ItemStatus::Pending);

    list.Finish();
    EXPECT_EQ(list.Verdict(), ItemStatus::Fail);
    EXPECT_EQ(list.Results()[1].status, ItemStatus::NotReached);
    // SetDrops was not called here, and that counts as no drops.
    EXPECT_EQ(list.Results()[10].status, ItemStatus::Pass); // drops: none
}

// What the station lost or could not see is no fault of the unit: it is tested again.
TEST(Checklist, EventsLostByTheStationMakeTheUnitIncompleteNotFailed)
{
    const Checklist list = Check(Session(), GoodIdentity(), GoodProfile(), 3);
    EXPECT_TRUE(FailedItems(list).empty());
    EXPECT_EQ(list.Results().back().status, ItemStatus::Incomplete);
    // One Incomplete item among passes is enough to decide the verdict.
    EXPECT_EQ(list.Verdict(), ItemStatus::Incomplete);
}

// While the keys are worked with the pen in range, the unit sends key reports, some of which
// decode to nothing (a held key's idle report); none of that is a gap.
TEST(Checklist, KeyReportsWhileThePenIsInRangeAreNoGap)
{
    QcClip c;
    c.Hovers(500, 500, 10);
    c.Key(1, 1).Report().Report().Report().Key(-1, 0).Report().Report();
    c.Key(2, 1).Report().Report().Key(-1, 0).WheelStep(+1).Report().WheelStep(-1);
    c.Hovers(500, 500, 10);
    QcProfile p = GoodProfile();
    p.thresholds.minIntervals = 5;
    Checklist list(p);
    c.FeedTo(list);
    const ItemResult gaps = list.Results()[8];
    EXPECT_EQ(gaps.item, "gaps");
    EXPECT_EQ(gaps.status, ItemStatus::Pass) << gaps.measured;
    // A clip of n reports has n - 1 intervals. All of them must be judged, so that the item does
    // not pass merely because the key reports were left out.
    EXPECT_EQ(list.Timing().judgedIntervals, c.arrivals.size() - 1);
}

TEST(Checklist, KeyReleasedWithAWheelStepCountsAsReleased)
{
    QcProfile p = GoodProfile();
    p.keys = { 3 };
    Checklist list(p);
    QcClip c;
    // The mask has one bit per key, so 4, the third bit, is key 3.
    c.Key(4, 1);
    TabletEvent step;
    step.kind = Wheel;
    // The step carries the same -1 that Session passes for a release, and no separate release
    // follows.
    step.keyMask = -1;
    step.penId = 1;
    c.Add(step);
    c.FeedTo(list);
    EXPECT_EQ(list.Results()[1].status, ItemStatus::Pass) << list.Results()[1].measured;
}

TEST(Checklist, ProfileThresholdsOverrideTheDefaults)
{
    QcProfile p = GoodProfile();
    // The peak of 94 % is now above the 90 % asked for, and the gap of 20000 microseconds stays
    // under 5 x 5000 = 25000.
    p.thresholds.pressureFraction = 0.90;
    p.thresholds.gapFactor = 5;
    EXPECT_TRUE(FailedItems(Check(Session({ .peak = 940, .gapUs = 15000 }), GoodIdentity(), p)).empty());
}

TEST(ProfileLearner, LearnsWhatTheGoldenUnitShowedAndItsOwnSessionPasses)
{
    ProfileLearner learner;
    learner.SetIdentity(GoodIdentity());
    Session().FeedTo(learner);
    QcProfile learned = learner.Learn("T-1");
    // The serial belongs to the golden unit alone, so it must not get into a profile used for
    // others.
    EXPECT_EQ(learned.identity.serial, "");
    EXPECT_EQ(learned.identity.productId, "006d");
    EXPECT_EQ(learned.keys, (std::vector<int> { 1, 2 }));
    EXPECT_TRUE(learned.wheel);
    EXPECT_EQ(learned.barrel, (std::vector<int> { 1 }));
    EXPECT_DOUBLE_EQ(learned.hoverRate, 200.0);
    EXPECT_DOUBLE_EQ(learned.contactRate, 200.0);
    EXPECT_DOUBLE_EQ(learned.medianIntervalUs, 5000.0);

    // The session is as short as before, so the interval minimum is lowered here too.
    learned.thresholds.minIntervals = 5;
    EXPECT_TRUE(FailedItems(Check(Session(), GoodIdentity(), learned)).empty());
    // Passing its own session could also mean that the profile asks for too little, so a missing
    // key must still be caught.
    EXPECT_EQ(
        FailedItems(Check(Session({ .key2 = false }), GoodIdentity(), learned)), (std::vector<std::string> { "keys" }));
}

TEST(ProfileLearner, WithoutStatedRangesTheGoldenUnitsOwnRangesJudge)
{
    // A recording states ids and a name only.
    const UnitIdentity recorded { "256c", "006d", "Tablet One", "", "", 0, 0, 0 };
    ProfileLearner learner;
    learner.SetIdentity(recorded);
    Session().FeedTo(learner);
    QcProfile p = learner.Learn("x");
    // 0 stands for a range that was not stated. The highest values seen, 990 each, are then what
    // later units are measured against.
    EXPECT_EQ(p.identity.maxX, 0);
    EXPECT_EQ(p.seenMaxX, 990);
    EXPECT_EQ(p.seenMaxY, 990);
    EXPECT_EQ(p.seenMaxPressure, 990);
    p.thresholds.minIntervals = 5;

    // Only Fail is refused here, which leaves room for another status where there is nothing to
    // compare.
    for (const ItemResult& r : Check(Session(), recorded, p).Results())
        EXPECT_NE(r.status, ItemStatus::Fail) << r.item << ": " << r.measured << " / " << r.expected;
    // 900 of the seen 990 is about 91 %, so the item fails although no maximum was stated.
    EXPECT_EQ(
        FailedItems(Check(Session({ .peak = 900 }), recorded, p)), (std::vector<std::string> { "pressure-range" }));
    // A unit that states everything is compared on what the profile states.
    EXPECT_TRUE(FailedItems(Check(Session(), GoodIdentity(), p)).empty());
    UnitIdentity other = recorded;
    other.productId = "0065";
    EXPECT_EQ(FailedItems(Check(Session(), other, p)), (std::vector<std::string> { "identity" }));
}

TEST(ProfileFile, RoundTripsAndReadsAHandEditedFile)
{
    QcProfile p = GoodProfile();
    QcProfile back;
    std::string error;
    ASSERT_TRUE(ProfileFromJson(ProfileToJson(p), back, error)) << error;
    // The whole profile is compared, but a field that GoodProfile leaves at its default could get
    // lost in the JSON without notice. Give a new field some other value there.
    EXPECT_EQ(back, p);

    // An engineer's edit: upper-case ids with 0x, "any" where the model does not matter, one threshold.
    ASSERT_TRUE(ProfileFromJson(MinimalProfile(), back, error)) << error;
    // Ids come out in lower case, without 0x and padded to four digits, so 6D becomes 006d. The
    // word any becomes an empty string or 0. As back still held the first profile, these checks
    // also show that its old values are replaced.
    EXPECT_EQ(back.identity.vendorId, "256c");
    EXPECT_EQ(back.identity.productId, "006d");
    EXPECT_EQ(back.identity.firmware, "");
    EXPECT_EQ(back.identity.maxPressure, 0);
    EXPECT_EQ(back.keys, (std::vector<int> { 1 }));
    EXPECT_EQ(back.thresholds.gapFactor, 4);
    EXPECT_EQ(back.thresholds.pressureFraction, QcThresholds {}.pressureFraction);
    // The text has no time limit, so the default applies.
    EXPECT_EQ(back.unitTimeLimitS, 60);
}

TEST(ProfileFile, RejectsMalformedOrSilentProfilesNamingTheField)
{
    // An empty value removes the key. Any other value is parsed as JSON, so a string must bring
    // its own quotes.
    auto with = [](const char* key, const char* value) {
        nlohmann::ordered_json j = nlohmann::ordered_json::parse(MinimalProfile());
        if (std::string(value).empty())
            j.erase(key);
        else
            j[key] = nlohmann::ordered_json::parse(value);
        return j.dump();
    };
    // The helper above reaches top-level keys only, so fields inside identity are removed here.
    auto identityWithout = [](const char* field) {
        nlohmann::ordered_json j = nlohmann::ordered_json::parse(MinimalProfile());
        j["identity"].erase(field);
        return j.dump();
    };
    // The message is a fragment that the error must contain, so the wording around it may change.
    // Among the refused values are key 0, barrel button 4, a fraction above 1, a time limit of 0
    // and a pattern with an unclosed bracket.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        { "{\"keys\": [1,", "not valid JSON" },
        { "[1, 2]", "must be a JSON object" },
        // A profile that does not say what it judges passes anything: refused.
        { "{}", "\"identity\" is missing" },
        { with("identity", ""), "\"identity\" is missing" },
        { with("barrel", ""), "\"barrel\" is missing" },
        { identityWithout("firmware"), "\"identity.firmware\" is missing" },
        { identityWithout("maxPressure"), "\"identity.maxPressure\" is missing" },
        { with("keys", R"("1 2")"), "\"keys\"" },
        { with("identity", "5"), "\"identity\" must be an object" },
        { with("keys", "[0]"), "\"keys\"" },
        { with("barrel", "[4]"), "\"barrel\"" },
        { with("thresholds", R"({"pressureFraction": 1.5})"), "out of range" },
        { with("serialPattern", R"("SN[0-9")"), "\"serialPattern\"" },
        { with("unitTimeLimitS", "0"), "\"unitTimeLimitS\"" },
    };
    for (const auto& c : cases) {
        QcProfile p;
        std::string error;
        EXPECT_FALSE(ProfileFromJson(c.text, p, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
    }
}

} // namespace
} // namespace tavik
