#include <windows.h>

#include "platform/system/local_time.h"

namespace platform {

double LocalSecondsOfDay() {
    // The local time as the system has it now, its time zone and daylight
    // saving applied.
    SYSTEMTIME local;
    GetLocalTime(&local);
    const int seconds =
        local.wHour * 3600 + local.wMinute * 60 + (local.wSecond > 59 ? 59 : local.wSecond);
    return seconds + local.wMilliseconds / 1000.0;
}

}  // namespace platform
