#include "timeline/break_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "timeline/show_time.h"
#include "timeline/show_tracks.h"

BreakPlan PlanBreak(const BreakTimeline& timeline, double breakSeconds) {
    BreakPlan plan;
    plan.timeline = timeline;
    plan.breakSeconds = breakSeconds;
    const int64_t in = timeline.loopInRow, out = timeline.loopOutRow;
    const int64_t length = out - in;
    // Everything that plays before the clock's 00:00 but the section.
    const int64_t fixedRows = in + (timeline.zeroRow - out);
    plan.shortestSeconds = static_cast<double>(fixedRows) / ROWS_PER_SECOND;
    if (!(breakSeconds >= plan.shortestSeconds)) return plan;  // NaN too
    if (breakSeconds > kLongestBreakSeconds) {
        plan.fit = BreakFit::TooLong;
        return plan;
    }
    plan.fit = BreakFit::Fitted;
    const double sectionRows = breakSeconds * ROWS_PER_SECOND - static_cast<double>(fixedRows);
    const int64_t played =
        static_cast<int64_t>(std::floor(sectionRows / kRowsPerBar + 0.5)) * kRowsPerBar;
    // A section of no rows is no timeline ReadBreakTimeline gives.
    plan.wholePasses = length > 0 ? played / length : 0;
    plan.cutPassRows = static_cast<int32_t>(length > 0 ? played % length : 0);
    plan.cutPass = plan.cutPassRows > 0 || plan.wholePasses == 0;
    plan.zeroShowRow = fixedRows + played;
    plan.endShowRow = plan.zeroShowRow + (timeline.endRow - timeline.zeroRow);
    return plan;
}

std::vector<BreakJump> BreakJumps(const BreakPlan& plan) {
    std::vector<BreakJump> jumps;
    if (plan.fit != BreakFit::Fitted) return jumps;
    const BreakTimeline& t = plan.timeline;
    jumps.reserve(static_cast<size_t>(plan.wholePasses) + 1);
    for (int64_t pass = 1; pass <= plan.wholePasses; ++pass) {
        if (pass < plan.wholePasses || plan.cutPass) jumps.push_back({t.loopOutRow, t.loopInRow});
    }
    if (plan.cutPass) jumps.push_back({t.loopInRow + plan.cutPassRows, t.loopOutRow});
    return jumps;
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
    return FormatShowTime(
        static_cast<int64_t>(std::floor(seconds * ROWS_PER_SECOND)) / ROWS_PER_SECOND,
        TimeForm::Hours);
}

}  // namespace

std::string FormatPlanPass(const BreakPlan& plan, int64_t pass) {
    const BreakTimeline& t = plan.timeline;
    std::string name = "pass " + std::to_string(pass);
    if (!plan.cutPass || pass != plan.wholePasses + 1) return name;
    const int64_t cut = t.loopInRow + plan.cutPassRows;
    return name + ", cut: " + FormatShowTime(cut / ROWS_PER_SECOND, TimeForm::Hours) + "-" +
           FormatShowTime(t.loopOutRow / ROWS_PER_SECOND, TimeForm::Hours) + " left out (" +
           FormatShowTime((t.loopOutRow - cut) / ROWS_PER_SECOND, TimeForm::Hours) + ")";
}

std::string FormatBreakPlan(const BreakPlan& plan) {
    const BreakTimeline& t = plan.timeline;
    if (plan.fit == BreakFit::TooShort) {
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
    text += PlanLine(0, 0, t.loopInRow, "the opening and the announcement");
    int64_t show = t.loopInRow;
    for (int64_t pass = 1; pass <= passes; ++pass) {
        const bool cut = plan.cutPass && pass == passes;
        const int64_t to = cut ? t.loopInRow + plan.cutPassRows : t.loopOutRow;
        text += PlanLine(show, t.loopInRow, to, FormatPlanPass(plan, pass));
        show += to - t.loopInRow;
    }
    text += PlanLine(show, t.loopOutRow, t.endRow,
                     "the ending: the timeline's 00:00 at " +
                         FormatShowTime(plan.zeroShowRow / ROWS_PER_SECOND, TimeForm::Hours));
    return text;
}
