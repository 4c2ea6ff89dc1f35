// The crew's commands reach the running show here: from the beam PC's keys,
// from a command file on the show's own clock, and from any other thread
// (the network), all through one bounded queue that the frame empties
// before it reads the music. Each command is applied between frames, its
// answer given as data (and said on standard error with the local time),
// and the status the frame leaves is published for other threads to read.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "timeline/break_command.h"
#include "timeline/break_plan.h"

enum class BreakState {
    Playing,
    Held,    // the clock stands; the loop section repeats
    Ending,  // past the loop section: nothing can change any more
    Ended,   // the show's end has come
};

// What a console shows of the running break.
struct CrewStatus {
    bool shown = false;   // a break clock runs (--for, --until); nothing below otherwise
    bool fitted = false;  // the show fits itself to it; else it plays as written
    BreakState state = BreakState::Playing;
    double secondsLeft = 0.0;     // as the clock counts them
    std::string clock;            // what it shows: "12:34", "01:40:00"
    double endSecondOfDay = 0.0;  // the break's end, local time of day
    std::string endTime;          // "21:30:00"
    double showSeconds = 0.0;     // since the first frame, on the clock
    int64_t pass = 0;             // of the loop section, from 1; 0 outside it
    int64_t passes = 0;           // as planned; 0 while held
    int32_t scene = 0;            // control1 in the last frame
    // The plan's way from the opening to the end (none when not fitted).
    std::shared_ptr<const std::vector<PlanStretch>> stretches;
};

// A command's answer: done, or refused with the reason; the sentence also
// said on standard error; the status after it.
struct BreakAnswer {
    bool accepted = false;
    std::string said;
    CrewStatus status;
};

// Commands waiting for a frame at most; more are refused.
constexpr size_t kMostWaitingCommands = 256;

// From any thread: hands `command` to the frame loop, named by `source`
// in what is said ("Ctrl+Up", "cues.txt:4"). Its answer comes with the
// frame that applies it. None when kMostWaitingCommands wait already.
std::optional<std::future<BreakAnswer>> SubmitBreakCommand(const BreakCommand& command,
                                                           std::string source);

// The command file's lines, each applied once when the clock's show time
// reaches it; `name` names the file in what is said. Before the show.
void ScheduleBreakCommands(std::vector<ScriptLine> lines, std::string name);

// Called by the frame before it reads the music, with what the frame
// before read of control1 and control2: applies the command file's lines
// that are due and the commands waiting, in order, the plan handed to the
// music once for them all; keeps a held clock's section repeating;
// publishes the status. Nothing without a break clock.
void ApplyBreakCommands(float lastScene, float lastEvent);

// The status as the last frame published it, from any thread.
CrewStatus PublishedCrewStatus();
// The last command's sentence, for a rehearsal's status line; empty
// before the first.
std::string LastBreakCommandSaid();

// Back to no commands and no status, for the next show in a test.
void ForgetBreakCommands();
