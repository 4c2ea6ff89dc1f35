// The crew's console in the running show: started before any window, its
// address printed on standard output, and served by the frame loop between
// frames. The server never waits on a frame, nor a frame on the server.
#pragma once

#include "app/app_context.h"
#include "shell/command_line.h"

// Starts the console that --control asks for. -1 when the show goes on
// (with its console, or without one when none was asked for); 2 after one
// line on standard error when it cannot start (the port is taken, the
// address is not this machine's, the token file is no token).
int StartShowConsole(const ShowOptions& options);

// The show's frame (RenderFrame) with the console's part around it: the
// commands that have come are answered before it, the status published
// after it.
FrameResult RenderFrameServingConsole();
