// The break countdown: started by the timeline, ticked once a second by the
// window's timer, drawn by the clock. Main thread only.
//
// A show fitted to a break (--for, --until) shows instead the time left to
// the break's end, from a clock of its own that runs from the first frame;
// the countdown above keeps running unseen.
#pragma once

#include <cstdint>
#include <string>

// What the clock shows when the timeline starts it: 07:00, so that it reads
// 00:00 seven minutes after the first frame of scene 2.
constexpr int32_t kCountdownFromSeconds = 7 * 60;

extern int32_t CountdownMinutes;
extern int32_t CountdownSeconds;
extern bool CountdownRunning;

// One second off while running; stops at 00:00.
void TickCountdown();

// The clock's digits: minutes and seconds, and from 100 minutes left on
// hours before them.
struct ClockFace {
    bool withHours = false;
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    bool operator==(const ClockFace&) const = default;
};

// The face for `secondsLeft`: whole seconds rounded up, so that it turns to
// 00:00 at the end itself and not a second before; 00:00 after it.
ClockFace FaceOfSecondsLeft(double secondsLeft);
// The face as text, as the hall reads it: "07:00", "01:40:00".
std::string ClockFaceText(double secondsLeft);

// Seconds since the first frame, on a clock that never jumps.
using ShowClock = double (*)();

// From now on the clock shows the time left to the break's end,
// `breakSeconds` after the first frame, as `clock` counts (null: the
// system's monotonic clock, from this call).
void StartBreakClock(double breakSeconds, ShowClock clock);
// Back to the countdown alone.
void StopBreakClock();
bool BreakClockShown();
// Seconds left to the break's end; 0 when no break clock is shown. While
// held, the time left when it stopped.
double BreakSecondsLeft();
// The clock's own time: seconds since the first frame.
double BreakClockSeconds();

// What the crew's commands change: the break's end, and a clock held.
struct BreakEnd {
    double seconds = 0.0;  // after the first frame, on the clock
    bool held = false;
    double heldLeft = 0.0;   // shown while held
    double heldSince = 0.0;  // on the clock
};
BreakEnd CurrentBreakEnd();
// From the next frame on the clock shows the time left to this end.
void SetBreakEnd(const BreakEnd& end);

// What the clock shows now: the break's time left, or the countdown.
ClockFace CountdownFace();
