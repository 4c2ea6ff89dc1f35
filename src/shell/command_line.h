// The command line. Plain `interlude` is the show; everything else is asked
// for with options and leaves the show as it is.
#pragma once

#include <string>

#include "timeline/show_time.h"

enum class RunMode { Show, Help, Version, Still, Capture, Rehearse, Plan, Send };

// A rehearsal's timeline source when none is named, and its window.
constexpr const char* kDefaultTimeline = "show/sync.tracks";
constexpr int kRehearsalWindowWidth = 1280;
constexpr int kRehearsalWindowHeight = 720;

struct ShowOptions {
    RunMode mode = RunMode::Show;
    std::string out;
    int width = 1920;
    int height = 1080;
    int fps = 60;
    int samples = -1;     // per pixel, off-screen; -1: up to 8, as the OpenGL allows
    double at = 0.0;      // a still's music time, seconds
    double from = 0.0;    // a capture's first shown frame
    double to = -1.0;     // a capture's end; negative: the show's own end
    int display = 0;      // the show's (or a rehearsal's) display
    int windowWidth = 0;  // a normal window of this size; 0: fullscreen
    int windowHeight = 0;
    std::string timeline;  // a rehearsal's timeline source
    // A break the show is fitted to: its length from the first frame, or
    // the local time it ends at (seconds since midnight); -1 for none.
    int breakFor = -1;
    int breakUntil = -1;
    // The local time of the first frame on a still's, a capture's or a
    // plan's own clock; -1: the system's (a plan), midnight (a still or a
    // capture).
    int startAt = -1;
    // The crew's commands at moments of show time; empty for none.
    std::string controlScript;
    // The crew's console: where it listens ("[ADDR:]PORT"; empty: none),
    // the token's file, and what --send sends where.
    std::string control;
    std::string controlToken;
    std::string send;
    std::string sendTo;
};

// False with a one-line reason when the command line asks for nothing we do.
bool ParseShowOptions(int argc, const char* const* argv, ShowOptions* options, std::string* error);

// What --help prints, made from the table the command line is read by.
std::string ShowUsage();
