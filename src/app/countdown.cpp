#include "app/countdown.h"

int32_t CountdownMinutes = kCountdownStartMinutes;
int32_t CountdownSeconds = 0;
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
