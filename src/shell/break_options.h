// The break the command line asks the show to fit (--for, --until): what is
// refused before any window opens, --plan's answer, and the request the
// director plays.
#pragma once

#include "shell/command_line.h"

// Nothing asked for: -1. Otherwise reads the timeline the show will play
// and, for a break it refuses (shorter than the shortest that works), says
// why in one line on standard error and returns 2; for --plan prints the
// plan and returns 0; else hands the request to the director (with the
// clock of the options' mode) and returns -1: the show goes on.
int SetUpBreak(const ShowOptions& options);
