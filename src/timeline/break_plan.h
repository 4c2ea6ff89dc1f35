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

// The jumps back to the loop in among them.
int64_t BackJumpCount(const BreakPlan& plan);

// Where the music stands on a plan's way: its row, and how many of the
// plan's jumps it has taken.
struct PlanPlace {
    double musicRow = 0.0;
    size_t jumpsTaken = 0;
};
// The place `showRow` rows of show time after the first frame; at a jump's
// row the jump is taken. A fitted plan only.
PlanPlace PlaceAtShowRow(const BreakPlan& plan, double showRow);
// The show time, in rows, at a place on the plan's way.
double ShowRowAtPlace(const BreakPlan& plan, const PlanPlace& place);

// A plan fitted again while it plays: the passes from here on are chosen
// anew, what has played stays. `from` is the first place where the music
// may go a new way (a little ahead of what is heard, so that the jumps
// already given to it stand); the next bar line from there is the first
// new jump's place. The section's rows are the nearest whole number of
// bars that puts the timeline's 00:00 at `zeroShowRow` (show rows from the
// first frame; -infinity: as soon as the music allows), or the fewest the
// way from here allows. In the ending nothing can change. Constant time.
enum class ReplanResult {
    Met,          // 00:00 within half a bar of the row asked for
    Soonest,      // the row asked for comes sooner: the shortest way from here
    InTheEnding,  // past the loop section: the plan as it was
};
struct Replan {
    ReplanResult result = ReplanResult::InTheEnding;
    BreakPlan plan;
    // The new plan's first jumps, which are the old one's: the music may
    // have taken them, or be about to.
    size_t keptJumps = 0;
};
Replan ReplanBreak(const BreakPlan& plan, const PlanPlace& from, double zeroShowRow);

// One stretch of a plan's way: show time and music time in rows.
enum class PlanPart { Opening, Pass, Ending };
struct PlanStretch {
    PlanPart part = PlanPart::Opening;
    int64_t pass = 0;  // from 1, for a pass
    bool cut = false;  // a pass that leaves the section before the loop out
    int64_t showFrom = 0, showTo = 0;
    int32_t musicFrom = 0, musicTo = 0;
};
// From the opening to the end; none for a plan that does not fit.
std::vector<PlanStretch> PlanStretches(const BreakPlan& plan);

// The plan for a person: one line per stretch (show time, music time, what
// is cut), from the opening to the end. A plan that does not fit gives the
// reason and the shortest break that works, in one line.
std::string FormatBreakPlan(const BreakPlan& plan);
