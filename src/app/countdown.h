// The break countdown: started by the timeline, ticked once a second by the
// window's timer, drawn by the clock. Main thread only.
#pragma once

#include <cstdint>

// Where the countdown starts, and shows until it does: 7:00.
constexpr int32_t kCountdownStartMinutes = 7;

extern int32_t CountdownMinutes;
extern int32_t CountdownSeconds;
extern bool CountdownRunning;

// One second off while running; stops at 00:00.
void TickCountdown();
