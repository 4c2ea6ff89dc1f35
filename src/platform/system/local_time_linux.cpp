#include <time.h>

#include "platform/system/local_time.h"

namespace platform {

double LocalSecondsOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    if (!localtime_r(&now.tv_sec, &local)) return 0.0;
    // A leap second (tm_sec 60) counts as the last of its minute.
    const int seconds =
        local.tm_hour * 3600 + local.tm_min * 60 + (local.tm_sec > 59 ? 59 : local.tm_sec);
    return seconds + now.tv_nsec / 1e9;
}

}  // namespace platform
