// The schools replayed frame by frame from small fixture tracks: the live
// records after each frame against values worked out by hand. The updates
// need no display.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fish_test_support.h"
#include "render/fish_school.h"
#include "show_tracks_text.h"

namespace {

using FishReplayTest = testing::Test;

// A fish of a table moved by (dx, dy, dz), having last read fish.x `swim`.
FishState Moved(const FishState& table, double dx, double dy, double dz, double swim) {
    FishState fish = table;
    fish.x += dx;
    fish.y += dy;
    fish.z += dz;
    fish.lastSwim = swim;
    return fish;
}

void ExpectSchool(const FishSchool& school, const std::vector<FishState>& expected,
                  const std::string& when) {
    ASSERT_EQ(LiveFish(school).size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ExpectFish(LiveFish(school)[i], expected[i], when + ", fish " + std::to_string(i + 1));
    }
}

std::vector<FishState> Table(const FishSchool& school) {
    return {school.templateFish.begin(), school.templateFish.end()};
}

TEST(FishSchoolTables, SchoolsHoldTheirFishScaleModeAndKinds) {
    struct Row {
        int number;
        float scale;
        FishSchoolMode mode;
        std::vector<double> kinds;
    };
    const std::vector<Row> rows = {
        {1, 0.5f, SCHOOL_RESPAWNING, std::vector<double>(9, 121)},
        {2, 0.7f, SCHOOL_RESPAWNING, std::vector<double>(6, 118)},
        {3, 0.7f, SCHOOL_RESPAWNING, {118, 118, 114, 117, 117, 117}},
        {4, 0.7f, SCHOOL_RESPAWNING, {114, 114, 117, 117, 117}},
        {5, 0.5f, SCHOOL_RESPAWNING, std::vector<double>(9, 116)},
        {6, 0.5f, SCHOOL_RESPAWNING, std::vector<double>(9, 115)},
        {7, 0.7f, SCHOOL_FREE_RUNNING, {115, 117, 117}},
        {8, 0.7f, SCHOOL_RESPAWNING, {114, 114, 117, 114, 116, 114, 115, 114, 114, 118, 114, 114}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("school " + std::to_string(row.number));
        const FishSchool& school = fishSchools[row.number - 1];
        EXPECT_EQ(school.scale, row.scale);
        EXPECT_EQ(school.mode, row.mode);
        ASSERT_EQ(school.templateFish.size(), row.kinds.size());
        // The show's schools are untouched until the director draws them.
        EXPECT_EQ(school.startRow, 0.0);
        for (size_t i = 0; i < row.kinds.size(); ++i) {
            const FishState& fish = school.templateFish[i];
            EXPECT_EQ(fish.kind, row.kinds[i]) << "fish " << i + 1;
            EXPECT_EQ(fish.reserved, 0.0);
            EXPECT_EQ(fish.lastSwim, 0.0);
            EXPECT_EQ(fish.delay, 0.0);
            ExpectFish(LiveFish(school)[i], FishState{}, "live fish " + std::to_string(i + 1));
        }
    }
}

// Drawn for the first time without a reset, a school shows its zeroed
// records (kind 0 at the origin, speed 0) and starts its clock; the next
// greater row outlives their zero lifetime and the school starts from its table.
TEST_F(FishReplayTest, FirstDrawWithoutResetShowsZeroedFishThenRespawns) {
    trackc::ShowTracksFromText tracks(FishTrackText("0 7 hold"));
    ASSERT_TRUE(tracks.ok());
    FishSchool school = FreshSchool(4);
    FishState zeroed{};
    zeroed.lastSwim = 7;
    const std::vector<FishState> zeroedSchool(5, zeroed);

    Frame(school, 40);
    EXPECT_EQ(school.startRow, 40);
    ExpectSchool(school, zeroedSchool, "first frame");
    Frame(school, 40);
    EXPECT_EQ(school.startRow, 40);
    ExpectSchool(school, zeroedSchool, "the same row again");

    Frame(school, 40.5);
    EXPECT_EQ(school.startRow, 40.5);
    const std::vector<FishState> t = Table(school);
    // One step of (7 - 0) x speed along each fish's heading offset.
    ExpectSchool(school,
                 {Moved(t[0], -5.6, 0, 0, 7), Moved(t[1], 6.65, 8.14390121433e-16, 0, 7),
                  Moved(t[2], 0.4862148975, 2.75746170843, 0, 7),
                  Moved(t[3], 0.583457877, 3.3089540501, 0, 7),
                  Moved(t[4], 0.54699175965, 3.10214442199, 0, 7)},
                 "next greater row");
}

// While the event holds 999 the school restarts every frame: table places
// plus one first step of (fish.x(clipStart) - 0) x speed.
TEST_F(FishReplayTest, ResetEventHeldRestartsEveryFrame) {
    trackc::ShowTracksFromText tracks(FishTrackText("0 3 hold"));
    ASSERT_TRUE(tracks.ok());
    FishSchool school = FreshSchool(2);
    const std::vector<FishState> t = Table(school);
    const std::vector<FishState> oneStep = {Moved(t[0], -2.4, 0, 0, 3),
                                            Moved(t[1], -2.4, 0, 0, 3),
                                            Moved(t[2], 2.85, 3.49024337757e-16, 0, 3),
                                            Moved(t[3], 0.2083778132, 1.18176930361, 0, 3),
                                            Moved(t[4], 0.2500533758, 1.41812316434, 0, 3),
                                            Moved(t[5], 0.23442503985, 1.329490466566, 0, 3)};
    for (double row : {100.0, 101.0, 102.5}) {
        Frame(school, row, SCHOOL_RESET_EVENT);
        EXPECT_EQ(school.startRow, row);
        ExpectSchool(school, oneStep, "999 at row " + std::to_string(row));
    }
    // fish.x holds, so once the event is gone nothing moves.
    Frame(school, 103.0, 998.9);
    EXPECT_EQ(school.startRow, 102.5);
    ExpectSchool(school, oneStep, "after the event");
}

// Each step is the change of fish.x at the fish's own time, times its speed,
// along the heading of fish.rx and rising by sin(fish.ry); fractional rows
// read between keys.
TEST_F(FishReplayTest, StepsFollowTheChangeOfSwimDistance) {
    // fish.x climbs 0.25 a row from 2 at school 8's clip; heading 90, pitch 30.
    trackc::ShowTracksFromText tracks(
        FishTrackText("1536 2 linear\n2048 130 hold", "0 90 hold", "0 30 hold"));
    ASSERT_TRUE(tracks.ok());
    FishSchool school = FreshSchool(8);
    struct Step {
        double row, event, swim;
        double y1, z1;  // fish 1: speed 1 from (32, -10, 5)
        double y3, z3;  // fish 3: speed 1.8 from (28, -9, 17)
    };
    const Step steps[] = {
        {500, 999, 2, -12, 6, -12.6, 18.8},  // first step from lastSwim 0
        {504, 0, 3, -13, 6.5, -14.4, 19.7},
        {504.5, 0, 3.125, -13.125, 6.5625, -14.625, 19.8125},
        {510, 0, 4.5, -14.5, 7.25, -17.1, 21.05},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("row " + std::to_string(s.row));
        Frame(school, s.row, s.event);
        const FishState& fish1 = LiveFish(school)[0];
        const FishState& fish3 = LiveFish(school)[2];
        EXPECT_NEAR(fish1.x, 32, 1e-9);  // cos 90 degrees: no sideways drift
        EXPECT_NEAR(fish1.y, s.y1, 1e-9);
        EXPECT_NEAR(fish1.z, s.z1, 1e-9);
        EXPECT_EQ(fish1.lastSwim, s.swim);
        EXPECT_NEAR(fish3.x, 28, 1e-9);
        EXPECT_NEAR(fish3.y, s.y3, 1e-9);
        EXPECT_NEAR(fish3.z, s.z3, 1e-9);
        EXPECT_EQ(school.startRow, 500);
    }
}

// School 2's second fish outlives its clip first (256 rows; the first has
// 271). The first fish has moved and been drawn by then; the copy of the
// table still covers it, so the next frame runs the whole school from its table.
TEST_F(FishReplayTest, RespawnInTheMiddleOfTheListCoversFishAlreadyDrawn) {
    trackc::ShowTracksFromText tracks(
        FishTrackText("3584 2 linear\n3840 66 hold\n4096 2 linear\n4608 130 hold"));
    ASSERT_TRUE(tracks.ok());
    FishSchool school = FreshSchool(2);
    const std::vector<FishState> t = Table(school);
    const std::vector<FishState> firstStep = {Moved(t[0], -1.6, 0, 0, 2),
                                              Moved(t[1], -1.6, 0, 0, 2),
                                              Moved(t[2], 1.9, 2.32682891838e-16, 0, 2),
                                              Moved(t[3], 0.1389185421, 0.78784620241, 0, 2),
                                              Moved(t[4], 0.1667022506, 0.94541544289, 0, 2),
                                              Moved(t[5], 0.1562833599, 0.886326977711, 0, 2)};

    Frame(school, 1000, SCHOOL_RESET_EVENT);
    ExpectSchool(school, firstStep, "reset");
    Frame(school, 1200);  // 200 rows in: fish.x 52 for all
    EXPECT_NEAR(LiveFish(school)[0].x, -41.6, 1e-9);
    EXPECT_NEAR(LiveFish(school)[1].x, -21.6, 1e-9);

    Frame(school, 1257);  // 257 rows: fish 1 swims on, fish 2 restarts the school
    EXPECT_EQ(school.startRow, 1257);
    std::vector<FishState> expected = firstStep;
    expected[0] = t[0];  // moved and drawn, then overwritten by the table
    ExpectSchool(school, expected, "respawn frame");
    // Fish 1 is drawn where it swam to before the restart, (66.25 - 52) x 0.8
    // further on; fish 2 from its table.
    EXPECT_FLOAT_EQ(school.poses[0].x, -53.0f);
    EXPECT_FLOAT_EQ(school.poses[1].x, 18.4f);

    Frame(school, 1258);
    EXPECT_EQ(school.startRow, 1257);
    // Fish 1 from its table: its first step, (2.25 - 0) x 0.8. Fish 2 goes on: (2.25 - 2) x 0.8.
    EXPECT_NEAR(LiveFish(school)[0].x, -1.8, 1e-9);
    EXPECT_EQ(LiveFish(school)[0].lastSwim, 2.25);
    EXPECT_NEAR(LiveFish(school)[1].x, 18.2, 1e-9);
    EXPECT_EQ(LiveFish(school)[1].lastSwim, 2.25);
}

// A school restarts only when its elapsed rows strictly exceed the shortest
// lifetime met first in table order.
TEST_F(FishReplayTest, RespawnPeriodIsSetByTheFirstFishToOutliveItsClip) {
    const struct {
        int school;
        double period;
    } periods[] = {{1, 233}, {2, 256}, {3, 256}, {4, 256}, {5, 233}, {6, 256}, {8, 512}};
    for (const auto& p : periods) {
        SCOPED_TRACE("school " + std::to_string(p.school));
        FishSchool school = FreshSchool(p.school);
        Frame(school, 2000, SCHOOL_RESET_EVENT);
        Frame(school, 2000 + p.period);
        EXPECT_EQ(school.startRow, 2000) << "still inside the clip";
        Frame(school, 2000 + p.period + 0.25);
        EXPECT_EQ(school.startRow, 2000 + p.period + 0.25) << "restarted";
    }
}

// School 7 runs on the music's own rows: fish 1 swims while row <= 200,
// fish 2 and 3 while row <= 300; a fish past its clip is neither moved nor
// drawn, and nothing restarts.
TEST_F(FishReplayTest, FreeRunningSchoolSwimsEachFishWithinItsClip) {
    trackc::ShowTracksFromText tracks(FishTrackText("0 0 linear\n8192 8192 hold"));  // fish.x = t
    ASSERT_TRUE(tracks.ok());
    FishSchool school = FreshSchool(7);
    Frame(school, 10, SCHOOL_RESET_EVENT);
    const struct {
        double row;
        double swim[3];  // lastSwim: the fish time of each fish's last update
    } frames[] = {
        {150, {2454, 2710, 2710}}, {200, {2504, 2760, 2760}},   {200.5, {2504, 2760.5, 2760.5}},
        {300, {2504, 2860, 2860}}, {300.5, {2504, 2860, 2860}}, {400, {2504, 2860, 2860}},
    };
    double fish1X = 0;
    for (const auto& f : frames) {
        SCOPED_TRACE("row " + std::to_string(f.row));
        Frame(school, f.row);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(LiveFish(school)[i].lastSwim, f.swim[i]);
        if (f.row == 200) fish1X = LiveFish(school)[0].x;
        if (f.row > 200) {
            EXPECT_EQ(LiveFish(school)[0].x, fish1X) << "skipped fish stay put";
        }
    }
    EXPECT_EQ(school.startRow, 0) << "the free-running school keeps no start row";
}

// Before any 999 its zeroed records have lifetime 0: at rows above 0 every
// fish is skipped and nothing ever restarts it. At row 0 the zeroed fish
// are drawn, and a fish.x of 0 restarts the school from its table.
TEST_F(FishReplayTest, FreeRunningSchoolBeforeAnyResetDrawsNothing) {
    {
        // fish.x = t: a fish drawn at row r would have read r.
        trackc::ShowTracksFromText tracks(FishTrackText("0 0 linear\n8192 8192 hold"));
        ASSERT_TRUE(tracks.ok());
        FishSchool school = FreshSchool(7);
        for (double row : {5.0, 100.0, 2000.0}) {
            Frame(school, row);
            ExpectSchool(school, std::vector<FishState>(3, FishState{}),
                         "row " + std::to_string(row));
        }
    }
    trackc::ShowTracksFromText tracks(FishTrackText(""));
    ASSERT_TRUE(tracks.ok());
    FishSchool school = FreshSchool(7);
    Frame(school, 0);
    ExpectSchool(school, Table(school), "row 0");
}

// After a drawn fish whose fish.x is at most 0.1 the whole school restarts,
// the fish just moved included. fish.x is compared as read: the track value
// 0.1 is stored as the float just above it.
TEST_F(FishReplayTest, FreeRunningSchoolRestartsAfterAFishAtMostATenth) {
    const struct {
        const char* swim;
        bool restarts;
    } cases[] = {{"0.05", true}, {"0", true}, {"-3", true}, {"0.2", false}, {"0.1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("fish.x ") + c.swim);
        trackc::ShowTracksFromText tracks(FishTrackText(std::string("0 ") + c.swim + " hold"));
        ASSERT_TRUE(tracks.ok());
        FishSchool school = FreshSchool(7);
        Frame(school, 20, SCHOOL_RESET_EVENT);
        const double swim = std::stod(c.swim);
        const double fish1X = c.restarts ? 20 : 20 - static_cast<double>(static_cast<float>(swim));
        EXPECT_NEAR(LiveFish(school)[0].x, fish1X, 1e-9);
        EXPECT_EQ(LiveFish(school)[0].lastSwim, c.restarts ? 0 : static_cast<float>(swim));
        EXPECT_EQ(LiveFish(school)[2].lastSwim, c.restarts ? 0 : static_cast<float>(swim));
    }
}

// Without keys fish.x reads 0 everywhere: no fish ever moves from its table
// place, whatever the heading track says.
TEST_F(FishReplayTest, EmptySwimTrackLeavesFishAtTheirTablePlaces) {
    trackc::ShowTracksFromText tracks(FishTrackText("", "0 40 hold", "0 20 hold"));
    ASSERT_TRUE(tracks.ok());
    FishSchool school = FreshSchool(6);
    Frame(school, 10, SCHOOL_RESET_EVENT);
    for (double row : {11.0, 30.0, 266.0}) Frame(school, row);
    EXPECT_EQ(school.startRow, 10);
    ExpectSchool(school, Table(school), "after 256 rows");
}

// A school that is not drawn keeps its state; drawn again it steps by the
// whole change of fish.x since its last frame, or restarts if its elapsed
// rows have outlived a clip meanwhile.
TEST_F(FishReplayTest, SchoolNotDrawnForAWhileGoesOnFromItsOldStart) {
    trackc::ShowTracksFromText tracks(FishTrackText("0 0 linear\n8192 2048 hold"));  // t / 4
    ASSERT_TRUE(tracks.ok());
    FishSchool school = FreshSchool(4);
    const struct {
        double row, event, startRow, fish1X, swim;
    } frames[] = {
        {1000, 999, 1000, -696.8, 896},  // (896 - 0) x 0.8 from x = 20
        {1010, 0, 1000, -698.8, 898.5},
        {1100, 0, 1000, -716.8, 921},  // 90 rows later: one step of 22.5 x 0.8
        {1300, 0, 1300, -696.8, 896},  // 300 rows in: restarted from the table
    };
    for (const auto& f : frames) {
        SCOPED_TRACE("row " + std::to_string(f.row));
        Frame(school, f.row, f.event);
        EXPECT_EQ(school.startRow, f.startRow);
        EXPECT_NEAR(LiveFish(school)[0].x, f.fish1X, 1e-9);
        EXPECT_EQ(LiveFish(school)[0].lastSwim, f.swim);
    }
}

}  // namespace
