// The wall clock's local time of day, for a break that ends at a named
// time. One file per system (local_time_linux.cpp: localtime_r;
// local_time_windows.cpp: GetLocalTime).
#pragma once

namespace platform {

// Seconds since the last local midnight, with their fraction, from 0 up to
// (not including) 86400; the time zone and its daylight saving as the
// system has them now.
double LocalSecondsOfDay();

}  // namespace platform
