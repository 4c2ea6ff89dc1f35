// The break countdown: started by the timeline, ticked once a second by the
// window's timer, drawn by the clock. Main thread only.
#pragma once

#include <cstdint>

// What the clock shows when the timeline starts it: 07:00, so that it reads
// 00:00 seven minutes after the first frame of scene 2.
constexpr int32_t kCountdownFromSeconds = 7 * 60;

extern int32_t CountdownMinutes;
extern int32_t CountdownSeconds;
extern bool CountdownRunning;

// One second off while running; stops at 00:00.
void TickCountdown();
