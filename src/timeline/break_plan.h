// Fitting the show to a break of any length: the timeline's loop section
// repeats, or is shortened, on bar lines, so that the moment its clock reads
// 00:00 comes when the break ends. Pure logic: the show and trackc hand in
// what they read; nothing here draws, plays or asks the system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The music's bar: 120 beats a minute, four beats, 2 s or 40 rows. Every
// jump of the music happens on one.
constexpr int32_t kRowsPerBar = 40;
// The longest break a show is fitted to.
constexpr double kLongestBreakSeconds = 24 * 3600.0;

// What fitting needs to know of a timeline, in rows of the music.
struct BreakTimeline {
    int32_t loopInRow = 0;   // the loop section [loopInRow, loopOutRow), on bar lines
    int32_t loopOutRow = 0;  //   0 <= loopInRow < loopOutRow <= zeroRow
    int32_t zeroRow = 0;     // where the timeline's clock reads 00:00
    int32_t endRow = 0;      // where the show ends (event 107); zeroRow <= endRow
};

enum class BreakFit {
    Fitted,
    TooShort,  // shorter than the opening, the announcement and the ending
    TooLong,   // longer than kLongestBreakSeconds
};

// The passes of a show fitted to a break. Show time runs from the first
// frame; the music's rows run from 0 to the loop out, back to the loop in
// after each whole pass, and after the last pass on from the loop out to the
// end. The last pass may be cut: it leaves the section on a bar line and
// goes on at the loop out. A shortened show has one pass, cut.
struct BreakPlan {
    BreakFit fit = BreakFit::TooShort;
    BreakTimeline timeline;
    double breakSeconds = 0;     // as asked
    double shortestSeconds = 0;  // the shortest break that works
    int64_t wholePasses = 0;     // through the whole section
    bool cutPass = false;        // a last pass follows them, cut
    int32_t cutPassRows = 0;     // how much of the section it plays, from the loop in
    // Rows of show time (from the first frame) when the timeline's clock
    // reads 00:00, and when the show ends.
    int64_t zeroShowRow = 0;
    int64_t endShowRow = 0;
};

// Plans the passes for a break of `breakSeconds` from the first frame: the
// section's rows played in all are the nearest whole number of bars to what
// puts the timeline's 00:00 at the break's end, so it comes there to within
// half a bar. A plan that does not fit holds only the shortest break.
// Constant time, whatever the break.
BreakPlan PlanBreak(const BreakTimeline& timeline, double breakSeconds);

// Where the music leaves its place and goes on at another, in order: the
// loop out to the loop in after each whole pass but the last, and the cut
// pass's bar to the loop out. Empty for a straight run or an unfitted plan.
struct BreakJump {
    int32_t fromRow;
    int32_t toRow;
    bool operator==(const BreakJump&) const = default;
};
std::vector<BreakJump> BreakJumps(const BreakPlan& plan);

// A pass as the plan names it: "pass 2", and the cut pass with its cut,
// "pass 3, cut: 5:46.00-7:12.00 left out (1:26.00)".
std::string FormatPlanPass(const BreakPlan& plan, int64_t pass);

// The plan for a person: one line per stretch (show time, music time, what
// is cut), from the opening to the end. A plan that does not fit gives the
// reason and the shortest break that works, in one line.
std::string FormatBreakPlan(const BreakPlan& plan);
