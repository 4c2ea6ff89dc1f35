/*
 * Runs the show in a window as a rehearsal. RunRehearsal compiles the timeline once, installs one
 * Rehearsal as the target of theApp's event and present hooks, and gives RunDemo wrappers that
 * call the show's start-up and then Begin, and each frame through Rehearsal::Frame. Each frame
 * checks three file watches, recompiling the timeline or rereading the texts, wraps a set loop,
 * counts frames a second and runs the show's frame; Present draws the overlay lines before the
 * swap. Keys reach HandleEvent before WindowProc, and every seek goes through SeekTo, which moves
 * the music and restores the run's state at the new row. The file-scope `active` pointer, read by
 * the wrappers and hook lambdas, must be set by Install before RunDemo starts.
 */
#include "shell/rehearsal.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/countdown.h"
#include "director/break_fit.h"
#include "director/crew_commands.h"
#include "director/director.h"
#include "director/show_rules.h"
#include "render/show_texts.h"
#include "shell/crew_keys.h"
#include "shell/failure.h"
#include "shell/run_demo.h"
#include "shell/window_proc.h"
#include "timeline/show_sound.h"
#include "timeline/show_time.h"
#include "timeline/show_tracks.h"

namespace {

// Seek steps in seconds of music for the arrow keys and Page Up/Down; SeekMusic clamps the sum to
// the music.
constexpr double kArrowSeekSeconds = 5.0;
constexpr double kPageSeekSeconds = 60.0;
// Errors shown over the picture, and read at all: a file of errors (a
// wrong file saved under the timeline's name) stops the compile after the
// first few, which the terminal has.
constexpr size_t kErrorsShown = 4;
// Passed to CompileShowTracks as its limit; ErrorCount and Lines read a list longer than this as a
// compile that stopped early.
constexpr size_t kErrorsRead = 20;

// Status and error lines' colours.
constexpr float kStatusColour[] = {1.0f, 1.0f, 1.0f};
// Yellow for the show's end note; the red below is for both text problems and compile errors.
constexpr float kMessageColour[] = {1.0f, 0.85f, 0.2f};
constexpr float kErrorColour[] = {1.0f, 0.35f, 0.3f};

// Track values as the status line shows them: short, exact for the values
// authors type.
std::string Number(double value) {
    // %.6g keeps six significant digits and drops trailing zeros: 0.5 prints "0.5", 1234567 prints
    // "1.23457e+06".
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Taking the colour as a reference to a three-element array makes any other size a compile error.
StatusLine Coloured(std::string text, const float (&colour)[3]) {
    return {std::move(text), colour[0], colour[1], colour[2]};
}

// Each error on its own line on standard error, in the compile's order.
void PrintErrors(const std::vector<std::string>& errors) {
    for (const std::string& error : errors) std::fprintf(stderr, "%s\n", error.c_str());
}

// The count of a compile's errors, as kept: more than kErrorsRead when the
// compile stopped.
std::string ErrorCount(size_t count) {
    // With kErrorsRead 20: 21 gives "more than 20 errors", 1 gives "1 error", 0 gives "0 errors".
    if (count > kErrorsRead) return "more than " + std::to_string(kErrorsRead) + " errors";
    return std::to_string(count) + (count == 1 ? " error" : " errors");
}

// A fitted show's plan in one line, in the plan's words: the break, the
// stretch playing now (the opening, a pass of how many, the ending), the
// section and its cut, where the timeline's clock runs out and the time left.
std::string BreakStatus(const BreakPlan& plan) {
    // While the break is held, only the held time left is reported, not the plan's stretches.
    if (CurrentBreakEnd().held) {
        return "break held at " + FormatShowTime(CurrentBreakEnd().heldLeft, TimeForm::Hours) +
               " left: the loop section repeats until released";
    }
    // All positions in rows. A cut pass counts as a pass, and the ending starts after the whole
    // passes plus the cut rows: with loop rows 100-300, 2 whole passes and 50 cut rows, length is
    // 200, passes is 3 and ending is 550.
    const BreakTimeline& t = plan.timeline;
    const int64_t length = t.loopOutRow - t.loopInRow;
    const int64_t passes = plan.wholePasses + (plan.cutPass ? 1 : 0);
    const int64_t show = static_cast<int64_t>(FittedShowSecondsOfMusic() * ROWS_PER_SECOND);
    const int64_t ending = t.loopInRow + plan.wholePasses * length + plan.cutPassRows;
    std::string text =
        "break " +
        FormatShowTime(static_cast<int64_t>(plan.breakSeconds * ROWS_PER_SECOND) / ROWS_PER_SECOND,
                       TimeForm::Hours) +
        "  ";
    // With the numbers above: row 80 is the opening, row 350 is pass (250 / 200) + 1 = 2, row 520
    // is pass 3 (the cut one), and row 550 or later is the ending; the min keeps the pass number
    // at most the pass count.
    if (show < t.loopInRow) {
        text += "the opening, then";
    } else if (show >= ending) {
        text += "the ending, after";
    } else {
        text +=
            "pass " + std::to_string(std::min((show - t.loopInRow) / length + 1, passes)) + " of";
    }
    text += " " + std::to_string(passes) + (passes == 1 ? " pass" : " passes") + " through " +
            FormatShowTime(t.loopInRow / ROWS_PER_SECOND, TimeForm::Hours) + "-" +
            FormatShowTime(t.loopOutRow / ROWS_PER_SECOND, TimeForm::Hours);
    // Only a plan with a cut pass gets FormatPlanPass's description of it.
    if (plan.cutPass) text += "; " + FormatPlanPass(plan, passes);
    // Where the timeline's own 00:00 falls on the fitted show's clock.
    text += "  timeline 00:00 at " +
            FormatShowTime(plan.zeroShowRow / ROWS_PER_SECOND, TimeForm::Hours);
    // A negative time left, after an overrun, shows as zero.
    text +=
        "  left " +
        FormatShowTime(static_cast<int64_t>(std::max(0.0, BreakSecondsLeft()) * ROWS_PER_SECOND) /
                           ROWS_PER_SECOND,
                       TimeForm::Hours);
    return text;
}

// The process's rehearsal and the show's routines, for the shell's plain
// function pointers.
Rehearsal* active = nullptr;
// Set by RunRehearsal before RunDemo runs; the wrappers below call through them.
StartupRoutine showStartup = nullptr;
FrameRoutine showFrame = nullptr;

// The show's start-up runs first, as Begin must come after it.
void RehearsalStartup() {
    if (showStartup) showStartup();
    active->Begin();
}

// The show's end pauses a rehearsal; the loop goes on.
FrameResult RehearsalFrame() {
    // Always Drawn, so RunShow's loop never leaves on the show's end; Frame pauses there instead.
    active->Frame(showFrame);
    return FrameResult::Drawn;
}

}  // namespace

// Only the installed rehearsal clears the hooks; any other instance leaves them as they are.
Rehearsal::~Rehearsal() {
    if (active != this) return;
    active = nullptr;
    theApp.handleEvent = nullptr;
    theApp.presentFrame = nullptr;
}

// The lambdas capture nothing and look up `active` on each call, so they fit plain function
// pointers.
void Rehearsal::Install() {
    active = this;
    theApp.handleEvent = [](const platform::WindowEvent& event) { active->HandleEvent(event); };
    theApp.presentFrame = [] { active->Present(); };
}

// errors_ is emptied so that only this compile's problems are kept. PrepareShowTracks receives the
// result even when the compile failed; the return value says only whether a track set came out.
bool Rehearsal::Open(const std::string& timeline) {
    timeline_ = timeline;
    errors_.clear();
    const CompiledShowTracks compiled = CompileShowTracks(timeline.c_str(), &errors_, kErrorsRead);
    PrepareShowTracks(compiled);
    return compiled.set != nullptr;
}

// A watch that cannot be set up is reported and skipped; the rehearsal still goes on.
void Rehearsal::Begin() {
    std::string error;
    if (!watch_.Watch(timeline_, &error)) {
        // Still worth rehearsing; only the live reload is lost.
        std::fprintf(stderr, "interlude: %s; changes to %s are not picked up\n", error.c_str(),
                     timeline_.c_str());
    }
    // The crew's words are rehearsed too; without them only their reload is lost.
    for (const auto& [watch, name] : {std::pair{&scrollerWatch_, kScrollerTextName},
                                      std::pair{&announcementWatch_, kAnnouncementTextName}}) {
        // Both texts are watched under res/, by the names the show reads them by.
        const std::string path = std::string("res/") + name;
        if (!watch->Watch(path, &error)) {
            std::fprintf(stderr, "interlude: %s; changes to %s are not picked up\n", error.c_str(),
                         path.c_str());
        }
    }
    // Read here so the picture shows text problems from the first frame on.
    textProblems_ = ShowTextProblems();
    std::fprintf(stderr,
                 "interlude: rehearsing %s, compiled again whenever it changes. Space pauses, "
                 "Left/Right seek 5 s, Page Up/Down a minute, Home goes to the start, [ and ] "
                 "set a loop, F1 the status line, Escape ends\n",
                 timeline_.c_str());
    platform::SetWindowTitle(theApp.window, ("interlude rehearsal: " + timeline_).c_str());
}

// A failed compile leaves the playing tracks in place and only replaces errors_, so the overlay
// shows the newest errors. A good one is put in use, the show refitted to the loop it compiled,
// and the texts laid out again.
void Rehearsal::Reload() {
    std::vector<std::string> errors;
    const CompiledShowTracks compiled = CompileShowTracks(timeline_.c_str(), &errors, kErrorsRead);
    if (!compiled.set) {
        PrintErrors(errors);
        std::fprintf(stderr, "interlude: %s: %s; the last good tracks play on\n", timeline_.c_str(),
                     ErrorCount(errors.size()).c_str());
        errors_ = std::move(errors);
        return;
    }
    UseShowTracks(compiled);
    RefitShowToTimeline(compiled.loop);
    // The scroller's room comes from its track.
    LayOutShowTexts();
    errors_.clear();
    std::fprintf(stderr, "interlude: %s: compiled again; its tracks play now\n", timeline_.c_str());
}

// The problems are looked up again after every reread and replace the kept list, so fixed problems
// leave the picture.
void Rehearsal::ReloadTexts() {
    LoadShowTexts();
    textProblems_ = ShowTextProblems();
    for (const std::string& problem : textProblems_) {
        std::fprintf(stderr, "interlude: %s\n", problem.c_str());
    }
    std::fprintf(stderr, "interlude: res/%s and res/%s read again; the show says them now\n",
                 kScrollerTextName, kAnnouncementTextName);
}

// The start is set only on the very first call. Once a second or more has passed, fps_ becomes
// frames over elapsed time, e.g. 75 frames in 1.25 s gives 60, and the count starts again from
// now.
void Rehearsal::CountFrame() {
    const auto now = std::chrono::steady_clock::now();
    if (framesCounted_ == 0 && fpsStart_ == std::chrono::steady_clock::time_point{})
        fpsStart_ = now;
    ++framesCounted_;
    const double elapsed = std::chrono::duration<double>(now - fpsStart_).count();
    if (elapsed >= 1.0) {
        fps_ = static_cast<int>(std::lround(framesCounted_ / elapsed));
        framesCounted_ = 0;
        fpsStart_ = now;
    }
}

void Rehearsal::Frame(FrameRoutine frame) {
    // Checked before the frame, so the frame already draws with the new tracks.
    if (watch_.Changed()) Reload();
    // Both looked at: each forgets what it has told.
    const bool scrollerChanged = scrollerWatch_.Changed();
    // Read into a variable first so the || cannot skip the scroller's check when the announcement
    // changed.
    if (announcementWatch_.Changed() || scrollerChanged) ReloadTexts();
    // The loop wraps when the music passes its end, not when a seek leaves it.
    const double now = MusicSeconds();
    // Example: loop 10-20 s, last frame at 19.98 s, now 20.01 s: seek to 10. A seek that lands
    // past 20 has lastSeconds_ past it too, so it plays on. The time is read again afterwards so
    // it holds the place after any wrap.
    if (loopSet() && lastSeconds_ < loopOut_ && now >= loopOut_) SeekTo(loopIn_);
    lastSeconds_ = MusicSeconds();

    // Counted even when the show's frame ends the show.
    CountFrame();
    // A null frame routine is skipped. At the show's end the music is paused, a note set, and a
    // cleared picture with the overlay presented at once.
    if (frame && frame() == FrameResult::ShowEnded) {
        ShowEnded();
        // The show's end draws nothing; the hall sees the picture go.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Present();
    }
}

void Rehearsal::Present() {
    // The lines are built fresh on each present, so a pause, seek or new error shows on the next
    // frame.
    const std::vector<StatusLine> lines = Lines();
    DrawStatusLines(lines);
    SwapShowWindow();
}

void Rehearsal::ShowEnded() {
    // Pauses only if the music runs, so a show end seen while already paused does not resume it.
    if (!MusicPaused()) PauseMusic(true);
    const FrameReading& reading = LastFrameReading();
    // A non-negative endRow means an end event fired; otherwise the time shown is that of the
    // current row.
    const bool byEvent = reading.endRow >= 0.0;
    message_ = std::string("The show ends here, ") +
               (byEvent ? "at event " + std::to_string(EventValueFor(EventAction::EndShow))
                        : std::string("a second after the music's end")) +
               " (" + FormatShowTime((byEvent ? reading.endRow : reading.row) / ROWS_PER_SECOND) +
               "); paused. Seek back, then Space plays on.";
}

void Rehearsal::HandleEvent(const platform::WindowEvent& event) {
    using platform::Key;
    // The countdown stops with the music.
    if (event.kind == platform::EventKind::Tick && MusicPaused()) return;
    if (HandleCrewKey(event)) return;
    if (event.kind == platform::EventKind::KeyDown) {
        switch (event.key) {
            case Key::Space:
                // Repeats are ignored for toggles, so a held key does not flip them back and
                // forth; held seek keys keep seeking.
                if (!event.repeat) TogglePause();
                return;
            case Key::Left:
                return SeekBy(-kArrowSeekSeconds);
            case Key::Right:
                return SeekBy(kArrowSeekSeconds);
            case Key::PageUp:
                return SeekBy(-kPageSeekSeconds);
            case Key::PageDown:
                return SeekBy(kPageSeekSeconds);
            case Key::Home:
                return SeekTo(0.0);
            case Key::LeftBracket:
                if (!event.repeat) SetLoopIn();
                return;
            case Key::RightBracket:
                if (!event.repeat) SetLoopOut();
                return;
            case Key::F1:
                if (!event.repeat) ToggleStatus();
                return;
            // These fall through to WindowProc, so Escape still ends the rehearsal.
            case Key::Escape:
            case Key::Up:
            case Key::Down:
            case Key::Plus:
            case Key::Minus:
            case Key::H:
            case Key::E:
            case Key::Other:
                break;
        }
    }
    WindowProc(event);
}

void Rehearsal::TogglePause() {
    // Pausing and playing both go through PauseMusic, which keeps the silent clock in step.
    PauseMusic(!MusicPaused());
}

void Rehearsal::SeekTo(double seconds) {
    // SeekMusic may clamp, so the time is read back, and the break plan and run state are restored
    // at that place's row. lastSeconds_ is set there so the loop check sees no pass over the out
    // point, and the show-end note goes.
    SeekMusic(seconds);
    // The row the first frame from here reads.
    const double now = MusicSeconds();
    KeepBreakPlanAfterSeek(now);
    RestoreRunStateAt(now * ROWS_PER_SECOND);
    lastSeconds_ = now;
    message_.clear();
}

void Rehearsal::SeekBy(double seconds) {
    // Relative to the current music time; seeking before 0 lands at 0.
    SeekTo(MusicSeconds() + seconds);
}

void Rehearsal::SetLoopIn() {
    // Example: loop 30-40 s with the in point set at 45 s clears the out point.
    loopIn_ = MusicSeconds();
    if (loopOut_ <= loopIn_) loopOut_ = -1.0;
}

void Rehearsal::SetLoopOut() {
    // Example: in point 30 s with the out point set at 20 s leaves no loop.
    loopOut_ = MusicSeconds();
    if (loopOut_ <= loopIn_) loopOut_ = -1.0;
}

std::vector<StatusLine> Rehearsal::Lines() const {
    std::vector<StatusLine> lines;
    if (showStatus_) {
        const FrameReading& reading = LastFrameReading();
        // The time shown is the one the last drawn frame read, not the music clock.
        std::string status = FormatShowTime(reading.row / ROWS_PER_SECOND);
        status += "  row " + Number(std::floor(reading.row));
        status += "  scene " + Number(reading.scene);
        status += "  event " + Number(reading.event);
        if (fps_ > 0) status += "  " + std::to_string(fps_) + " fps";
        if (MusicPaused()) status += "  PAUSED";
        // An in point without an out point is listed on its own; the start as in point shows
        // nothing.
        if (loopSet()) {
            status += "  loop " + FormatShowTime(loopIn_) + "-" + FormatShowTime(loopOut_);
        } else if (loopIn_ > 0.0) {
            status += "  loop from " + FormatShowTime(loopIn_);
        }
        std::string camera = "camera  rx " + Number(reading.camera[0]);
        camera += "  ry " + Number(reading.camera[1]);
        camera += "  rz " + Number(reading.camera[2]);
        camera += "  x " + Number(reading.camera[3]);
        camera += "  y " + Number(reading.camera[4]);
        camera += "  z " + Number(reading.camera[5]);
        lines.push_back(Coloured(status, kStatusColour));
        lines.push_back(Coloured(camera, kStatusColour));
        if (const BreakPlan* plan = FittedPlan())
            lines.push_back(Coloured(BreakStatus(*plan), kStatusColour));
        // What the crew's last command did.
        if (const std::string said = LastBreakCommandSaid(); !said.empty())
            lines.push_back(Coloured(said, kStatusColour));
    }
    if (!message_.empty()) lines.push_back(Coloured(message_, kMessageColour));
    // Text problems and compile errors are capped separately, at kErrorsShown each.
    for (size_t i = 0; i < textProblems_.size() && i < kErrorsShown; ++i) {
        lines.push_back(Coloured(textProblems_[i], kErrorColour));
    }
    for (size_t i = 0; i < errors_.size() && i < kErrorsShown; ++i) {
        lines.push_back(Coloured(errors_[i], kErrorColour));
    }
    // Example with 4 shown and 20 read: 7 errors give "7 errors; ... (the terminal has them all)";
    // a list of 21 gives "more than 20 errors; ... (the terminal has the first 20)".
    if (!errors_.empty()) {
        std::string summary = ErrorCount(errors_.size()) + "; the last good tracks play on";
        if (errors_.size() > kErrorsRead) {
            summary += " (the terminal has the first " + std::to_string(kErrorsRead) + ")";
        } else if (errors_.size() > kErrorsShown) {
            summary += " (the terminal has them all)";
        }
        lines.push_back(Coloured(summary, kErrorColour));
    }
    return lines;
}

int RunRehearsal(const ShowOptions& options, StartupRoutine startup, FrameRoutine frame,
                 LoaderThreadRoutine loader) {
    // Static, so it lives on after RunDemo ends the process; the hooks point into it.
    static Rehearsal rehearsal;
    // Nothing is opened when the first compile fails; its errors go to the terminal before the
    // failure line.
    if (!rehearsal.Open(options.timeline)) {
        PrintErrors(rehearsal.errors());
        return Fail("cannot rehearse " + options.timeline + ": it must be read and compile first");
    }
    rehearsal.Install();
    showStartup = startup;
    showFrame = frame;
    theApp.windowRequest = {options.display, options.windowWidth, options.windowHeight};
    return RunDemo(RehearsalStartup, RehearsalFrame, loader);
}
