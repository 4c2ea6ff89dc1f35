// Rehearsing the show: the show in a window on its timeline source, compiled
// in-process at start and again whenever the file changes, with keys to
// pause, seek, loop and show a status line. Every frame is the show's own:
// the director, the scenes and the quit keys are unchanged; after a seek,
// what a run carries from frame to frame is put as a run has it there.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "platform/system/file_watch.h"
#include "platform/window/window.h"
#include "render/status_text.h"
#include "shell/command_line.h"

class Rehearsal {
public:
    Rehearsal() = default;
    ~Rehearsal();
    Rehearsal(const Rehearsal&) = delete;
    Rehearsal& operator=(const Rehearsal&) = delete;

    // Makes this the rehearsal that the window's events and the presenting
    // of each frame go to.
    void Install();
    // Compiles the timeline source and hands its tracks to the show's
    // start-up, which uses them in place of the files; false, with the
    // problems in errors(), when it cannot be read or has an error.
    bool Open(const std::string& timeline);
    // After the show's start-up: starts watching the source for changes.
    void Begin();

    // One pass of the loop: a changed source is compiled again (its tracks
    // used only when it has no error), changed texts under res/ are read
    // again, the loop wraps when the music has just passed its end, then
    // `frame` draws the show's frame; the status and error lines go over it
    // when it is presented. Where the show ends,
    // the rehearsal pauses and shows a black picture with a note instead.
    void Frame(FrameRoutine frame);
    // Rehearsal keys first; the rest, and the countdown's tick unless
    // paused, go to the show's own handler.
    void HandleEvent(const platform::WindowEvent& event);
    // Draws the status and error lines and shows the frame.
    void Present();

    // The keys' actions.
    void TogglePause();
    // Moves the music clock (within the music) and puts the run's state as
    // a run has it there.
    void SeekTo(double seconds);
    void SeekBy(double seconds);
    // The loop runs from its in point (the start when not set) to its out
    // point. A point that would leave the loop empty clears the out point.
    void SetLoopIn();
    void SetLoopOut();
    void ToggleStatus() { showStatus_ = !showStatus_; }

    // What goes over the frame: the status line (when shown), the show's
    // end, the last compile's errors and what is wrong with the texts.
    std::vector<StatusLine> Lines() const;
    const std::vector<std::string>& errors() const { return errors_; }
    bool loopSet() const { return loopOut_ >= 0.0; }

private:
    void Reload();
    // The scroll message and the announcement read again from res/, their
    // problems said on standard error and kept for the picture.
    void ReloadTexts();
    void CountFrame();
    // The show would end here (event 107, or its music over): paused
    // instead, and said so.
    void ShowEnded();

    std::string timeline_;
    platform::FileWatch watch_;
    platform::FileWatch scrollerWatch_;
    platform::FileWatch announcementWatch_;
    std::vector<std::string> errors_;
    std::vector<std::string> textProblems_;
    std::string message_;
    bool showStatus_ = true;
    double loopIn_ = 0.0;
    double loopOut_ = -1.0;  // negative: no loop
    double lastSeconds_ = 0.0;
    // Frames a second, counted over whole seconds.
    std::chrono::steady_clock::time_point fpsStart_{};
    int framesCounted_ = 0;
    int fps_ = 0;
};

// The process's rehearsal, as the options ask. Returns non-zero, after
// saying why on standard error, when the timeline cannot be read or
// compiled or no window can be had; otherwise it ends the process with
// code 0 at the quit keys.
int RunRehearsal(const ShowOptions& options, StartupRoutine startup, FrameRoutine frame,
                 LoaderThreadRoutine loader);
