// A show fitted to a break (--for, --until): what fitting reads of the
// show's timeline, by the show's rules; the plan made before the first frame
// and handed to the music; and what the frames do differently while it
// plays: after each jump the run goes on as a straight run has it at the
// new place, and a voice line is heard in the first pass only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/countdown.h"
#include "timeline/break_plan.h"
#include "timeline/key_track.h"
#include "timeline/track_text.h"

// Reads the facts of the show's timeline from its two control tracks, row by
// row as the director reads them, from row 0 to `lastRow` (the music's end):
// the clock starts with the first row of the scene that starts the countdown
// and reads 00:00 kCountdownFromSeconds later; the announcement is every row
// of its scene, the closing word every row of its scene; the show ends with
// the first row of the event that ends it. True when `loop` can be fitted:
// its ends on bar lines within the music, the section after the clock's
// start and the announcement, and before the clock's 00:00, the closing word
// and the end. Otherwise false, with one sentence per reason in *problems.
bool ReadBreakTimeline(const KeyTrack* control1, const KeyTrack* control2,
                       const trackc::LoopSection& loop, int32_t lastRow, BreakTimeline* timeline,
                       std::vector<std::string>* problems);

// What the show knows of its timeline for fitting, read before any window
// opens: the timeline, or why it cannot be fitted.
struct BreakSetup {
    std::optional<BreakTimeline> timeline;
    std::string whyNot;  // one sentence, when there is no timeline
};

// Reads the control tracks and the loop section from the timeline source
// `timelineSource` (a rehearsal's), or from their files under res/ when it
// is empty, and the music's length from its file.
BreakSetup ReadShowBreak(const std::string& timelineSource);

// A break asked for: its length from the first frame, or the local time of
// day it ends at; the first frame's local time on the show's own clock
// (negative: the system's); the clock that counts from the first frame
// (null: the system's monotonic clock).
struct BreakRequest {
    int forSeconds = -1;
    int untilSecondOfDay = -1;
    int startAtSecondOfDay = -1;
    ShowClock showClock = nullptr;
    BreakSetup setup;
};

// The break's length when the first frame is at `localSecondsOfDay`: the
// length asked for, or the time to the next moment at the time of day
// asked for (past midnight too), less than a day.
double BreakSecondsAt(const BreakRequest& request, double localSecondsOfDay);
// The same at the first frame's local time now: the show's own, or the
// system's.
double BreakSecondsNow(const BreakRequest& request);

// The plan for the break, when the timeline can be fitted; a plan of no
// fit otherwise.
BreakPlan PlanShowBreak(const BreakRequest& request, double breakSeconds);

// Asks InitDemo to fit the show to this break. Before InitDemo.
void FitShowToBreak(const BreakRequest& request);
// Whether a break was asked for: the show then runs under its clock.
bool BreakRequested();
// Back to the plain show, for the next InitDemo; the clock shows the
// countdown again. Tests run one show after another.
void ForgetBreak();
// Called by InitDemo after the sound and the tracks have opened and just
// before the music starts, when a break was asked for: plans it for its
// length now, hands the jumps to the music and starts the clock on the
// time left. A timeline that cannot be fitted is said once on standard
// error, and plays as written under the clock.
void StartFittedShow();
// The plan the show plays; null when no break was asked for or it was not
// fitted.
const BreakPlan* FittedPlan();
// The show fitted again while it plays: `plan` from now on, its first
// `keptJumps` jumps those of the plan before (the music may have taken
// them, or be about to), the rest in place of those to come. A rehearsal's
// saved timeline is fitted to its break from then on.
void PlayBreakPlan(const BreakPlan& plan, size_t keptJumps);
// The local time of day now on the break's clock: a still's or a capture's
// own (from --start-at), or the system's.
double BreakLocalSecondsOfDay();

// Called once a frame, before its event: true when the music has jumped
// since the last call, and the frame is to put the run as a straight run
// has it at the new row.
bool FollowBreakJumps();
// False for a voice event at `row` in a later pass through the loop
// section: the line was heard in the first, and the music plays on.
bool VoiceLinePlaysAt(double row);

// For a rehearsal: after a seek to `musicSeconds`, the jumps still to come
// from there: none taken before the loop in, all after the loop out, and
// inside the section the pass it was in (the pass before, past a cut
// pass's cut).
void KeepBreakPlanAfterSeek(double musicSeconds);
// For a rehearsal whose timeline has just been compiled again (its tracks
// in use, its loop section `loop`): the same break planned on it, the pass
// kept as after a seek. A timeline that can no longer be fitted plays as
// written under the clock, said once on standard error.
void RefitShowToTimeline(const std::optional<trackc::LoopSection>& loop);

// Show seconds since the first frame of the fitted show at the music's
// place now and the jumps taken: a rehearsal's clock, which follows the
// music through pauses and seeks.
double FittedShowSecondsOfMusic();
