/*
 * Fits a show made of an opening, a repeatable loop section and an ending to a break length, by
 * choosing how many passes of the section to play, with the last one possibly cut short. PlanBreak
 * builds the first plan, and ReplanBreak refits it mid-show while keeping the passes already
 * heard. Show rows count time as heard and music rows count the position in the written music.
 * PlaceAtShowRow and ShowRowAtPlace convert between the two using the plan's jumps, which
 * BreakJumps lists for the player. PlanStretches and the Format functions describe the same plan
 * as text.
 */
#include "timeline/break_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "timeline/show_time.h"
#include "timeline/show_tracks.h"

namespace {

// Everything that plays before the clock's 00:00 but the section.
int64_t FixedRows(const BreakTimeline& t) {
    // The opening's rows up to loopInRow plus the rows from loopOutRow to the 00:00 row. A break
    // shorter than this cannot be fitted.
    return t.loopInRow + (int64_t{t.zeroRow} - t.loopOutRow);
}

int64_t SectionLength(const BreakTimeline& t) {
    return int64_t{t.loopOutRow} - t.loopInRow;
}

// The section's rows a plan plays in all.
int64_t PlayedRows(const BreakPlan& plan) {
    return plan.wholePasses * SectionLength(plan.timeline) + plan.cutPassRows;
}

// Lays `played` rows of the section out in passes, `passesDone` of them
// played through already: whole passes, then one cut on a bar line. A pass
// that has begun and plays no further is cut where it begins, which for
// the first is the shortest break.
void LayOutPasses(BreakPlan* plan, int64_t played, int64_t passesDone) {
    const BreakTimeline& t = plan->timeline;
    // A section of no rows is no timeline ReadBreakTimeline gives.
    const int64_t length = SectionLength(t);
    // With a 100-row section: played 250 gives 2 whole passes and a 50-row cut pass. Played 200
    // with passesDone 0 gives 2 whole passes and no cut. Played 0 with passesDone 0 gives no whole
    // pass and a 0-row cut, a jump straight from loopInRow to loopOutRow.
    plan->wholePasses = length > 0 ? played / length : 0;
    plan->cutPassRows = static_cast<int32_t>(length > 0 ? played % length : 0);
    // Also set when nothing remains but the whole passes equal those already done, because the
    // pass under way is then cut where it begins.
    plan->cutPass = plan->cutPassRows > 0 || plan->wholePasses == passesDone;
    plan->zeroShowRow = FixedRows(t) + played;
    plan->endShowRow = plan->zeroShowRow + (t.endRow - t.zeroRow);
}

// The nearest whole number of bars of the section that puts the timeline's
// 00:00 at `zeroShowRow`, in rows; NaN for NaN.
double NearestPlayedRows(const BreakTimeline& t, double zeroShowRow) {
    // Adding 0.5 before flooring rounds to the nearest bar, so a target 1.6 bars past the fixed
    // rows gives 2 bars and 1.4 gives 1.
    return std::floor((zeroShowRow - double(FixedRows(t))) / kRowsPerBar + 0.5) * kRowsPerBar;
}

}  // namespace

BreakPlan PlanBreak(const BreakTimeline& timeline, double breakSeconds) {
    BreakPlan plan;
    plan.timeline = timeline;
    plan.breakSeconds = breakSeconds;
    plan.shortestSeconds = static_cast<double>(FixedRows(timeline)) / ROWS_PER_SECOND;
    // The test is negated so that NaN also returns here, with fit left at its default and no
    // passes laid out.
    if (!(breakSeconds >= plan.shortestSeconds)) return plan;  // NaN too
    if (breakSeconds > kLongestBreakSeconds) {
        plan.fit = BreakFit::TooLong;
        return plan;
    }
    plan.fit = BreakFit::Fitted;
    // 00:00 lands on a whole bar, so the fitted break can differ from the one asked for by up to
    // half a bar.
    const double played = NearestPlayedRows(timeline, breakSeconds * ROWS_PER_SECOND);
    LayOutPasses(&plan, static_cast<int64_t>(played), 0);
    return plan;
}

std::vector<BreakJump> BreakJumps(const BreakPlan& plan) {
    std::vector<BreakJump> jumps;
    if (plan.fit != BreakFit::Fitted) return jumps;
    const BreakTimeline& t = plan.timeline;
    jumps.reserve(static_cast<size_t>(BackJumpCount(plan)) + 1);
    // Each back jump goes from loopOutRow to loopInRow. Without a cut, the last whole pass runs on
    // into the ending, so 3 whole passes give 2 jumps. With a cut, 3 back jumps are followed by
    // the forward jump from the cut row to loopOutRow.
    for (int64_t pass = 1; pass <= BackJumpCount(plan); ++pass) {
        jumps.push_back({t.loopOutRow, t.loopInRow});
    }
    if (plan.cutPass) jumps.push_back({t.loopInRow + plan.cutPassRows, t.loopOutRow});
    return jumps;
}

int64_t BackJumpCount(const BreakPlan& plan) {
    if (plan.fit != BreakFit::Fitted || plan.wholePasses == 0) return 0;
    return plan.wholePasses - (plan.cutPass ? 0 : 1);
}

namespace {

size_t JumpCount(const BreakPlan& plan) {
    return static_cast<size_t>(BackJumpCount(plan)) + (plan.cutPass ? 1 : 0);
}

}  // namespace

PlanPlace PlaceAtShowRow(const BreakPlan& plan, double showRow) {
    const BreakTimeline& t = plan.timeline;
    const double intoSection = showRow - t.loopInRow;
    // Before the section, the music row equals the show row and no jump has been taken.
    if (intoSection < 0.0) return {showRow, 0};
    const auto played = static_cast<double>(PlayedRows(plan));
    // Beyond all played rows the music is in the ending with every jump taken, continuing from
    // loopOutRow by the overshoot.
    if (intoSection >= played) return {t.loopOutRow + (intoSection - played), JumpCount(plan)};
    const auto length = static_cast<double>(SectionLength(t));
    // Each full section length counts as one back jump taken. With loopInRow 200, a 100-row
    // section and showRow 450, the place is 250 rows in: 2 passes, music row 250, 2 jumps taken.
    const double passes = std::floor(intoSection / length);
    return {t.loopInRow + (intoSection - passes * length), static_cast<size_t>(passes)};
}

double ShowRowAtPlace(const BreakPlan& plan, const PlanPlace& place) {
    const BreakTimeline& t = plan.timeline;
    const auto backs = static_cast<size_t>(BackJumpCount(plan));
    // Inverse of PlaceAtShowRow: each back jump taken adds one section length back.
    double showRow =
        place.musicRow + static_cast<double>(std::min(place.jumpsTaken, backs) * SectionLength(t));
    // Past a cut, the rest of its pass was never played.
    if (plan.cutPass && place.jumpsTaken > backs) {
        showRow -= t.loopOutRow - (t.loopInRow + plan.cutPassRows);
    }
    return showRow;
}

Replan ReplanBreak(const BreakPlan& plan, const PlanPlace& from, double zeroShowRow) {
    Replan replan;
    replan.plan = plan;
    replan.keptJumps = from.jumpsTaken;
    const BreakTimeline& t = plan.timeline;
    const auto backs = static_cast<size_t>(BackJumpCount(plan));
    // No refit happens when the show is unfitted, already in the ending, or past the cut jump. The
    // plan is returned as it was, every one of its jumps counts as kept, and the result stays at
    // its default.
    if (plan.fit != BreakFit::Fitted || from.musicRow >= t.loopOutRow || from.jumpsTaken > backs) {
        replan.keptJumps = JumpCount(plan);
        return replan;
    }
    // What the way from here cannot do without: the passes behind, and this
    // one to its next bar line.
    const auto nextBar = static_cast<int64_t>(std::ceil(from.musicRow / kRowsPerBar)) * kRowsPerBar;
    // These are the rows already committed. With one jump taken, loopInRow 200, a 100-row section,
    // music at 233 and 16-row bars, nextBar is 240 and fewest is 100 + 40 = 140.
    const int64_t fewest = static_cast<int64_t>(from.jumpsTaken) * SectionLength(t) +
                           std::max<int64_t>(0, nextBar - t.loopInRow);
    // NaN and -infinity ask for the soonest; a billion bars is beyond any break.
    const double nearest = std::min(NearestPlayedRows(t, zeroShowRow), 1e9 * kRowsPerBar);
    // The test is negated so that NaN, -infinity and any target short of fewest all count as
    // sooner.
    const bool sooner = !(nearest >= double(fewest));
    // passesDone is the number of jumps taken. When fewest is exactly those whole passes, as with
    // music on a bar line at loopInRow, the current pass becomes a 0-row cut and the music goes
    // straight on to the ending.
    LayOutPasses(&replan.plan, sooner ? fewest : static_cast<int64_t>(nearest),
                 static_cast<int64_t>(from.jumpsTaken));
    replan.result = sooner ? ReplanResult::Soonest : ReplanResult::Met;
    return replan;
}

std::vector<PlanStretch> PlanStretches(const BreakPlan& plan) {
    std::vector<PlanStretch> stretches;
    if (plan.fit != BreakFit::Fitted) return stretches;
    const BreakTimeline& t = plan.timeline;
    const int64_t passes = plan.wholePasses + (plan.cutPass ? 1 : 0);
    stretches.reserve(static_cast<size_t>(passes) + 2);
    auto add = [&](PlanPart part, int64_t pass, int32_t from, int32_t to) {
        // Each stretch starts where the previous one ended in show rows, so show time runs without
        // gaps while the music rows restart at loopInRow for each pass.
        const int64_t show = stretches.empty() ? 0 : stretches.back().showTo;
        // The third value marks a pass that stops short of loopOutRow, which is the cut pass,
        // including a cut of zero rows.
        stretches.push_back({part, pass, part == PlanPart::Pass && to < t.loopOutRow, show,
                             show + (to - from), from, to});
    };
    add(PlanPart::Opening, 0, 0, t.loopInRow);
    for (int64_t pass = 1; pass <= passes; ++pass) {
        const bool cut = plan.cutPass && pass == passes;
        add(PlanPart::Pass, pass, t.loopInRow, cut ? t.loopInRow + plan.cutPassRows : t.loopOutRow);
    }
    add(PlanPart::Ending, 0, t.loopOutRow, t.endRow);
    return stretches;
}

namespace {

// A span of show time, the music it plays and what it leaves out.
std::string PlanLine(int64_t showFrom, int64_t musicFrom, int64_t musicTo,
                     const std::string& what) {
    const std::string show =
        FormatShowTime(showFrom / ROWS_PER_SECOND, TimeForm::Hours) + "-" +
        FormatShowTime((showFrom + (musicTo - musicFrom)) / ROWS_PER_SECOND, TimeForm::Hours);
    const std::string music = FormatShowTime(musicFrom / ROWS_PER_SECOND, TimeForm::Hours) + "-" +
                              FormatShowTime(musicTo / ROWS_PER_SECOND, TimeForm::Hours);
    char text[160];
    std::snprintf(text, sizeof text, "  show %-23s  music %-17s  ", show.c_str(), music.c_str());
    return text + what + "\n";
}

// Seconds asked for, to the hundredth: the plan's own rows are whole.
std::string Seconds(double seconds) {
    // Rounds the asked seconds down to a whole row first, so the figure sits on the same row grid
    // as the plan.
    return FormatShowTime(
        static_cast<int64_t>(std::floor(seconds * ROWS_PER_SECOND)) / ROWS_PER_SECOND,
        TimeForm::Hours);
}

}  // namespace

std::string FormatPlanPass(const BreakPlan& plan, int64_t pass) {
    const BreakTimeline& t = plan.timeline;
    std::string name = "pass " + std::to_string(pass);
    // Only the last pass of a cut plan carries the cut detail; every other pass is just "pass N".
    if (!plan.cutPass || pass != plan.wholePasses + 1) return name;
    const int64_t cut = t.loopInRow + plan.cutPassRows;
    return name + ", cut: " + FormatShowTime(cut / ROWS_PER_SECOND, TimeForm::Hours) + "-" +
           FormatShowTime(t.loopOutRow / ROWS_PER_SECOND, TimeForm::Hours) + " left out (" +
           FormatShowTime((t.loopOutRow - cut) / ROWS_PER_SECOND, TimeForm::Hours) + ")";
}

std::string FormatBreakPlan(const BreakPlan& plan) {
    const BreakTimeline& t = plan.timeline;
    if (plan.fit == BreakFit::TooShort) {
        // The shortest break is rounded up to a whole row, so the figure quoted is long enough.
        return "a break of " + Seconds(plan.breakSeconds) +
               " is too short for the opening, the announcement and the ending: the shortest "
               "break that works is " +
               FormatShowTime(
                   static_cast<int64_t>(std::ceil(plan.shortestSeconds * ROWS_PER_SECOND)) /
                       ROWS_PER_SECOND,
                   TimeForm::Hours) +
               "\n";
    }
    if (plan.fit == BreakFit::TooLong) {
        return "a break of " + Seconds(plan.breakSeconds) + " is longer than the " +
               std::to_string(static_cast<int>(kLongestBreakSeconds / 3600)) +
               " hours a show is fitted to\n";
    }
    const int64_t passes = plan.wholePasses + (plan.cutPass ? 1 : 0);
    std::string text = "a break of " + Seconds(plan.breakSeconds) + ": " + std::to_string(passes) +
                       " pass" + (passes == 1 ? "" : "es") + " of the loop section " +
                       FormatShowTime(t.loopInRow / ROWS_PER_SECOND, TimeForm::Hours) + "-" +
                       FormatShowTime(t.loopOutRow / ROWS_PER_SECOND, TimeForm::Hours) +
                       "; the timeline's 00:00 at " +
                       FormatShowTime(plan.zeroShowRow / ROWS_PER_SECOND, TimeForm::Hours) +
                       ", the show ends at " +
                       FormatShowTime(plan.endShowRow / ROWS_PER_SECOND, TimeForm::Hours) + "\n";
    // Writes one line per stretch: the opening, each pass in turn, then the ending.
    for (const PlanStretch& stretch : PlanStretches(plan)) {
        std::string what = "the opening and the announcement";
        if (stretch.part == PlanPart::Pass) {
            what = FormatPlanPass(plan, stretch.pass);
        } else if (stretch.part == PlanPart::Ending) {
            what = "the ending: the timeline's 00:00 at " +
                   FormatShowTime(plan.zeroShowRow / ROWS_PER_SECOND, TimeForm::Hours);
        }
        text += PlanLine(stretch.showFrom, stretch.musicFrom, stretch.musicTo, what);
    }
    return text;
}
