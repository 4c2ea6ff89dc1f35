// Fitting the show to a break: the passes planned for breaks of every
// length, what the music plays along them, the facts read from a timeline,
// and the plan as a person reads it.
#include "timeline/break_plan.h"
#include "director/break_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "timeline/show_tracks.h"

namespace {

// The show's own timeline: the section 0:48-7:12 (192 bars), the clock's
// 00:00 at 7:40 and the end at 7:58; 1:16 of it is not the section.
const BreakTimeline kShow{960, 8640, 9200, 9560};

// The music the show plays along a plan's jumps, row by row: the show row
// at which it reaches the timeline's 00:00, and where each jump leaves.
struct Played {
    int64_t zeroShowRow = -1;
    int64_t endShowRow = -1;
};

Played Follow(const BreakTimeline& t, const std::vector<BreakJump>& jumps) {
    Played played;
    int64_t music = 0, show = 0;
    for (const BreakJump& jump : jumps) {
        EXPECT_GE(jump.fromRow, music) << "a jump the music has already passed";
        show += jump.fromRow - music;
        music = jump.toRow;
    }
    EXPECT_LE(music, t.loopOutRow);
    played.zeroShowRow = show + (t.zeroRow - music);
    played.endShowRow = show + (t.endRow - music);
    return played;
}

struct PlanCase {
    const char* name;
    double breakSeconds;
    int64_t wholePasses;
    bool cutPass;
    int32_t cutPassRows;
    std::vector<BreakJump> jumps;
};

void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class BreakPlans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(BreakPlans, PassesAndJumps) {
    const PlanCase& c = GetParam();
    const BreakPlan plan = PlanBreak(kShow, c.breakSeconds);
    ASSERT_EQ(plan.fit, BreakFit::Fitted);
    EXPECT_EQ(plan.wholePasses, c.wholePasses);
    EXPECT_EQ(plan.cutPass, c.cutPass);
    EXPECT_EQ(plan.cutPassRows, c.cutPassRows);
    const std::vector<BreakJump> jumps = BreakJumps(plan);
    if (!c.jumps.empty()) {
        EXPECT_EQ(jumps, c.jumps);
    }
    const Played played = Follow(kShow, jumps);
    EXPECT_EQ(played.zeroShowRow, plan.zeroShowRow);
    EXPECT_EQ(played.endShowRow, plan.endShowRow);
    EXPECT_LE(std::abs(plan.zeroShowRow - c.breakSeconds * ROWS_PER_SECOND), kRowsPerBar / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, BreakPlans,
    ::testing::Values(
        // The show's own length plays it as written.
        PlanCase{"ShowsOwnLength", 7 * 60 + 40, 1, false, 0, {}},
        // Twice it: two whole passes, and a third cut after 38 bars.
        PlanCase{"TwiceTheShow",
                 2 * (7 * 60 + 40),
                 2,
                 true,
                 1520,
                 {{8640, 960}, {8640, 960}, {2480, 8640}}},
        // 12:37 lies on a half bar: the nearest bar above is taken.
        PlanCase{"TwelveThirtySeven", 12 * 60 + 37, 1, true, 5960, {{8640, 960}, {6920, 8640}}},
        // Shorter than the show: one pass, shortened by a jump forward.
        PlanCase{"FiveMinutes", 5 * 60, 0, true, 4480, {{5440, 8640}}},
        // The shortest: the section is left out whole.
        PlanCase{"Shortest", 76, 0, true, 0, {{960, 8640}}},
        PlanCase{"ADay", 24 * 3600.0, 224, true, 6160, {}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

TEST(BreakPlan, EveryBreakPutsTheClocksZeroWithinHalfABarOfItsEnd) {
    // Breaks from the shortest to past two hours in uneven steps, then out
    // to a day: the music's jumps, followed, meet the plan, and every jump
    // is on a bar line, back to the loop in or forward to the loop out.
    std::vector<double> breaks;
    for (double b = 76; b < 2.2 * 3600; b += 0.37) breaks.push_back(b);
    for (double b = 2.2 * 3600; b <= kLongestBreakSeconds; b += 977.3) breaks.push_back(b);
    for (double b : breaks) {
        const BreakPlan plan = PlanBreak(kShow, b);
        ASSERT_EQ(plan.fit, BreakFit::Fitted) << b;
        const std::vector<BreakJump> jumps = BreakJumps(plan);
        for (const BreakJump& jump : jumps) {
            ASSERT_EQ(jump.fromRow % kRowsPerBar, 0) << b;
            ASSERT_TRUE(jump.toRow == kShow.loopInRow || jump.toRow == kShow.loopOutRow) << b;
            ASSERT_TRUE(jump.toRow == kShow.loopInRow ? jump.fromRow == kShow.loopOutRow
                                                      : jump.fromRow < jump.toRow)
                << b;
        }
        const Played played = Follow(kShow, jumps);
        ASSERT_EQ(played.zeroShowRow, plan.zeroShowRow) << b;
        ASSERT_LE(std::abs(plan.zeroShowRow - b * ROWS_PER_SECOND), kRowsPerBar / 2) << b;
        // As many whole passes as fit, the rest cut.
        ASSERT_LT(plan.cutPassRows, kShow.loopOutRow - kShow.loopInRow) << b;
    }
}

TEST(BreakPlan, RefusesABreakTooShortOrTooLong) {
    const struct {
        double seconds;
        BreakFit fit;
    } cases[] = {
        {75.99, BreakFit::TooShort},
        {0, BreakFit::TooShort},
        {-60, BreakFit::TooShort},
        {std::nan(""), BreakFit::TooShort},
        {kLongestBreakSeconds + 0.5, BreakFit::TooLong},
        {INFINITY, BreakFit::TooLong},
    };
    for (const auto& c : cases) {
        const BreakPlan plan = PlanBreak(kShow, c.seconds);
        EXPECT_EQ(plan.fit, c.fit) << c.seconds;
        EXPECT_EQ(plan.shortestSeconds, 76.0);
        EXPECT_TRUE(BreakJumps(plan).empty());
    }
    EXPECT_EQ(FormatBreakPlan(PlanBreak(kShow, 50)),
              "a break of 0:50.00 is too short for the opening, the announcement and the ending: "
              "the shortest break that works is 1:16.00\n");
    EXPECT_EQ(FormatBreakPlan(PlanBreak(kShow, 25 * 3600)),
              "a break of 25:00:00.00 is longer than the 24 hours a show is fitted to\n");
}

TEST(BreakPlan, OneLinePerPassWithShowTimeMusicTimeAndWhatIsCut) {
    EXPECT_EQ(FormatBreakPlan(PlanBreak(kShow, 12 * 60 + 37)),
              "a break of 12:37.00: 2 passes of the loop section 0:48.00-7:12.00; the timeline's "
              "00:00 at 12:38.00, the show ends at 12:56.00\n"
              "  show 0:00.00-0:48.00          music 0:00.00-0:48.00    the opening and the "
              "announcement\n"
              "  show 0:48.00-7:12.00          music 0:48.00-7:12.00    pass 1\n"
              "  show 7:12.00-12:10.00         music 0:48.00-5:46.00    pass 2, cut: "
              "5:46.00-7:12.00 left out (1:26.00)\n"
              "  show 12:10.00-12:56.00        music 7:12.00-7:58.00    the ending: the "
              "timeline's 00:00 at 12:38.00\n");
    // Hours from the first hour on.
    const std::string day = FormatBreakPlan(PlanBreak(kShow, 24 * 3600.0));
    EXPECT_NE(day.find("  show 23:59:32.00-24:00:18.00  music 7:12.00-7:58.00    the ending: "
                       "the timeline's 00:00 at 24:00:00.00\n"),
              std::string::npos)
        << day;
    EXPECT_EQ(std::count(day.begin(), day.end(), '\n'), 1 + 1 + 225 + 1);
}

// Control tracks from keys, as the show loads them.
struct Controls {
    Controls(std::vector<Keyframe> scenes, std::vector<Keyframe> events)
        : sceneKeys(std::move(scenes)), eventKeys(std::move(events)) {
        control1 = {nullptr, sceneKeys.data(), static_cast<int32_t>(sceneKeys.size())};
        control2 = {nullptr, eventKeys.data(), static_cast<int32_t>(eventKeys.size())};
    }
    std::vector<Keyframe> sceneKeys, eventKeys;
    KeyTrack control1{}, control2{};
};

TEST(BreakTimeline, ReadFromTheControlTracks) {
    // The announcement to 0:40, the clock from there (00:00 at 7:40), the
    // closing word at 7:44 and the end at 7:58.
    Controls show({{0, 4, INTERP_HOLD},
                   {280, 1, INTERP_HOLD},
                   {800, 2, INTERP_HOLD},
                   {801, 16, INTERP_HOLD},
                   {960, 14, INTERP_HOLD},
                   {9280, 5, INTERP_HOLD}},
                  {{0, 0, INTERP_HOLD}, {9560, 107, INTERP_HOLD}});
    constexpr int32_t kMusicEnd = 9600;
    BreakTimeline timeline;
    std::vector<std::string> problems;
    EXPECT_TRUE(ReadBreakTimeline(&show.control1, &show.control2, {960, 8640, 0}, kMusicEnd,
                                  &timeline, &problems))
        << ::testing::PrintToString(problems);
    EXPECT_EQ(timeline.loopInRow, 960);
    EXPECT_EQ(timeline.loopOutRow, 8640);
    EXPECT_EQ(timeline.zeroRow, 9200);
    EXPECT_EQ(timeline.endRow, 9560);
    // The section may run up to the clock's 00:00.
    EXPECT_TRUE(ReadBreakTimeline(&show.control1, &show.control2, {800, 9200, 0}, kMusicEnd,
                                  &timeline, &problems));

    const struct {
        trackc::LoopSection loop;
        std::vector<std::string> problems;
    } cases[] = {
        {{970, 8650, 0},
         {"the loop in 0:48.50 is not on a bar line (a bar is 40 rows, 2 s of music)",
          "the loop out 7:12.50 is not on a bar line (a bar is 40 rows, 2 s of music)"}},
        {{760, 8640, 0},
         {"the loop in 0:38.00 comes before the announcement (scene 1) ends at 0:40.00: it would "
          "be heard again",
          "the loop in 0:38.00 comes before the clock starts (scene 2) at 0:40.00"}},
        {{960, 9240, 0}, {"the loop out 7:42.00 comes after the clock reads 00:00 at 7:40.00"}},
        {{960, 9600, 0},
         {"the loop out 8:00.00 comes after the clock reads 00:00 at 7:40.00",
          "the loop out 8:00.00 comes after the closing word (scene 5) at 7:44.00",
          "the loop out 8:00.00 comes after the show ends (event 107) at 7:58.00"}},
        {{960, 9640, 0},
         {"the loop out 8:02.00 lies beyond the music's end at 8:00.00",
          "the loop out 8:02.00 comes after the clock reads 00:00 at 7:40.00",
          "the loop out 8:02.00 comes after the closing word (scene 5) at 7:44.00",
          "the loop out 8:02.00 comes after the show ends (event 107) at 7:58.00"}},
    };
    for (const auto& c : cases) {
        problems.clear();
        EXPECT_FALSE(ReadBreakTimeline(&show.control1, &show.control2, c.loop, kMusicEnd, &timeline,
                                       &problems));
        EXPECT_EQ(problems, c.problems);
    }

    // Without a clock there is no 00:00 to fit; a show that ends first
    // never shows it.
    Controls noClock({{0, 14, INTERP_HOLD}}, {});
    problems.clear();
    EXPECT_FALSE(ReadBreakTimeline(&noClock.control1, &noClock.control2, {960, 8640, 0}, kMusicEnd,
                                   &timeline, &problems));
    EXPECT_EQ(problems, std::vector<std::string>{
                            "no row of scene 2 starts the clock, so no 00:00 can be fitted"});
    Controls early({{0, 2, INTERP_HOLD}, {20, 14, INTERP_HOLD}},
                   {{0, 0, INTERP_HOLD}, {4000, 107, INTERP_HOLD}});
    problems.clear();
    EXPECT_FALSE(ReadBreakTimeline(&early.control1, &early.control2, {960, 2000, 0}, kMusicEnd,
                                   &timeline, &problems));
    EXPECT_EQ(problems, std::vector<std::string>{"the show ends at 3:20.00, before its clock "
                                                 "reads 00:00 at 7:00.00"});
}

// --until names the next such moment, past midnight too; --for is the
// length itself, whatever the time.
TEST(BreakSeconds, AreTheTimeToTheNextSuchMomentOrTheLengthAsked) {
    const struct {
        int forSeconds, until;
        double now, seconds;
    } kCases[] = {
        {-1, 21 * 3600 + 30 * 60, 21 * 3600 + 17 * 60, 13 * 60},
        {-1, 10 * 60, 23 * 3600 + 55 * 60, 15 * 60},        // across midnight
        {-1, 21 * 3600, 21 * 3600 + 0.5, 24 * 3600 - 0.5},  // just gone: tomorrow's
        {-1, 0, 0.0, 0.0},                                  // now: too short, and said so
        {757, -1, 23 * 3600 + 59 * 60, 757},
    };
    for (const auto& c : kCases) {
        BreakRequest request;
        request.forSeconds = c.forSeconds;
        request.untilSecondOfDay = c.until;
        EXPECT_DOUBLE_EQ(BreakSecondsAt(request, c.now), c.seconds) << c.until << " at " << c.now;
    }
}

}  // namespace
