// Show time as the show, its messages and its tools write it.
#pragma once

#include <string>

enum class TimeForm {
    Minutes,       // "m:ss.hh", minutes past the hour too: the track source's form
    Hours,         // "m:ss.hh", and "h:mm:ss.hh" from an hour on
    WholeSeconds,  // "m:ss", the hundredths cut off
};

// `seconds` to the hundredth (rounded; exact for whole rows at 20 a second),
// a time before 0 with a minus sign.
std::string FormatShowTime(double seconds, TimeForm form = TimeForm::Minutes);
