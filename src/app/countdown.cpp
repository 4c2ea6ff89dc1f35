#include "app/countdown.h"

int32_t CountdownMinutes = kCountdownFromSeconds / 60;
int32_t CountdownSeconds = kCountdownFromSeconds % 60;
bool CountdownRunning = false;

void TickCountdown() {
    if (!CountdownRunning) return;
    if (CountdownSeconds > 0) {
        --CountdownSeconds;
    } else if (CountdownMinutes > 0) {
        --CountdownMinutes;
        CountdownSeconds = 59;
    }
}
