// A running break changed by the crew: the commands and the command file as
// text, the plan fitted again from where the music is heard, and the course
// of the break (end, hold, release) that the commands leave.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "timeline/break_command.h"
#include "timeline/break_control.h"
#include "timeline/break_plan.h"
#include "timeline/show_tracks.h"

namespace {

// The show's own timeline: the section 0:48-7:12 (7680 rows), 00:00 at
// 7:40, the end at 7:58; 1520 rows of it are not the section.
const BreakTimeline kShow{960, 8640, 9200, 9560};
// The loop section's length in rows: loop out minus loop in on kShow, 8640 - 960.
constexpr int64_t kSection = 7680;
// Rows per second, 20 as kShow implies: 0:48 lies at row 960. Seconds times kRows gives a show
// row.
constexpr double kRows = ROWS_PER_SECOND;
// Used as zeroSeconds to ask for the earliest possible 00:00, which is what the end command wants.
// Multiplied by kRows, it stays negative infinity.
constexpr double kSoonest = -std::numeric_limits<double>::infinity();

// Each text is parsed, compared with the expected command, and then written back. The written form
// is the canonical one: a leading '+' is dropped, spaces and tabs are trimmed, and an H:MM:SS
// length stays in that form. until holds seconds of the day, so 21:30 is 77400. for accepts
// exactly 24:00:00, which is 86400.
TEST(BreakCommands, ReadAsWritten) {
    const struct {
        const char* text;
        BreakCommand command;
        const char* written;
    } kCases[] = {
        {"add 3:00", {BreakCommandKind::Add, 180}, "add 3:00"},
        {"add -1:00", {BreakCommandKind::Add, -60}, "add -1:00"},
        {"add +0:30", {BreakCommandKind::Add, 30}, "add 0:30"},
        {"  add\t1:02:03 ", {BreakCommandKind::Add, 3723}, "add 1:02:03"},
        {"until 21:30", {BreakCommandKind::Until, 77400}, "until 21:30"},
        {"until 00:00:05", {BreakCommandKind::Until, 5}, "until 00:00:05"},
        {"for 12:37", {BreakCommandKind::For, 757}, "for 12:37"},
        {"for 24:00:00", {BreakCommandKind::For, 86400}, "for 24:00:00"},
        {"hold", {BreakCommandKind::Hold}, "hold"},
        {"release", {BreakCommandKind::Release}, "release"},
        {"end", {BreakCommandKind::End}, "end"},
    };
    // ASSERT_TRUE ends the test at the first text that fails to parse, so the comparisons below
    // never read a command the parser did not fill.
    for (const auto& c : kCases) {
        BreakCommand command;
        std::string reason;
        ASSERT_TRUE(ParseBreakCommand(c.text, &command, &reason)) << c.text << ": " << reason;
        EXPECT_EQ(command, c.command) << c.text;
        EXPECT_EQ(FormatBreakCommand(command), c.written);
    }
}

// Each reason is compared word for word, so any change to the parser's wording must be made here
// too. Command names are case-sensitive. A bare number such as '90' is not a time. add refuses
// more than 24 hours, until refuses 24:00 and a minute of 61, and for refuses a zero length.
TEST(BreakCommands, RefusedWithAReason) {
    const struct {
        std::string text;
        const char* reason;
    } kCases[] = {
        {"", "no command: the commands are add, until, for, hold, release and end"},
        {"pause",
         "unknown command 'pause': the commands are add, until, for, hold, release and "
         "end"},
        {"ADD 1:00",
         "unknown command 'ADD': the commands are add, until, for, hold, release and "
         "end"},
        {"add", "add takes one time, [-]M:SS or [-]H:MM:SS"},
        {"add 1:00 2:00", "add takes one time, [-]M:SS or [-]H:MM:SS"},
        {"add 90", "add: '90' is not [-]M:SS or [-]H:MM:SS (at most 24 hours)"},
        {"add --1:00", "add: '--1:00' is not [-]M:SS or [-]H:MM:SS (at most 24 hours)"},
        {"add 24:00:01", "add: '24:00:01' is not [-]M:SS or [-]H:MM:SS (at most 24 hours)"},
        {"until 24:00", "until: '24:00' is not HH:MM or HH:MM:SS (00:00 to 23:59:59)"},
        {"until 21:61", "until: '21:61' is not HH:MM or HH:MM:SS (00:00 to 23:59:59)"},
        {"for 0:00", "for: '0:00' is not M:SS or H:MM:SS (at most 24 hours), nor 0:00"},
        {"hold now", "hold takes nothing after it, not 'now'"},
        // A stranger's bytes are never said as they came.
        {std::string("end\x1b[2J"),
         "unknown command 'end\\x1B[2J': the commands are add, "
         "until, for, hold, release and end"},
        {"add " + std::string(60, '9'),
         "add: '9999999999999999999999999999999999999999...' is "
         "not [-]M:SS or [-]H:MM:SS (at most 24 hours)"},
    };
    // EXPECT_FALSE lets every case run, so one wrong refusal does not hide the others.
    for (const auto& c : kCases) {
        BreakCommand command;
        std::string reason;
        EXPECT_FALSE(ParseBreakCommand(c.text, &command, &reason)) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
    }
}

// A script line is a show time followed by a command. '#' starts a comment, blank lines and CRLF
// endings are skipped, and show times may carry hundredths, as in 1:00:00.50 = 3600.5 s.
TEST(ControlScript, LinesOfShowTimeAndCommand) {
    std::vector<ScriptLine> lines;
    std::string error;
    ASSERT_TRUE(
        ParseControlScript("# the schedule slips\r\n"
                           "1:00 add 3:00\n"
                           "\n"
                           "2:30   hold   # nobody knows\n"
                           "2:30 release\n"
                           "1:00:00.50 until 21:25",
                           "cues.txt", &lines, &error))
        << error;
    // Of six text lines, the comment line and the blank line yield nothing, which leaves four
    // script lines.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].showSeconds, 60.0);
    EXPECT_EQ(lines[0].command, (BreakCommand{BreakCommandKind::Add, 180}));
    EXPECT_EQ(lines[0].line, 2);
    EXPECT_EQ(lines[1].command.kind, BreakCommandKind::Hold);
    EXPECT_EQ(lines[1].line, 4);
    // The hold and the release share 2:30 = 150 s and both are kept, so equal show times are
    // allowed; only a time earlier than the line before is refused.
    EXPECT_EQ(lines[2].showSeconds, 150.0);
    EXPECT_EQ(lines[3].showSeconds, 3600.5);
    // Empty text succeeds and leaves the vector empty, even though it still held four lines from
    // the parse above.
    EXPECT_TRUE(ParseControlScript("", "empty.txt", &lines, &error));
    EXPECT_TRUE(lines.empty());

    // Each error is prefixed with the file name and the 1-based line number. The third case shows
    // that two blank lines put the bad line at 3. An out-of-order time is reported in m:ss.hh
    // form, naming both lines.
    const struct {
        const char* text;
        const char* error;
    } kBad[] = {
        {"1:00 add 3:00\nadd 3:00\n",
         "cues.txt:2: 'add' is not a show time (h:mm:ss.hh, m:ss.hh or seconds, at most a day); "
         "a line is '<show time> <command>'"},
        {"1:00\n",
         "cues.txt:1: a show time without a command; the commands are add, until, for, "
         "hold, release and end"},
        {"\n\n1:00 add 3\n",
         "cues.txt:3: add: '3' is not [-]M:SS or [-]H:MM:SS (at most 24 "
         "hours)"},
        {"2:00 hold\n1:00 release\n",
         "cues.txt:2: 1:00.00 comes before 2:00.00 on line 1: the "
         "lines go in the order of show time"},
        {"25:00:00 end\n",
         "cues.txt:1: '25:00:00' is not a show time (h:mm:ss.hh, m:ss.hh or "
         "seconds, at most a day); a line is '<show time> <command>'"},
    };
    for (const auto& c : kBad) {
        EXPECT_FALSE(ParseControlScript(c.text, "cues.txt", &lines, &error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(lines.empty());
    }
}

// A plan's way: the show row and the music's place agree both ways.
TEST(PlanPlaces, FollowTheJumps) {
    // For 757 s: pass 1 plays whole to show row 8640 and jumps back to music 960. Pass 2 runs 5960
    // rows, to music 6920 at show 14600, then jumps to the loop out at 8640. The 560 rows from
    // 8640 to 9200 then put 00:00 at show 15160.
    const BreakPlan plan = PlanBreak(kShow, 12 * 60 + 37);  // pass 1, pass 2 cut at 6920
    const struct {
        double showRow;
        double musicRow;
        size_t jumpsTaken;
    } kCases[] = {
        {0, 0, 0},        {959.5, 959.5, 0}, {960, 960, 0},
        {8639, 8639, 0},  {8640, 960, 1},                       // at a jump's row it is taken
        {9000, 1320, 1},  {14599, 6919, 1},  {14600, 8640, 2},  // the cut
        {15160, 9200, 2},                                       // the timeline's 00:00
    };
    // Each show row must map to the expected music row and jump count, and ShowRowAtPlace must map
    // that place back to the same show row.
    for (const auto& c : kCases) {
        const PlanPlace place = PlaceAtShowRow(plan, c.showRow);
        EXPECT_DOUBLE_EQ(place.musicRow, c.musicRow) << c.showRow;
        EXPECT_EQ(place.jumpsTaken, c.jumpsTaken) << c.showRow;
        EXPECT_DOUBLE_EQ(ShowRowAtPlace(plan, place), c.showRow);
    }
    // Only the jump from the loop out back to the loop in counts. 757 s has one. The show's own
    // 7:40 plays as written, with none.
    EXPECT_EQ(BackJumpCount(plan), 1);
    EXPECT_EQ(BackJumpCount(PlanBreak(kShow, 7 * 60 + 40)), 0);
}

// Where the music goes from a plan's first jumps on: the show row of its
// 00:00, and each jump's show row.
struct Way {
    // Show row at which the music reaches the timeline's 00:00.
    int64_t zeroShowRow = 0;
    // Show row at which each jump is taken, in the order of the jumps.
    std::vector<int64_t> jumpShowRows;
};

// Walks the jumps in order. Before each jump, show time advances by the music played since the
// last landing: fromRow minus the current music row. The music then continues from toRow. With
// {8640→960}, {6920→8640}, the jumps fall at show rows 8640 and 14600, and 00:00 at 14600 + (9200
// - 8640) = 15160.
Way Follow(const BreakTimeline& t, const std::vector<BreakJump>& jumps) {
    Way way;
    int64_t music = 0, show = 0;
    for (const BreakJump& jump : jumps) {
        EXPECT_GE(jump.fromRow, music) << "a jump the music has already passed";
        EXPECT_EQ(jump.fromRow % kRowsPerBar, 0) << "a jump off the bar line";
        show += jump.fromRow - music;
        way.jumpShowRows.push_back(show);
        music = jump.toRow;
    }
    way.zeroShowRow = show + (t.zeroRow - music);
    return way;
}

// One replanning case: the old break, where the music is heard, the new 00:00 asked for, and the
// plan and result expected back.
struct ReplanCase {
    const char* name;
    double breakSeconds;  // the plan played so far
    double heardShowRow;  // where the music is heard, on its way
    double zeroSeconds;   // the 00:00 asked for (kSoonest: end)
    // Met when the asked 00:00 is reached, Soonest when the music cannot get there sooner, and
    // InTheEnding when the plan is left as it was.
    ReplanResult result;
    int64_t wholePasses;
    bool cutPass;
    int32_t cutPassRows;
    // How many of the old plan's first jumps must survive unchanged.
    size_t keptJumps;
};

// Lets gtest print a case by its name alone.
void PrintTo(const ReplanCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr double kMargin = 5;  // rows: a quarter of a second

class Replans : public ::testing::TestWithParam<ReplanCase> {};

// Replans from a place kMargin rows past the heard row, so no new jump falls in the rows about to
// be played.
TEST_P(Replans, KeepWhatHasPlayedAndMeetTheNewEnd) {
    const ReplanCase& c = GetParam();
    const BreakPlan old = PlanBreak(kShow, c.breakSeconds);
    ASSERT_EQ(old.fit, BreakFit::Fitted);
    const PlanPlace from = PlaceAtShowRow(old, c.heardShowRow + kMargin);
    // The asked 00:00 is turned from seconds into show rows. For kSoonest it stays negative
    // infinity.
    const Replan replan = ReplanBreak(old, from, c.zeroSeconds * kRows);
    EXPECT_EQ(replan.result, c.result);
    EXPECT_EQ(replan.plan.wholePasses, c.wholePasses);
    EXPECT_EQ(replan.plan.cutPass, c.cutPass);
    EXPECT_EQ(replan.plan.cutPassRows, c.cutPassRows);
    EXPECT_EQ(replan.keptJumps, c.keptJumps);

    // The jumps kept are the old ones; the new ones come after the margin.
    const std::vector<BreakJump> before = BreakJumps(old), after = BreakJumps(replan.plan);
    // The jumps already taken, and the one about to be taken, must head the new plan as they stood
    // in the old one.
    ASSERT_LE(replan.keptJumps, after.size());
    for (size_t i = 0; i < replan.keptJumps; ++i) EXPECT_EQ(after[i], before[i]) << i;
    const Way way = Follow(kShow, after);
    EXPECT_EQ(way.zeroShowRow, replan.plan.zeroShowRow);
    // The end keeps its distance after 00:00 from the timeline, 9560 - 9200 = 360 rows.
    EXPECT_EQ(replan.plan.endShowRow, replan.plan.zeroShowRow + (kShow.endRow - kShow.zeroRow));
    for (size_t i = replan.keptJumps; i < after.size(); ++i) {
        // Every newly planned jump lies at or past the heard row plus the margin.
        EXPECT_GE(way.jumpShowRows[i], c.heardShowRow + kMargin) << "jump " << i;
    }
    if (c.result == ReplanResult::Met) {
        // A met end is within half a bar of the asked row.
        EXPECT_LE(std::abs(replan.plan.zeroShowRow - c.zeroSeconds * kRows), kRowsPerBar / 2);
    }
    if (c.result == ReplanResult::Soonest) {
        // Nothing sooner: a bar less would put the jump before the margin.
        EXPECT_GT(replan.plan.zeroShowRow, c.zeroSeconds * kRows + kRowsPerBar / 2);
    }
    // The place now is the same on both ways.
    EXPECT_DOUBLE_EQ(ShowRowAtPlace(replan.plan, PlaceAtShowRow(old, c.heardShowRow)),
                     c.heardShowRow);
}

// The expected numbers follow from kShow. In ExtendInTheFirstPass, 1057 s is 21140 rows. Two whole
// passes reach show 16320, a cut of 4280 rows reaches 20600, and 560 more rows put 00:00 at 21160,
// within half a bar. In SoonerThanTheMusicAllows, the heard row 10000 plus the margin is music
// 2325. The next bar line is 2360, a cut of 1400 rows, which puts 00:00 at show 10600 = 530 s, not
// the asked 520. In AddAsTheCutIsTaken, 14597 + 5 is already past the cut's jump at 14600.
INSTANTIATE_TEST_SUITE_P(
    FromHere, Replans,
    ::testing::Values(
        // 12:37: pass 1, pass 2 cut at 6920 (show 14600), 00:00 at 15160.
        ReplanCase{"ExtendInTheFirstPass", 757, 2000, 757 + 300, ReplanResult::Met, 2, true, 4280,
                   0},
        ReplanCase{"ShortenIntoTheLastPass", 757, 10000, 600, ReplanResult::Met, 1, true, 2800, 1},
        ReplanCase{"ShortenIntoThisPass", 757, 2000, 300, ReplanResult::Met, 0, true, 4480, 0},
        ReplanCase{"SoonerThanTheMusicAllows", 757, 10000, 520, ReplanResult::Soonest, 1, true,
                   1400, 1},
        ReplanCase{"ExtendAShortenedShowPastItsSection", 300, 4000, 1200, ReplanResult::Met, 2,
                   true, 7120, 0},
        // end: from every part of the timeline.
        ReplanCase{"EndInTheOpening", 757, 200, kSoonest, ReplanResult::Soonest, 0, true, 0, 0},
        ReplanCase{"EndOnTheBarOfTheLoopIn", 757, 955, kSoonest, ReplanResult::Soonest, 0, true, 0,
                   0},
        ReplanCase{"EndInTheFirstPass", 757, 2000, kSoonest, ReplanResult::Soonest, 0, true, 1080,
                   0},
        ReplanCase{"EndInAWholePassBeforeTheCut", 1200, 12000, kSoonest, ReplanResult::Soonest, 1,
                   true, 3400, 1},
        ReplanCase{"EndInTheCutPass", 757, 10000, kSoonest, ReplanResult::Soonest, 1, true, 1400,
                   1},
        ReplanCase{"EndInTheLastBarOfAWholePass", 1200, 8620, kSoonest, ReplanResult::Soonest, 1,
                   false, 0, 0},
        ReplanCase{"EndInTheEnding", 757, 14800, kSoonest, ReplanResult::InTheEnding, 1, true, 5960,
                   2},
        // A change in the ending, or with the cut's jump about to be taken.
        ReplanCase{"AddInTheEnding", 757, 14800, 757 + 60, ReplanResult::InTheEnding, 1, true, 5960,
                   2},
        ReplanCase{"AddAsTheCutIsTaken", 757, 14597, 757 + 60, ReplanResult::InTheEnding, 1, true,
                   5960, 2},
        // At the very bar line of the jump back: it stands, and the plan
        // goes on from the pass it begins.
        ReplanCase{"EndAsTheJumpBackIsTaken", 757, 8638, kSoonest, ReplanResult::Soonest, 1, true,
                   40, 1},
        ReplanCase{"EndJustAfterTheJumpBack", 757, 8640, kSoonest, ReplanResult::Soonest, 1, true,
                   40, 1},
        ReplanCase{"ExtendAsTheJumpBackIsTaken", 757, 8638, 1200, ReplanResult::Met, 2, true, 7120,
                   1},
        // Planning the clock's end a day ahead, as a hold does.
        ReplanCase{"ADayAhead", 757, 2000, 100 + 86400 + 76, ReplanResult::Met, 225, true, 2000,
                   0}),
    [](const ::testing::TestParamInfo<ReplanCase>& info) { return std::string(info.param.name); });

// A 30 s break does not fit, so any replan comes back as InTheEnding, with the plan's fit
// unchanged.
TEST(Replans, OfAPlanThatDoesNotFitChangeNothing) {
    const BreakPlan none = PlanBreak(kShow, 30);
    ASSERT_NE(none.fit, BreakFit::Fitted);
    const Replan replan = ReplanBreak(none, {100, 0}, 600 * kRows);
    EXPECT_EQ(replan.result, ReplanResult::InTheEnding);
    EXPECT_EQ(replan.plan.fit, none.fit);
}

// ---- the course of a break -------------------------------------------------

// A break of `seconds` on the show's timeline, the music on its plan's way.
BreakCourse Course(double seconds) {
    // The clock's end starts equal to the planned break length, counted from the first frame.
    BreakCourse course;
    course.plan = PlanBreak(kShow, seconds);
    course.endSeconds = seconds;
    return course;
}

// The moment `clock` seconds after the first frame, the music where the
// plan has it, the first frame at 21:00:00.
BreakMoment At(const BreakCourse& course, double clock) {
    // The heard place is filled in only for a fitted plan. Otherwise it keeps its default.
    BreakMoment now;
    now.clockSeconds = clock;
    now.localSecondOfDay = 21 * 3600 + clock;
    if (course.plan.fit == BreakFit::Fitted) now.heard = PlaceAtShowRow(course.plan, clock * kRows);
    now.marginRows = kMargin;
    return now;
}

// Parses the text and applies it at clock seconds, with At supplying the moment.
BreakChange Apply(BreakCourse* course, const char* text, double clock) {
    BreakCommand command;
    std::string reason;
    EXPECT_TRUE(ParseBreakCommand(text, &command, &reason)) << reason;
    return ApplyBreakCommand(course, command, At(*course, clock));
}

// The timeline's 00:00 within half a bar of the clock's end.
void ExpectZeroAtTheEnd(const BreakCourse& course) {
    // Half a bar is 20 rows, one second at 20 rows a second.
    EXPECT_LE(std::abs(double(course.plan.zeroShowRow) - course.endSeconds * kRows),
              kRowsPerBar / 2);
}

// Each case starts from a fresh 757 s course. For "a minute more" at clock 100, the end moves to
// 817 s, which is 21:13:37, and 817 - 100 = 717 s = 11:57 from now. "until 00:10" counts from
// 21:00 into the next day: 11400 s, or 3:08:20 after clock 100. Both end and an earlier time yield
// the soonest reachable end, 130 s.
TEST(BreakCourses, TakeNewEndsFromNow) {
    const struct {
        const char* name;
        const char* command;
        double at;
        double end;
        const char* said;
    } kCases[] = {
        {"a minute more", "add 1:00", 100, 757 + 60,
         "the break ends at 21:13:37, 11:57 from now; the show plays pass 1 of 2, the last cut "
         "at the music's 6:46.00"},
        {"three minutes less", "add -3:00", 500, 757 - 180,
         "the break ends at 21:09:37, 1:17 from now; the show plays pass 2 of 2, the last cut "
         "at the music's 2:46.00"},
        {"until a time of day", "until 21:30", 100, 1800,
         "the break ends at 21:30:00, 28:20 from now; the show plays pass 1 of 5, the last cut "
         "at the music's 3:56.00"},
        {"for a length", "for 5:00", 100, 400,
         "the break ends at 21:06:40, 5:00 from now; the show plays pass 1 of 1, cut at the "
         "music's 6:12.00"},
        {"until the next day, past midnight", "until 00:10", 100, 3 * 3600 + 600,
         "the break ends at 00:10:00, 3:08:20 from now; the show plays pass 1 of 30, the last "
         "cut at the music's 3:56.00"},
        {"end", "end", 100, 130,
         "the break ends as soon as the music allows, at 21:02:10, 0:30 from now; the show plays "
         "pass 1 of 1, cut at the music's 1:42.00"},
        {"an end sooner than the music allows", "until 21:01:50", 100, 130,
         "the music cannot reach the ending sooner than 21:02:10, 0:30 from now (asked: "
         "21:01:50), so the break ends then; the show plays pass 1 of 1, cut at the music's "
         "1:42.00"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        BreakCourse course = Course(757);
        const BreakChange change = Apply(&course, c.command, c.at);
        EXPECT_TRUE(change.accepted);
        EXPECT_TRUE(change.replanned);
        EXPECT_EQ(change.said, c.said);
        // Both the clock's end and the plan's break length follow the new end.
        EXPECT_DOUBLE_EQ(course.endSeconds, c.end);
        EXPECT_DOUBLE_EQ(course.plan.breakSeconds, c.end);
        EXPECT_FALSE(course.held);
        ExpectZeroAtTheEnd(course);
    }
}

// A refused command must leave the end at 757 and the plan's passes unchanged. "add -15:00" at 100
// gives 757 - 900 = -143, which is 243 s = 4:03 before now. At clock 740 the music is at show row
// 14800, past the cut's jump at 14600 and so already in the ending.
TEST(BreakCourses, RefuseWhatCannotBeAndChangeNothing) {
    const struct {
        const char* name;
        const char* command;
        double at;
        const char* said;
    } kCases[] = {
        {"an end in the past", "add -15:00", 100, "the end would be in the past, 4:03 ago"},
        {"more than a day ahead", "add 23:55:00", 100,
         "the end would be more than 24 hours from now"},
        {"a release without a hold", "release", 100, "the clock is not held"},
        {"a change in the ending", "add 5:00", 740,
         "the show has left its loop section and plays its ending; the break ends at 21:12:37, "
         "0:17 from now, as planned"},
        {"a hold in the ending", "hold", 740,
         "the show has left its loop section and plays its ending; the break ends at 21:12:37, "
         "0:17 from now, as planned"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        BreakCourse course = Course(757);
        const BreakPlan before = course.plan;
        const BreakChange change = Apply(&course, c.command, c.at);
        EXPECT_FALSE(change.accepted);
        EXPECT_FALSE(change.replanned);
        EXPECT_EQ(change.said, c.said);
        EXPECT_EQ(course.endSeconds, 757);
        EXPECT_EQ(course.plan.wholePasses, before.wholePasses);
        EXPECT_EQ(course.plan.cutPassRows, before.cutPassRows);
    }
}

// A 6:00 break held at clock 60 stops with 300 s left. SecondsLeft keeps reporting 300 for as long
// as the hold lasts, and a second hold is refused.
TEST(BreakCourses, AHoldRepeatsTheSectionForLongerThanItAndAReleaseGoesOnFromThere) {
    BreakCourse course = Course(6 * 60);  // one pass, cut
    BreakChange change = Apply(&course, "hold", 60);
    ASSERT_TRUE(change.accepted);
    EXPECT_EQ(change.said,
              "the clock stops at 5:00 left, and the loop section repeats until released");
    EXPECT_TRUE(course.held);
    EXPECT_EQ(SecondsLeft(course, 60), 300);
    EXPECT_EQ(SecondsLeft(course, 900), 300);
    EXPECT_FALSE(Apply(&course, "hold", 70).accepted);

    // Held for 20 minutes, three passes: the music goes round the section,
    // its plan kept a day ahead after every jump.
    for (double clock = 61; clock < 1260; clock += 1) {
        const BreakMoment now = At(course, clock);
        KeepHolding(&course, now);
        EXPECT_GE(course.plan.zeroShowRow, (clock + 86000) * kRows);
        EXPECT_EQ(now.heard.musicRow < kShow.loopOutRow, true);
    }
    // By clock 1260 the music has taken three jumps.
    EXPECT_EQ(PlaceAtShowRow(course.plan, 1260 * kRows).jumpsTaken, 3u);

    change = Apply(&course, "release", 1260);
    ASSERT_TRUE(change.accepted);
    // rfind with position 0 can only match at the start, so this checks a prefix. The end is 1260
    // + 300 = 1560 s, which is 21:26:00.
    EXPECT_EQ(change.said.rfind("released after 20:00 held; the break ends at 21:26:00, 5:00 from "
                                "now; the show plays pass 4 of 4, the last cut",
                                0),
              0u)
        << change.said;
    EXPECT_FALSE(course.held);
    EXPECT_DOUBLE_EQ(course.endSeconds, 1260 + 300);
    ExpectZeroAtTheEnd(course);
}

// The hold at 100 freezes 657 s left. The add at 220 first releases the clock, then adds 60 s: 220
// + 657 + 60 = 937 s, which is 21:15:37, 717 s = 11:57 from now.
TEST(BreakCourses, ANewEndWhileHeldReleasesTheClockFirst) {
    BreakCourse course = Course(757);
    ASSERT_TRUE(Apply(&course, "hold", 100).accepted);  // 10:57 left
    const BreakChange change = Apply(&course, "add 1:00", 220);
    EXPECT_EQ(change.said.rfind("released after 2:00 held; the break ends at 21:15:37, 11:57 "
                                "from now",
                                0),
              0u)
        << change.said;
    EXPECT_FALSE(course.held);
    EXPECT_DOUBLE_EQ(course.endSeconds, 220 + 657 + 60);
    ExpectZeroAtTheEnd(course);
}

// A default course has no fitted plan, so only the clock moves. add 2:00 at clock 100 takes 300 to
// 420 s, 21:07:00, 5:20 from now. end is refused, since there is no music to bring to its ending.
// A hold at 110 leaves 420 - 110 = 310 s = 5:10.
TEST(BreakCourses, OfAShowThatCannotBeFittedMoveTheClockOnly) {
    BreakCourse course;  // no plan that fits
    course.endSeconds = 300;
    BreakChange change = Apply(&course, "add 2:00", 100);
    EXPECT_TRUE(change.accepted);
    EXPECT_FALSE(change.replanned);
    EXPECT_EQ(change.said, "the break ends at 21:07:00, 5:20 from now; the show plays as written");
    EXPECT_EQ(course.endSeconds, 420);
    change = Apply(&course, "end", 100);
    EXPECT_FALSE(change.accepted);
    change = Apply(&course, "hold", 110);
    EXPECT_EQ(change.said, "the clock stops at 5:10 left; the show plays as written");
}

}  // namespace
