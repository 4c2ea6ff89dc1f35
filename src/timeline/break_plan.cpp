#include "timeline/break_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "timeline/show_tracks.h"

namespace {

constexpr int32_t kAnnouncementScene = 1;
constexpr int32_t kClockScene = 2;
constexpr int32_t kClosingScene = 5;
constexpr int32_t kEndEvent = 107;

// A control value as the director reads it: truncated toward zero, 0 where
// no int32 holds it.
int32_t ControlNumber(const KeyTrack* track, double row) {
    const float value = SampleKeyTrack(track, row);
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<int32_t>(value);
}

// After its last key a track holds its value: nothing new happens there.
int64_t SettledRow(const KeyTrack* track) {
    return track && track->keyCount > 0 ? track->keys[track->keyCount - 1].row : 0;
}

std::string Clock(int64_t row) {
    return FormatShowTime(row);
}

}  // namespace

bool ReadBreakTimeline(const KeyTrack* control1, const KeyTrack* control2,
                       const trackc::LoopSection& loop, int32_t clockSeconds, int32_t lastRow,
                       BreakTimeline* timeline, std::vector<std::string>* problems) {
    const size_t problemsBefore = problems->size();
    int64_t clockStart = -1, afterAnnouncement = 0, closing = -1, end = -1;
    const int64_t scanTo =
        std::min<int64_t>(lastRow, std::max(SettledRow(control1), SettledRow(control2)) + 1);
    for (int64_t row = 0; row <= scanTo; ++row) {
        const double at = static_cast<double>(row);
        if (ControlNumber(control2, at) == kEndEvent) {
            end = row;
            break;
        }
        const int32_t scene = ControlNumber(control1, at);
        if (scene == kAnnouncementScene) afterAnnouncement = row + 1;
        if (scene == kClockScene && clockStart < 0) clockStart = row;
        if (scene == kClosingScene && closing < 0) closing = row;
    }

    const std::string in = "the loop in " + Clock(loop.inRow);
    const std::string out = "the loop out " + Clock(loop.outRow);
    for (const auto& [row, name] : {std::pair{loop.inRow, &in}, std::pair{loop.outRow, &out}}) {
        if (row % kRowsPerBar != 0) {
            problems->push_back(*name + " is not on a bar line (a bar is " +
                                std::to_string(kRowsPerBar) + " rows, 2 s of music)");
        }
    }
    if (loop.inRow < 0 || loop.outRow <= loop.inRow) {
        problems->push_back(out + " does not come after " + in);
    }
    if (loop.outRow > lastRow) {
        problems->push_back(out + " lies beyond the music's end at " + Clock(lastRow));
    }
    if (afterAnnouncement > loop.inRow) {
        problems->push_back(in + " comes before the announcement (scene 1) ends at " +
                            Clock(afterAnnouncement) + ": it would be heard again");
    }
    int64_t zero = -1;
    if (clockStart < 0) {
        problems->push_back("no row of scene 2 starts the clock, so no 00:00 can be fitted");
    } else {
        zero = clockStart + int64_t{clockSeconds} * static_cast<int64_t>(ROWS_PER_SECOND);
        if (loop.inRow < clockStart) {
            problems->push_back(in + " comes before the clock starts (scene 2) at " +
                                Clock(clockStart));
        }
        if (loop.outRow > zero) {
            problems->push_back(out + " comes after the clock reads 00:00 at " + Clock(zero));
        }
    }
    if (closing >= 0 && loop.outRow > closing) {
        problems->push_back(out + " comes after the closing word (scene 5) at " + Clock(closing));
    }
    if (end >= 0 && loop.outRow > end) {
        problems->push_back(out + " comes after the show ends (event 107) at " + Clock(end));
    }
    const int64_t showEnd = end >= 0 ? end : lastRow;
    if (zero > showEnd) {
        problems->push_back("the show ends at " + Clock(showEnd) +
                            ", before its clock reads 00:00 at " + Clock(zero));
    }
    if (problems->size() != problemsBefore) return false;
    *timeline = BreakTimeline{loop.inRow, loop.outRow, static_cast<int32_t>(zero),
                              static_cast<int32_t>(showEnd)};
    return true;
}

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

std::string FormatShowTime(int64_t rows) {
    const int64_t hundredths = rows * 100 / static_cast<int64_t>(ROWS_PER_SECOND);
    const int64_t seconds = hundredths / 100;
    char text[48];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02d:%02d.%02d",
                      static_cast<long long>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                      static_cast<int>(seconds % 60), static_cast<int>(hundredths % 100));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02d.%02d", static_cast<long long>(seconds / 60),
                      static_cast<int>(seconds % 60), static_cast<int>(hundredths % 100));
    }
    return text;
}

namespace {

// A span of show time, the music it plays and what it leaves out.
std::string PlanLine(int64_t showFrom, int64_t musicFrom, int64_t musicTo,
                     const std::string& what) {
    const std::string show = Clock(showFrom) + "-" + Clock(showFrom + (musicTo - musicFrom));
    const std::string music = Clock(musicFrom) + "-" + Clock(musicTo);
    char text[160];
    std::snprintf(text, sizeof text, "  show %-23s  music %-17s  ", show.c_str(), music.c_str());
    return text + what + "\n";
}

// Seconds asked for, to the hundredth: the plan's own rows are whole.
std::string Seconds(double seconds) {
    return Clock(static_cast<int64_t>(std::floor(seconds * ROWS_PER_SECOND)));
}

}  // namespace

std::string FormatBreakPlan(const BreakPlan& plan) {
    const BreakTimeline& t = plan.timeline;
    if (plan.fit == BreakFit::TooShort) {
        return "a break of " + Seconds(plan.breakSeconds) +
               " is too short for the opening, the announcement and the ending: the shortest "
               "break that works is " +
               Clock(static_cast<int64_t>(std::ceil(plan.shortestSeconds * ROWS_PER_SECOND))) +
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
                       Clock(t.loopInRow) + "-" + Clock(t.loopOutRow) +
                       "; the clock reads 00:00 at " + Clock(plan.zeroShowRow) +
                       ", the show ends at " + Clock(plan.endShowRow) + "\n";
    text += PlanLine(0, 0, t.loopInRow, "the opening and the announcement");
    int64_t show = t.loopInRow;
    for (int64_t pass = 1; pass <= passes; ++pass) {
        const bool cut = plan.cutPass && pass == passes;
        const int64_t to = cut ? t.loopInRow + plan.cutPassRows : t.loopOutRow;
        std::string what = "pass " + std::to_string(pass);
        if (cut) {
            what += ", cut: " + Clock(to) + "-" + Clock(t.loopOutRow) + " left out (" +
                    Clock(t.loopOutRow - to) + ")";
        }
        text += PlanLine(show, t.loopInRow, to, what);
        show += to - t.loopInRow;
    }
    text += PlanLine(show, t.loopOutRow, t.endRow,
                     "the ending: the clock reads 00:00 at " + Clock(plan.zeroShowRow));
    return text;
}
