/*
 * Keeps a running break's state in step with the crew's commands. ApplyBreakCommand first calls
 * Locate, which converts where the music is heard into a show row, finds the first place the music
 * may still change, and checks whether the ending has begun. The command is then checked and
 * turned into a new clock end and, when the show is fitted, a new plan from ReplanBreak. MoveEnd
 * and Hold write the course and the plan. While held, KeepHolding has to be called again after
 * jumps so that the far-ahead hold plan never runs out.
 */
#include "timeline/break_control.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "timeline/show_time.h"
#include "timeline/show_tracks.h"

namespace {

constexpr double kSecondsPerDay = 24 * 3600.0;

// "28:47", "1:02:03": a stretch of time in whole seconds, rounded up as
// the clock rounds its time left.
std::string Duration(double seconds) {
    // Subtracting 1e-9 before rounding up stops a whole value carrying a trace of floating error
    // from gaining a second. 1726.3 still becomes 1727, shown as "28:47", and negative values show
    // as zero.
    return FormatShowTime(std::ceil(std::fmax(0.0, seconds) - 1e-9), TimeForm::WholeHours);
}

std::string MusicTime(int64_t row) {
    return FormatShowTime(static_cast<double>(row) / ROWS_PER_SECOND, TimeForm::Hours);
}

// Where the command finds the show: its show time in rows, and the first
// place where the music may go a new way.
struct Here {
    bool fitted = false;
    double showRow = 0.0;
    PlanPlace from;
    bool inTheEnding = false;
};

Here Locate(const BreakCourse& course, const BreakMoment& now) {
    Here here;
    // An unfitted show plays as written, so its show row is simply the clock and there is no place
    // to replan from.
    here.fitted = course.plan.fit == BreakFit::Fitted;
    if (!here.fitted) {
        here.showRow = now.clockSeconds * ROWS_PER_SECOND;
        return here;
    }
    here.showRow = ShowRowAtPlace(course.plan, now.heard);
    // The replan point lies marginRows beyond what is heard, past the jumps the player has already
    // been given.
    here.from = PlaceAtShowRow(course.plan, here.showRow + now.marginRows);
    // ReplanBreak is called with a target of 0 only to learn whether it reports InTheEnding from
    // here, and the plan it returns is dropped.
    here.inTheEnding = ReplanBreak(course.plan, here.from, 0.0).result == ReplanResult::InTheEnding;
    return here;
}

// The end as a local time of day and as time from now.
std::string EndsAt(const BreakCourse& course, const BreakMoment& now) {
    // The time of day and the countdown are both built from the same `left`, so they always agree.
    const double left = course.endSeconds - now.clockSeconds;
    return FormatTimeOfDay(now.localSecondOfDay + left) + ", " + Duration(left) + " from now";
}

// What the music plays from here on.
std::string Plays(const BreakPlan& plan, double showRow) {
    if (plan.fit != BreakFit::Fitted) return "the show plays as written";
    const BreakTimeline& t = plan.timeline;
    const int64_t passes = plan.wholePasses + (plan.cutPass ? 1 : 0);
    const int64_t length = int64_t{t.loopOutRow} - t.loopInRow;
    std::string text = "the show plays ";
    if (showRow < t.loopInRow) {
        text += "its opening, then " + std::to_string(passes) + " pass" +
                (passes == 1 ? "" : "es") + " of the loop section";
    } else {
        // The pass number comes from the show row. With loopInRow 100, a 50-row section and
        // showRow 230, 130/50 floors to 2, giving pass 3. Once the show row runs past the section,
        // the number is clamped to the last pass.
        const auto pass = static_cast<int64_t>((showRow - t.loopInRow) / double(length)) + 1;
        text += "pass " + std::to_string(std::min(pass, passes)) + " of " + std::to_string(passes);
    }
    if (plan.cutPass) {
        text += std::string(passes == 1 ? ", cut" : ", the last cut") + " at the music's " +
                MusicTime(t.loopInRow + plan.cutPassRows);
    }
    return text;
}

BreakChange Refused(std::string why) {
    BreakChange change;
    change.said = std::move(why);
    return change;
}

// A new end, `endSeconds` on the clock (-infinity: as soon as the music
// allows), and the plan fitted to it from here.
BreakChange MoveEnd(BreakCourse* course, double endSeconds, const Here& here,
                    const BreakMoment& now, const std::string& before) {
    BreakChange change;
    change.accepted = true;
    // Any new end releases a hold, including an add or until given while held.
    course->held = false;
    if (!here.fitted) {
        course->endSeconds = endSeconds;
        change.said = before + "the break ends at " + EndsAt(*course, now) + "; " +
                      Plays(course->plan, here.showRow);
        return change;
    }
    // This is the target row for the timeline's 00:00 in show rows. An end of -infinity makes it
    // -infinity, which ReplanBreak treats as a request for the soonest end.
    const double zeroRow = here.showRow + (endSeconds - now.clockSeconds) * ROWS_PER_SECOND;
    const Replan replan = ReplanBreak(course->plan, here.from, zeroRow);
    course->plan = replan.plan;
    change.replanned = true;
    change.keptJumps = replan.keptJumps;
    // If the music cannot reach the asked end, the clock's end moves to where the new plan
    // actually puts 00:00. Otherwise the clock keeps the asked end, even though the plan rounds
    // 00:00 to the nearest bar.
    const bool soonest = replan.result == ReplanResult::Soonest;
    // The clock tells where the timeline's own 00:00 now comes when the
    // music cannot come to it sooner.
    course->endSeconds =
        soonest
            ? now.clockSeconds + (double(course->plan.zeroShowRow) - here.showRow) / ROWS_PER_SECOND
            : endSeconds;
    // The plan's breakSeconds follows the clock's end, so later replans and reports start from it.
    course->plan.breakSeconds = course->endSeconds;
    std::string ends = "the break ends at " + EndsAt(*course, now);
    // There are three wordings: the soonest end asked for directly by the end command, the soonest
    // end forced by a request that was too early (which quotes the asked time), and the asked end
    // met.
    if (soonest && std::isinf(endSeconds)) {
        ends = "the break ends as soon as the music allows, at " + EndsAt(*course, now);
    } else if (soonest) {
        ends = "the music cannot reach the ending sooner than " + EndsAt(*course, now) +
               " (asked: " + FormatTimeOfDay(now.localSecondOfDay + endSeconds - now.clockSeconds) +
               "), so the break ends then";
    }
    change.said = before + ends + "; " + Plays(course->plan, here.showRow);
    return change;
}

// The plan of a held clock: the section repeating, a long way ahead.
BreakChange Hold(BreakCourse* course, const Here& here, const BreakMoment& now) {
    BreakChange change;
    change.accepted = true;
    if (!here.fitted) return change;
    // Aiming 00:00 a day beyond here keeps the section repeating. breakSeconds records the end the
    // clock would have if it were released now.
    const Replan replan =
        ReplanBreak(course->plan, here.from, here.showRow + kHoldAheadSeconds * ROWS_PER_SECOND);
    course->plan = replan.plan;
    course->plan.breakSeconds = now.clockSeconds + course->heldLeft;
    change.replanned = true;
    change.keptJumps = replan.keptJumps;
    return change;
}

}  // namespace

double SecondsLeft(const BreakCourse& course, double clockSeconds) {
    return course.held ? course.heldLeft : course.endSeconds - clockSeconds;
}

std::string FormatTimeOfDay(double secondOfDay) {
    // Floors the value, then wraps it into one day, negative values included. 90005.7 gives 3605,
    // shown as "01:00:05", and -1 gives "23:59:59".
    auto whole = static_cast<long long>(std::floor(secondOfDay));
    whole = ((whole % 86400) + 86400) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
    return text;
}

BreakChange ApplyBreakCommand(BreakCourse* course, const BreakCommand& command,
                              const BreakMoment& now) {
    const Here here = Locate(*course, now);
    const double left = SecondsLeft(*course, now.clockSeconds);
    // Once the ending plays, every command is refused, hold and release included, and the course
    // is not touched.
    if (here.inTheEnding) {
        return Refused(
            "the show has left its loop section and plays its ending; the break ends at " +
            EndsAt(*course, now) + ", as planned");
    }
    // A new end while held releases the clock first, from where it stood.
    const double end = course->held ? now.clockSeconds + course->heldLeft : course->endSeconds;
    const std::string released =
        course->held
            ? "released after " + Duration(now.clockSeconds - course->heldSince) + " held; "
            : "";
    double newEnd = end;
    switch (command.kind) {
        case BreakCommandKind::Hold: {
            if (course->held) {
                return Refused("the clock is held already, at " + Duration(course->heldLeft) +
                               " left; release lets it go on");
            }
            course->held = true;
            // A hold taken after the end has passed shows 0:00 left instead of a negative time.
            course->heldLeft = std::fmax(0.0, left);
            course->heldSince = now.clockSeconds;
            BreakChange change = Hold(course, here, now);
            change.said = "the clock stops at " + Duration(course->heldLeft) + " left" +
                          (here.fitted ? ", and the loop section repeats until released"
                                       : "; the show plays as written");
            return change;
        }
        case BreakCommandKind::Release:
            if (!course->held) return Refused("the clock is not held");
            return MoveEnd(course, end, here, now, released);
        case BreakCommandKind::Add:
            // Counted from `end`, so while held, "add 1:00" gives a minute more than the frozen
            // time left, measured from now.
            newEnd = end + command.seconds;
            break;
        case BreakCommandKind::Until: {
            // Wraps to the next occurrence within a day. At 23:00 (82800), until 01:00 (3600)
            // gives -79200, plus 86400, so the end is 7200 seconds ahead. The current second
            // itself gives 0, an end of right now.
            double untilThen = command.seconds - now.localSecondOfDay;
            untilThen -= std::floor(untilThen / kSecondsPerDay) * kSecondsPerDay;
            newEnd = now.clockSeconds + untilThen;
            break;
        }
        case BreakCommandKind::For:
            newEnd = now.clockSeconds + command.seconds;
            break;
        case BreakCommandKind::End:
            // An unfitted show has no section to cut short, so end is refused rather than the
            // clock being moved.
            if (!here.fitted) {
                return Refused(
                    "the show cannot be fitted to the break, so it cannot end sooner; it plays as "
                    "written");
            }
            return MoveEnd(course, -std::numeric_limits<double>::infinity(), here, now, released);
    }
    // A negative add can land before now, and add or for can reach beyond a day. Until always
    // stays within one day.
    if (newEnd < now.clockSeconds) {
        return Refused("the end would be in the past, " + Duration(now.clockSeconds - newEnd) +
                       " ago");
    }
    if (newEnd - now.clockSeconds > kSecondsPerDay) {
        return Refused("the end would be more than 24 hours from now");
    }
    return MoveEnd(course, newEnd, here, now, released);
}

BreakChange KeepHolding(BreakCourse* course, const BreakMoment& now) {
    const Here here = Locate(*course, now);
    // Returns a default change, neither accepted nor replanned, when there is nothing to renew, so
    // the caller plays on unchanged.
    if (!course->held || here.inTheEnding) return {};
    return Hold(course, here, now);
}
