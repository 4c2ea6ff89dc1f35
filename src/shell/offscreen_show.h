// Stills and video captures: the show run off-screen on its own clock, frame
// n at n / fps seconds of music, with its sound mixed offline at the same
// pace. Every frame before the first one kept is run too, unseen, so that the
// fish, their resets and the countdown hold what a live run holds there.
#pragma once

#include "app/app_context.h"
#include "shell/command_line.h"

// Writes the still or the capture the options ask for. 0 when it was
// written; otherwise one line on standard error and a non-zero code.
int RunOffscreenShow(const ShowOptions& options, StartupRoutine startup, FrameRoutine frame,
                     LoaderThreadRoutine loader);

// Seconds of show since the first frame, on the run's own frame clock: the
// clock of a break's time left in stills and captures. 0 with no run.
double OffscreenShowSeconds();
