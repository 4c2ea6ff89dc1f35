/*
 * Keeps the break countdown's minutes and seconds as globals, which TickCountdown steps down, and
 * a separate break clock that replaces them on the face once started. CountdownFace chooses
 * between the two. FaceOfSecondsLeft turns seconds left into digits, switching to hours at 100
 * minutes, and ClockFaceText prints those digits. The break clock reads either the ShowClock it
 * was given or the steady clock from the moment StartBreakClock ran.
 */
#include "app/countdown.h"

#include <chrono>
#include <cmath>
#include <cstdio>

int32_t CountdownMinutes = kCountdownFromSeconds / 60;
int32_t CountdownSeconds = kCountdownFromSeconds % 60;
bool CountdownRunning = false;

namespace {

// The time left to the break's end, when it is shown.
struct BreakClock {
    bool shown = false;
    BreakEnd end;
    ShowClock clock = nullptr;  // null: the monotonic clock from `start`
    std::chrono::steady_clock::time_point start;
};
BreakClock breakClock;

// Two digits of minutes hold up to 99.
constexpr int64_t kHoursFromSeconds = 100 * 60;

}  // namespace

// At 00:00 neither branch runs, so the countdown stays there while still marked running.
void TickCountdown() {
    if (!CountdownRunning) return;
    if (CountdownSeconds > 0) {
        --CountdownSeconds;
    } else if (CountdownMinutes > 0) {
        --CountdownMinutes;
        CountdownSeconds = 59;
    }
}

ClockFace FaceOfSecondsLeft(double secondsLeft) {
    // NaN and the time after the end read 00:00.
    const int64_t left = secondsLeft > 0.0 ? static_cast<int64_t>(std::ceil(secondsLeft)) : 0;
    ClockFace face;
    face.seconds = static_cast<int32_t>(left % 60);
    // For example, 6000 seconds (100 minutes) gives 01:40:00, while 5999 gives 99:59.
    if (left >= kHoursFromSeconds) {
        face.withHours = true;
        face.hours = static_cast<int32_t>(left / 3600);
        face.minutes = static_cast<int32_t>(left / 60 % 60);
    } else {
        face.minutes = static_cast<int32_t>(left / 60);
    }
    return face;
}

std::string ClockFaceText(double secondsLeft) {
    const ClockFace face = FaceOfSecondsLeft(secondsLeft);
    char text[32];
    if (face.withHours) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", face.hours, face.minutes, face.seconds);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d", face.minutes, face.seconds);
    }
    return text;
}

void StartBreakClock(double seconds, ShowClock clock) {
    // The start time is recorded even when a clock is given, but only the null-clock path reads
    // it.
    breakClock = {true, {seconds}, clock, std::chrono::steady_clock::now()};
}

void StopBreakClock() {
    breakClock = {};
}

bool BreakClockShown() {
    return breakClock.shown;
}

double BreakClockSeconds() {
    if (!breakClock.shown) return 0.0;
    if (breakClock.clock) return breakClock.clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - breakClock.start)
        .count();
}

double BreakSecondsLeft() {
    if (!breakClock.shown) return 0.0;
    if (breakClock.end.held) return breakClock.end.heldLeft;
    return breakClock.end.seconds - BreakClockSeconds();
}

BreakEnd CurrentBreakEnd() {
    return breakClock.end;
}

void SetBreakEnd(const BreakEnd& end) {
    breakClock.end = end;
}

ClockFace CountdownFace() {
    if (breakClock.shown) return FaceOfSecondsLeft(BreakSecondsLeft());
    ClockFace face;
    face.minutes = CountdownMinutes;
    face.seconds = CountdownSeconds;
    return face;
}
