#include "app/countdown.h"

#include <chrono>
#include <cmath>

int32_t CountdownMinutes = kCountdownFromSeconds / 60;
int32_t CountdownSeconds = kCountdownFromSeconds % 60;
bool CountdownRunning = false;

namespace {

bool breakClockShown = false;
double breakSeconds = 0.0;
ShowClock breakClock = nullptr;
std::chrono::steady_clock::time_point breakClockStart;

// Two digits of minutes hold up to 99.
constexpr int64_t kHoursFromSeconds = 100 * 60;

}  // namespace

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
    if (left >= kHoursFromSeconds) {
        face.withHours = true;
        face.hours = static_cast<int32_t>(left / 3600);
        face.minutes = static_cast<int32_t>(left / 60 % 60);
    } else {
        face.minutes = static_cast<int32_t>(left / 60);
    }
    return face;
}

void StartBreakClock(double seconds, ShowClock clock) {
    breakClockShown = true;
    breakSeconds = seconds;
    breakClock = clock;
    breakClockStart = std::chrono::steady_clock::now();
}

void StopBreakClock() {
    breakClockShown = false;
}

bool BreakClockShown() {
    return breakClockShown;
}

double BreakSecondsLeft() {
    if (!breakClockShown) return 0.0;
    const double since =
        breakClock
            ? breakClock()
            : std::chrono::duration<double>(std::chrono::steady_clock::now() - breakClockStart)
                  .count();
    return breakSeconds - since;
}

ClockFace CountdownFace() {
    if (breakClockShown) return FaceOfSecondsLeft(BreakSecondsLeft());
    ClockFace face;
    face.minutes = CountdownMinutes;
    face.seconds = CountdownSeconds;
    return face;
}
