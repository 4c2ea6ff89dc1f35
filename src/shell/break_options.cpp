/*
 * Turns --for or --until into a break the show is fitted to, before any window opens. The command
 * file, if named, is read and checked first. The break's length is then planned on a clock chosen
 * by the run mode, and off-screen runs start from midnight unless --start-at says otherwise. A
 * plan that has a timeline but does not fit is refused. --plan prints the plan and replays the
 * commands on it, and every other mode hands the commands and the request to the director.
 */
#include "shell/break_options.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "director/break_fit.h"
#include "director/crew_commands.h"
#include "platform/system/file_bytes.h"
#include "platform/system/local_time.h"
#include "shell/offscreen_show.h"
#include "timeline/break_control.h"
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
    // Show, Help, Version, Plan and Send get no clock here.
    return nullptr;
}

// The command file, read whole and checked line by line before any window.
bool ReadControlScript(const std::string& path, std::vector<ScriptLine>* lines,
                       std::string* error) {
    std::vector<uint8_t> bytes;
    // The size limit goes to the reader, and any failure it reports ends here with its reason in
    // `error`.
    if (!platform::ReadFileBytes(path.c_str(), &bytes, error,
                                 static_cast<int64_t>(kLongestControlScript))) {
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return ParseControlScript(text, path, lines, error);
}

// --plan with a command file: each command applied where the plan has the
// music at its moment, and the plan it leaves.
void PrintPlanAfterEachCommand(const BreakPlan& plan, double breakSeconds, double startSecondOfDay,
                               const std::vector<ScriptLine>& script, const std::string& name) {
    // One course carries each command's effect on to the next, so later commands change the plan
    // the earlier ones left, not the starting plan.
    BreakCourse course;
    course.plan = plan;
    course.endSeconds = breakSeconds;
    for (const ScriptLine& line : script) {
        BreakMoment now;
        now.clockSeconds = line.showSeconds;
        // A command at 0:05:00 in a run starting at 21:00:00 (75600 s) is applied at 75900 s of
        // the day.
        now.localSecondOfDay = startSecondOfDay + line.showSeconds;
        now.marginRows = kLeastReplanMarginSeconds * ROWS_PER_SECOND;
        if (course.plan.fit == BreakFit::Fitted) {
            now.heard = PlaceAtShowRow(course.plan, line.showSeconds * ROWS_PER_SECOND);
        }
        const BreakChange change = ApplyBreakCommand(&course, line.command, now);
        std::printf("\nat %s, %s (%s:%d)%s %s\n",
                    FormatShowTime(line.showSeconds, TimeForm::Hours).c_str(),
                    FormatBreakCommand(line.command).c_str(), name.c_str(), line.line,
                    change.accepted ? ":" : " refused:", change.said.c_str());
        // A new plan is printed only for an accepted command that replanned while the clock is not
        // held.
        if (change.accepted && change.replanned && !course.held) {
            std::fputs(FormatBreakPlan(course.plan).c_str(), stdout);
        }
    }
}

}  // namespace

int SetUpBreak(const ShowOptions& options) {
    if (options.breakFor < 0 && options.breakUntil < 0) return -1;
    std::vector<ScriptLine> script;
    if (!options.controlScript.empty()) {
        std::string error;
        // A bad command file refuses the run with exit code 2 before anything is planned.
        if (!ReadControlScript(options.controlScript, &script, &error)) {
            std::fprintf(stderr, "interlude: %s\n", error.c_str());
            return 2;
        }
    }
    BreakRequest request;
    request.forSeconds = options.breakFor;
    request.untilSecondOfDay = options.breakUntil;
    const bool offscreen = options.mode == RunMode::Still || options.mode == RunMode::Capture;
    // Stills and captures run on their own clock, from midnight unless told.
    request.startAtSecondOfDay = offscreen && options.startAt < 0 ? 0 : options.startAt;
    request.showClock = ClockOfMode(options.mode);
    // Only a rehearsal gives its timeline source; other modes pass an empty path.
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
        // Without --start-at a plan starts from the local time now, so its commands land at
        // different times of day from run to run.
        const double start = request.startAtSecondOfDay >= 0 ? request.startAtSecondOfDay
                                                             : platform::LocalSecondsOfDay();
        PrintPlanAfterEachCommand(plan, seconds, start, script, options.controlScript);
        return 0;
    }
    // The script is moved to the scheduler and not used again; -1 lets the show go on.
    ScheduleBreakCommands(std::move(script), options.controlScript);
    FitShowToBreak(request);
    return -1;
}
