#include "shell/break_options.h"

#include <cstdio>
#include <string>

#include "director/break_fit.h"
#include "shell/offscreen_show.h"
#include "timeline/show_time.h"
#include "timeline/show_tracks.h"

namespace {

// The clock the break's time left is counted on: a still's or a capture's
// own frames, a rehearsal's music (through its pauses and seeks), or the
// system's monotonic clock from the first frame.
ShowClock ClockOfMode(RunMode mode) {
    switch (mode) {
        case RunMode::Still:
        case RunMode::Capture:
            return OffscreenShowSeconds;
        case RunMode::Rehearse:
            return FittedShowSecondsOfMusic;
        case RunMode::Show:
        case RunMode::Help:
        case RunMode::Version:
        case RunMode::Plan:
        case RunMode::Send:
            break;
    }
    return nullptr;
}

}  // namespace

int SetUpBreak(const ShowOptions& options) {
    if (options.breakFor < 0 && options.breakUntil < 0) return -1;
    BreakRequest request;
    request.forSeconds = options.breakFor;
    request.untilSecondOfDay = options.breakUntil;
    const bool offscreen = options.mode == RunMode::Still || options.mode == RunMode::Capture;
    // Stills and captures run on their own clock, from midnight unless told.
    request.startAtSecondOfDay = offscreen && options.startAt < 0 ? 0 : options.startAt;
    request.showClock = ClockOfMode(options.mode);
    request.setup = ReadShowBreak(options.mode == RunMode::Rehearse ? options.timeline : "");

    const double seconds = BreakSecondsNow(request);
    const BreakPlan plan = PlanShowBreak(request, seconds);
    if (request.setup.timeline && plan.fit != BreakFit::Fitted) {
        std::fprintf(stderr, "interlude: %s", FormatBreakPlan(plan).c_str());
        return 2;
    }
    if (options.mode == RunMode::Plan) {
        if (request.setup.timeline) {
            std::fputs(FormatBreakPlan(plan).c_str(), stdout);
        } else {
            std::printf(
                "a break of %s: the show cannot be fitted to it (%s); it plays as written, and "
                "the clock shows the time left\n",
                FormatShowTime(static_cast<int64_t>(seconds * ROWS_PER_SECOND) / ROWS_PER_SECOND,
                               TimeForm::Hours)
                    .c_str(),
                request.setup.whyNot.c_str());
        }
        return 0;
    }
    FitShowToBreak(request);
    return -1;
}
