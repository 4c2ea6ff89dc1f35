/*
 * Writes show times as clock text and reads the times that command lines and commands give.
 * FormatShowTime works on the magnitude, puts the sign in front, and cuts to whole seconds or
 * rounds to hundredths before splitting off hours, minutes and seconds. The parsers build on
 * ParseNumber for plain decimals and ParseClockParts for colon-separated fields, with
 * ParseWholeNumber bounding each field; every public parser writes its result only when it returns
 * true.
 */
#include "timeline/show_time.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

std::string FormatShowTime(double seconds, TimeForm form) {
    // NaN is shown as zero rather than reaching the integer conversions below.
    if (std::isnan(seconds)) seconds = 0.0;
    const char* sign = seconds < 0.0 ? "-" : "";
    // Far beyond any show, and room to spare in 64 bits.
    const double magnitude = std::fmin(std::fabs(seconds), 1e12);
    char text[48];
    if (form == TimeForm::WholeSeconds || form == TimeForm::WholeHours) {
        // Whole forms cut, not round: 59.99 shows as 0:59.
        const auto whole = static_cast<long long>(std::floor(magnitude));
        if (form == TimeForm::WholeHours && whole >= 3600) {
            std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld", sign, whole / 3600,
                          whole / 60 % 60, whole % 60);
        } else {
            std::snprintf(text, sizeof text, "%s%lld:%02lld", sign, whole / 60, whole % 60);
        }
        return text;
    }
    // Rounding to hundredths before splitting carries into the seconds: 59.999 gives 6000
    // hundredths, whole 60, so "1:00.00" and never "0:60.00".
    const long long hundredths = std::llround(magnitude * 100.0);
    const long long whole = hundredths / 100;
    // Only Hours switches at an hour; Minutes keeps counting minutes, so 3725.5 is "62:05.50" in
    // Minutes and "1:02:05.50" in Hours.
    if (form == TimeForm::Hours && whole >= 3600) {
        std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld.%02lld", sign, whole / 3600,
                      whole / 60 % 60, whole % 60, hundredths % 100);
    } else {
        std::snprintf(text, sizeof text, "%s%lld:%02lld.%02lld", sign, whole / 60, whole % 60,
                      hundredths % 100);
    }
    return text;
}

namespace {

// Digits with at most one decimal point and a digit before it.
bool ParseNumber(const std::string& text, double* value) {
    // Only digits and one point pass, so signs, exponents, spaces, "inf" and "nan" fail before
    // strtod; a trailing point as in "5." is accepted.
    if (text.empty() || text[0] == '.' ||
        text.find_first_not_of("0123456789.") != std::string::npos ||
        std::count(text.begin(), text.end(), '.') > 1) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(*value);
}

// "a:bb" or "a:bb:cc" as its parts, each bb and cc two digits below 60.
bool ParseClockParts(const std::string& text, std::vector<int>* parts) {
    parts->clear();
    size_t from = 0;
    // One field per colon-separated piece; an empty piece, as in "1::00" or a trailing colon,
    // fails ParseWholeNumber.
    for (;;) {
        const size_t colon = text.find(':', from);
        const std::string part =
            text.substr(from, colon == std::string::npos ? colon : colon - from);
        int value = 0;
        const bool first = parts->empty();
        // The first field takes up to six digits; later ones exactly two, 00 to 59, so "1:2"
        // fails.
        if ((!first && part.size() != 2) ||
            !ParseWholeNumber(part, 0, first ? 999999 : 59, &value)) {
            return false;
        }
        parts->push_back(value);
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    return parts->size() == 2 || parts->size() == 3;
}

}  // namespace

bool ParseWholeNumber(const std::string& text, int low, int high, int* value) {
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int parsed = std::atoi(text.c_str());
    if (parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

bool ParseBreakLength(const std::string& text, int* seconds) {
    std::vector<int> parts;
    if (!ParseClockParts(text, &parts)) return false;
    // 64 bits because a first field of up to 999999 hours overflows an int before the check below
    // rejects it.
    const int64_t total = parts.size() == 2 ? int64_t{parts[0]} * 60 + parts[1]
                                            : (int64_t{parts[0]} * 60 + parts[1]) * 60 + parts[2];
    // Exactly a day passes: "24:00:00" and "1440:00" both give 86400.
    if (total > kLongestShowTime) return false;
    *seconds = static_cast<int>(total);
    return true;
}

bool ParseTimeOfDay(const std::string& text, int* secondOfDay) {
    std::vector<int> parts;
    // find(':') > 2 rejects an hour field of more than two digits, so "7:30" and "07:30" both give
    // 27000 while "007:30" fails.
    if (!ParseClockParts(text, &parts) || text.find(':') > 2 || parts[0] > 23) return false;
    *secondOfDay = parts[0] * 3600 + parts[1] * 60 + (parts.size() == 3 ? parts[2] : 0);
    return true;
}

bool ParseShowTime(const std::string& text, double* seconds) {
    const size_t colon = text.rfind(':');
    double parsed = 0.0;
    if (colon == std::string::npos) {
        if (!ParseNumber(text, &parsed)) return false;
    } else {
        // Whole hours and two digits of minutes, or whole minutes; then two
        // digits of seconds and any fraction.
        const size_t hoursColon = text.find(':');
        // Different first and last colons mean an hour field; more than two colons leave a colon
        // in the minutes part, which the checks below refuse.
        const bool hasHours = hoursColon != colon;
        const std::string hoursPart = hasHours ? text.substr(0, hoursColon) : "0";
        const std::string minutesPart =
            hasHours ? text.substr(hoursColon + 1, colon - hoursColon - 1) : text.substr(0, colon);
        const std::string secondsPart = text.substr(colon + 1);
        int hours = 0;
        double minutes = 0.0;
        double rest = 0.0;
        // Minutes are unbounded without hours, so "90:00" is 5400; seconds need two digits and may
        // carry a fraction: "1:02:03.5" gives 3723.5.
        if (!ParseWholeNumber(hoursPart, 0, 999999, &hours) ||
            (hasHours && minutesPart.size() != 2) || minutesPart.find('.') != std::string::npos ||
            !ParseNumber(minutesPart, &minutes) || (hasHours && minutes >= 60.0) ||
            secondsPart.size() < 2 || !std::isdigit(static_cast<unsigned char>(secondsPart[0])) ||
            !std::isdigit(static_cast<unsigned char>(secondsPart[1])) ||
            (secondsPart.size() > 2 && secondsPart[2] != '.') || !ParseNumber(secondsPart, &rest) ||
            rest >= 60.0) {
            return false;
        }
        parsed = (hours * 60.0 + minutes) * 60.0 + rest;
    }
    if (parsed > kLongestShowTime) return false;
    *seconds = parsed;
    return true;
}
