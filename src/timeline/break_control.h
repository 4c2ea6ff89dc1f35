// The break as the crew's commands leave it while the show runs: its end on
// the clock, a clock held, and the plan the music follows, fitted again
// from where it is heard. Pure logic: the director hands in the moment and
// plays what comes out; --plan plays it along the plan alone.
#pragma once

#include <string>

#include "timeline/break_command.h"
#include "timeline/break_plan.h"

struct BreakCourse {
    // The plan the music follows; one that does not fit when the show
    // cannot be fitted, and plays as written under the clock.
    BreakPlan plan;
    double endSeconds = 0.0;  // the break's end on the clock, from the first frame
    bool held = false;
    double heldLeft = 0.0;   // the time left when the clock stopped
    double heldSince = 0.0;  // on the clock
};

// The music first goes a new way at least this far ahead of what is heard.
constexpr double kLeastReplanMarginSeconds = 0.25;

// A held clock's plan keeps the section repeating for this long ahead.
constexpr double kHoldAheadSeconds = 24 * 3600.0;

// The moment a command is applied at.
struct BreakMoment {
    double clockSeconds = 0.0;      // the clock's time since the first frame
    double localSecondOfDay = 0.0;  // the local time of day then
    PlanPlace heard;                // where the music is heard, on the plan's way
    // How far ahead of what is heard the music may first go a new way: the
    // jumps it has been given up to there stand.
    double marginRows = 0.0;
};

// What a command did, or why it did nothing.
struct BreakChange {
    bool accepted = false;
    // What the show does now and when the break ends, or the reason it is
    // refused; one sentence, local times of day.
    std::string said;
    // A new plan: its first keptJumps jumps are the old one's.
    bool replanned = false;
    size_t keptJumps = 0;
};

// Applies `command` to the course at `now`. Refused, the course as it was:
// an end in the past or more than a day ahead, a hold while held, a release
// while not, and every change once the music has left its loop section.
// An end sooner than the music allows from here is the soonest it allows.
BreakChange ApplyBreakCommand(BreakCourse* course, const BreakCommand& command,
                              const BreakMoment& now);

// A held course's plan, once the music has taken a jump: kHoldAheadSeconds
// ahead again, so a hold lasts as long as it is not released.
BreakChange KeepHolding(BreakCourse* course, const BreakMoment& now);

// The clock's time left at `clockSeconds`: frozen while held.
double SecondsLeft(const BreakCourse& course, double clockSeconds);

// "21:30:05": a local time of day, whole seconds, past midnight as the
// next day's.
std::string FormatTimeOfDay(double secondOfDay);
