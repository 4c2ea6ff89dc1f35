#include "timeline/show_time.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

std::string FormatShowTime(double seconds, TimeForm form) {
    if (std::isnan(seconds)) seconds = 0.0;
    const char* sign = seconds < 0.0 ? "-" : "";
    // Far beyond any show, and room to spare in 64 bits.
    const double magnitude = std::fmin(std::fabs(seconds), 1e12);
    char text[48];
    if (form == TimeForm::WholeSeconds) {
        const auto whole = static_cast<long long>(std::floor(magnitude));
        std::snprintf(text, sizeof text, "%s%lld:%02lld", sign, whole / 60, whole % 60);
        return text;
    }
    const long long hundredths = std::llround(magnitude * 100.0);
    const long long whole = hundredths / 100;
    if (form == TimeForm::Hours && whole >= 3600) {
        std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld.%02lld", sign, whole / 3600,
                      whole / 60 % 60, whole % 60, hundredths % 100);
    } else {
        std::snprintf(text, sizeof text, "%s%lld:%02lld.%02lld", sign, whole / 60, whole % 60,
                      hundredths % 100);
    }
    return text;
}
