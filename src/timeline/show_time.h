// Show time as the show, its messages and its tools write it, and times as
// the command line and the crew's commands read them.
#pragma once

#include <string>

enum class TimeForm {
    Minutes,       // "m:ss.hh", minutes past the hour too: the track source's form
    Hours,         // "m:ss.hh", and "h:mm:ss.hh" from an hour on
    WholeSeconds,  // "m:ss", the hundredths cut off
    WholeHours,    // "m:ss", and "h:mm:ss" from an hour on, the hundredths cut off
};

// `seconds` to the hundredth (rounded; exact for whole rows at 20 a second),
// a time before 0 with a minus sign.
std::string FormatShowTime(double seconds, TimeForm form = TimeForm::Minutes);

// The latest time a command line or a command may name: a day, far beyond
// any show, and small enough that a frame number at any frame rate is exact.
constexpr int kLongestShowTime = 24 * 3600;

// "m:ss.hh", "m:ss" or plain seconds ("83.5"), and "h:mm:ss.hh" or
// "h:mm:ss", from 0 to kLongestShowTime. False otherwise.
bool ParseShowTime(const std::string& text, double* seconds);
// A break's length, "m:ss" or "h:mm:ss", up to a day. False otherwise.
bool ParseBreakLength(const std::string& text, int* seconds);
// A time of day, "hh:mm" or "hh:mm:ss" (24-hour), as seconds since
// midnight. False otherwise.
bool ParseTimeOfDay(const std::string& text, int* secondOfDay);
// Up to six digits, from `low` to `high`. False otherwise.
bool ParseWholeNumber(const std::string& text, int low, int high, int* value);
