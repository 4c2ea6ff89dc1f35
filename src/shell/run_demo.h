// Running the show in its window: the window and its contexts, the loader
// thread, start-up and the loop, all on theApp.
#pragma once

#include "app/app_context.h"

// Opens the show window (8-sample multisampling where the window system
// has it), starts the loader thread, calls `startup` once and then runs
// the loop, rendering a frame with `frame` whenever no event waits. Ends
// the process at once with exit code 0 when the loop ends (a quit, or a
// frame that says the show has ended); returns a non-zero code, after one
// line on stderr, when no display or context can be had.
int RunDemo(StartupRoutine startup, FrameRoutine frame, LoaderThreadRoutine loader);
// The same on a plain double-buffered context, without multisampling.
int RunDemoBasic(StartupRoutine startup, FrameRoutine frame, LoaderThreadRoutine loader);

// Shows the finished frame in the show window: swaps its buffers.
void SwapShowWindow();
