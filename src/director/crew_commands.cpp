/*
 * Applies the crew's break commands to the fitted show once a frame, and publishes a status for
 * other threads. Commands arrive two ways: any thread can submit one with a promise into a locked
 * intake, and a scheduled script supplies lines that fall due at given clock seconds.
 * ApplyBreakCommands, on the frame's thread, takes both and changes a BreakCourse built from the
 * fitted plan and the clock's end. It hands the result back to the clock and, when the course was
 * replanned, to the music, then answers every waiting promise with the same status.
 * PublishedCrewStatus reads that status under a lock, and ForgetBreakCommands clears all of it
 * between shows.
 */
#include "director/crew_commands.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <utility>

#include "app/app_context.h"
#include "app/countdown.h"
#include "director/break_fit.h"
#include "director/show_rules.h"
#include "platform/audio/audio.h"
#include "timeline/break_control.h"
#include "timeline/show_sound.h"
#include "timeline/show_tracks.h"

namespace {

// Lines said on standard error for one frame's commands; the rest are
// counted, and the last said.
constexpr int kSaidPerFrame = 3;

// One submitted command, the text naming where it came from, and the promise its submitter waits
// on. The frame that takes the command sets the promise.
struct Waiting {
    BreakCommand command;
    std::string source;
    std::promise<BreakAnswer> answer;
};

// Commands handed over by any thread, taken by the frame.
struct Intake {
    std::mutex lock;
    std::vector<Waiting> waiting;
    // Read without the lock: a frame with nothing waiting takes none.
    std::atomic<size_t> count{0};
};
// Filled by SubmitBreakCommand on any thread and emptied by TakeWaiting on the frame's thread.
Intake intake;

// The command file, and the next of its lines to apply.
struct Script {
    std::vector<ScriptLine> lines;
    std::string name;
    // Index of the first line not yet applied; lines before it are never applied again.
    size_t next = 0;
};
Script script;

// What the frames leave for others to read.
struct Published {
    std::mutex lock;
    CrewStatus status;
};
Published published;

// The main thread's own: the last command's sentence, the jumps a held
// course has seen, and the plan the published stretches are of.
struct FrameSide {
    std::string lastSaid;
    size_t heldJumpsSeen = 0;
    // The stretches are rebuilt only when the plan differs from stretchesOf by SameWay. Every
    // published status shares them through the pointer instead of copying them.
    BreakPlan stretchesOf;
    std::shared_ptr<const std::vector<PlanStretch>> stretches;
};
FrameSide frameSide;

// The music may first go a new way this far ahead of what is heard: more
// when the output mixes further ahead. The jumps it has been given up to
// there stand, the crossfade of the next included.
double MarginRows() {
    const platform::AudioOutputInfo output = platform::QueryAudioOutput();
    double seconds = kLeastReplanMarginSeconds;
    // An output that reports no rate keeps the least margin.
    if (output.rate > 0) {
        // For example, 1024 frames of latency and 512-frame blocks at 48000 Hz give 2048 / 48000,
        // about 0.043 s, plus the crossfade. This is used only when it is above the least margin.
        seconds =
            std::max(seconds, double(output.latencyFrames + 2 * output.blockFrames) / output.rate +
                                  platform::kJumpCrossfadeSeconds);
    }
    return seconds * ROWS_PER_SECOND;
}

// The course as the show plays it now: the fitted plan and the clock.
BreakCourse CurrentCourse() {
    BreakCourse course;
    // Without a fitted plan the course keeps a default plan, and only the clock's end is filled
    // in.
    if (const BreakPlan* plan = FittedPlan()) course.plan = *plan;
    const BreakEnd end = CurrentBreakEnd();
    course.endSeconds = end.seconds;
    course.held = end.held;
    course.heldLeft = end.heldLeft;
    course.heldSince = end.heldSince;
    return course;
}

BreakMoment MomentNow() {
    BreakMoment now;
    now.clockSeconds = BreakClockSeconds();
    now.localSecondOfDay = BreakLocalSecondsOfDay();
    const MusicPlace heard = HeardMusicPlace();
    // The heard place goes in rows, together with the number of jumps taken when it was heard.
    now.heard = {heard.seconds * ROWS_PER_SECOND, heard.jumpsTaken};
    now.marginRows = MarginRows();
    return now;
}

bool SameWay(const BreakPlan& a, const BreakPlan& b) {
    // BreakPlan fields not compared here, such as breakSeconds, do not count, so a plan changed
    // only in them keeps the cached stretches.
    return a.fit == b.fit && a.wholePasses == b.wholePasses && a.cutPass == b.cutPass &&
           a.cutPassRows == b.cutPassRows && a.timeline.loopInRow == b.timeline.loopInRow &&
           a.timeline.loopOutRow == b.timeline.loopOutRow &&
           a.timeline.zeroRow == b.timeline.zeroRow && a.timeline.endRow == b.timeline.endRow;
}

// What the frame before read, for the status.
struct LastReading {
    float scene = 0.0f;
    float event = 0.0f;
};

CrewStatus StatusOf(const BreakCourse& course, const BreakMoment& now, const LastReading& reading) {
    CrewStatus status;
    status.shown = true;
    status.fitted = course.plan.fit == BreakFit::Fitted;
    status.secondsLeft = SecondsLeft(course, now.clockSeconds);
    status.clock = ClockFaceText(status.secondsLeft);
    // The end is wrapped into one day: 86000 s of day with 1000 s left gives 87000, shown as 600
    // (00:10).
    status.endSecondOfDay = now.localSecondOfDay + status.secondsLeft;
    status.endSecondOfDay -= std::floor(status.endSecondOfDay / 86400.0) * 86400.0;
    status.endTime = FormatTimeOfDay(status.endSecondOfDay);
    status.showSeconds = now.clockSeconds;
    status.scene = TruncateControlValue(reading.scene);
    status.state = course.held ? BreakState::Held : BreakState::Playing;
    if (status.fitted) {
        const BreakPlan& plan = course.plan;
        const BreakTimeline& t = plan.timeline;
        const double showRow = ShowRowAtPlace(plan, now.heard);
        const int64_t passes = plan.wholePasses + (plan.cutPass ? 1 : 0);
        // Pass numbers start at 1 and are given only inside the played loop rows. With in 1000 and
        // out 1400, show row 1900 gives floor(900 / 400) + 1 = 3.
        if (showRow >= t.loopInRow &&
            showRow < t.loopInRow + plan.wholePasses * int64_t{t.loopOutRow - t.loopInRow} +
                          plan.cutPassRows) {
            status.pass =
                static_cast<int64_t>((showRow - t.loopInRow) / double(t.loopOutRow - t.loopInRow)) +
                1;
        }
        // A held course has no fixed number of passes, and shows 0.
        status.passes = course.held ? 0 : passes;
        // The state is Ending when a replan from the first place the music can still change, a
        // margin ahead of what is heard, falls in the ending.
        const PlanPlace from = PlaceAtShowRow(plan, showRow + now.marginRows);
        if (ReplanBreak(plan, from, 0.0).result == ReplanResult::InTheEnding) {
            status.state = BreakState::Ending;
        }
        if (!SameWay(plan, frameSide.stretchesOf) || !frameSide.stretches) {
            frameSide.stretchesOf = plan;
            frameSide.stretches =
                std::make_shared<const std::vector<PlanStretch>>(PlanStretches(plan));
        }
        status.stretches = frameSide.stretches;
    }
    // A last-read event that ends the show overrides any other state, fitted or not.
    if (EndsShow(FindEventRule(TruncateControlValue(reading.event)))) {
        status.state = BreakState::Ended;
    }
    return status;
}

void Say(const BreakMoment& now, const std::string& asked, const BreakChange& change) {
    if (theApp.beforeMessage) theApp.beforeMessage();
    std::fprintf(stderr, "interlude: %s %s%s %s%s\n", FormatTimeOfDay(now.localSecondOfDay).c_str(),
                 asked.c_str(), change.accepted ? ":" : " refused:", change.said.c_str(),
                 change.accepted ? "" : "; the show plays on unchanged");
}

// The course back to the clock and, when it has a new plan, to the music.
void PlayCourse(const BreakCourse& course, bool replanned, size_t keptJumps) {
    // The clock's end is set on every call; the music hears only of a plan that was replanned.
    SetBreakEnd({course.endSeconds, course.held, course.heldLeft, course.heldSince});
    if (replanned) PlayBreakPlan(course.plan, keptJumps);
}

}  // namespace

std::optional<std::future<BreakAnswer>> SubmitBreakCommand(const BreakCommand& command,
                                                           std::string source) {
    std::lock_guard<std::mutex> hold(intake.lock);
    // A full queue is refused with no future, and the command is not kept.
    if (intake.waiting.size() >= kMostWaitingCommands) return std::nullopt;
    intake.waiting.push_back({command, std::move(source), {}});
    // count mirrors the queue's size for the lock-free check in TakeWaiting.
    intake.count.store(intake.waiting.size(), std::memory_order_release);
    return intake.waiting.back().answer.get_future();
}

void ScheduleBreakCommands(std::vector<ScriptLine> lines, std::string name) {
    // This replaces any earlier script and starts again from its first line. Lines are taken in
    // order and counting stops at the first one not yet due, so a line with an earlier time placed
    // after a later one waits for it.
    script = {std::move(lines), std::move(name), 0};
}

namespace {

std::vector<Waiting> TakeWaiting() {
    std::vector<Waiting> waiting;
    // Most frames have nothing waiting and take no lock. A command that arrives after this load
    // waits for the next frame.
    if (intake.count.load(std::memory_order_acquire) == 0) return waiting;
    std::lock_guard<std::mutex> hold(intake.lock);
    // Swapping hands every waiting command, promises included, to the frame in one step under the
    // lock.
    waiting.swap(intake.waiting);
    intake.count.store(0, std::memory_order_release);
    return waiting;
}

// Without a break there is nothing to change.
void RefuseWaiting() {
    std::vector<Waiting> waiting = TakeWaiting();
    for (Waiting& command : waiting) {
        if (theApp.beforeMessage) theApp.beforeMessage();
        BreakAnswer answer;
        answer.said = "no break is fitted: the show was started without --for or --until";
        std::fprintf(stderr, "interlude: %s (%s) refused: %s\n",
                     FormatBreakCommand(command.command).c_str(), command.source.c_str(),
                     answer.said.c_str());
        frameSide.lastSaid = FormatBreakCommand(command.command) + " (" + command.source +
                             ") refused: " + answer.said;
        // Each refusal is answered with a default status, and lastSaid ends up holding the last
        // refusal.
        command.answer.set_value(std::move(answer));
    }
}

}  // namespace

void ApplyBreakCommands(float lastScene, float lastEvent) {
    // Without the break clock shown, every submitted command is refused. Script lines are not
    // consumed and stay due.
    if (!BreakClockShown()) {
        RefuseWaiting();
        return;
    }
    const LastReading reading{lastScene, lastEvent};
    std::vector<Waiting> waiting = TakeWaiting();
    const double clockSeconds = BreakClockSeconds();
    size_t dueLines = 0;
    // Due lines are counted without being consumed yet; the count stops at the first line not yet
    // due.
    while (script.next + dueLines < script.lines.size() &&
           script.lines[script.next + dueLines].showSeconds <= clockSeconds) {
        ++dueLines;
    }
    BreakCourse course = CurrentCourse();
    // A held, fitted course needs work even on a frame with no commands, so that it follows the
    // music's jumps.
    const bool heldOnArrival = course.held && course.plan.fit == BreakFit::Fitted;
    if (waiting.empty() && dueLines == 0 && !heldOnArrival) {
        // The usual frame: the status alone.
        const BreakMoment now = MomentNow();
        const CrewStatus status = StatusOf(course, now, reading);
        std::lock_guard<std::mutex> hold(published.lock);
        published.status = status;
        return;
    }

    const BreakMoment now = MomentNow();
    bool replanned = false;
    // SIZE_MAX until some change replans; after that, the fewest jumps any change kept, so every
    // jump a change asked to replace is replaced.
    size_t keptJumps = SIZE_MAX;
    // A held section repeats on: each jump the music takes moves the plan on.
    if (heldOnArrival && now.heard.jumpsTaken != frameSide.heldJumpsSeen) {
        const BreakChange change = KeepHolding(&course, now);
        replanned = change.replanned;
        if (replanned) keptJumps = change.keptJumps;
        // Recording the count means each jump the music takes moves the held plan on only once.
        frameSide.heldJumpsSeen = now.heard.jumpsTaken;
    }
    int said = 0;
    std::string lastAsked;
    BreakChange last;
    // Every change is applied in turn to the same course, so later commands see the effect of
    // earlier ones. Only the first kSaidPerFrame are said in full.
    auto apply = [&](const BreakCommand& command, const std::string& source) {
        BreakChange change = ApplyBreakCommand(&course, command, now);
        if (change.replanned) {
            replanned = true;
            keptJumps = std::min(keptJumps, change.keptJumps);
        }
        // A command that leaves the course held resets the seen count, so jumps taken before it do
        // not move the held course on.
        if (course.held) frameSide.heldJumpsSeen = now.heard.jumpsTaken;
        lastAsked = FormatBreakCommand(command) + " (" + source + ")";
        if (++said <= kSaidPerFrame) Say(now, lastAsked, change);
        frameSide.lastSaid = lastAsked + (change.accepted ? ": " : " refused: ") + change.said;
        last = std::move(change);
        return last;
    };
    // Script lines that are due go first, then submitted commands in the order they arrived.
    for (; dueLines > 0; --dueLines, ++script.next) {
        const ScriptLine& line = script.lines[script.next];
        apply(line.command, script.name + ":" + std::to_string(line.line));
    }
    std::vector<std::pair<std::promise<BreakAnswer>*, BreakChange>> answers;
    answers.reserve(waiting.size());
    for (Waiting& command : waiting) {
        answers.emplace_back(&command.answer, apply(command.command, command.source));
    }
    // Commands past the limit are summed up in one line that names only the last.
    if (said > kSaidPerFrame) {
        if (theApp.beforeMessage) theApp.beforeMessage();
        std::fprintf(stderr, "interlude: %s %d more commands in this frame; the last, %s: %s\n",
                     FormatTimeOfDay(now.localSecondOfDay).c_str(), said - kSaidPerFrame,
                     lastAsked.c_str(), last.said.c_str());
    }
    // The course goes to the clock and the music once, after all of the frame's commands.
    PlayCourse(course, replanned, keptJumps);

    // Every answer carries this one status, taken after all of the frame's commands.
    const CrewStatus status = StatusOf(course, now, reading);
    for (auto& [answer, change] : answers) {
        answer->set_value({change.accepted, change.said, status});
    }
    std::lock_guard<std::mutex> hold(published.lock);
    published.status = status;
}

CrewStatus PublishedCrewStatus() {
    std::lock_guard<std::mutex> hold(published.lock);
    return published.status;
}

std::string LastBreakCommandSaid() {
    return frameSide.lastSaid;
}

// Waiting commands are dropped without answers. Destroying their promises makes any future still
// waiting on them report std::future_error (broken_promise).
void ForgetBreakCommands() {
    {
        std::lock_guard<std::mutex> hold(intake.lock);
        intake.waiting.clear();
        intake.count.store(0);
    }
    script = {};
    frameSide = {};
    std::lock_guard<std::mutex> hold(published.lock);
    published.status = {};
}
