// Shared pieces of the fish tests: fresh copies of the show's schools,
// their frames and their tracks.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "render/fish_school.h"

// School `number` (1 to 8) as it is at start-up: its table, zeroed live
// records, not started. A copy, so tests never touch the show's own.
FishSchool FreshSchool(int number);

// One frame's update of the school, as the show's frame runs it.
void Frame(FishSchool& school, double row, double eventValue = 0.0);

// The four fish tracks, as a track text of the base "sync", with the given
// tracks' key lines; an empty string gives a track without keys.
std::string FishTrackText(const std::string& x, const std::string& rx = "",
                          const std::string& ry = "", const std::string& rz = "");

// Every field of `actual` against `expected`, to 1e-9.
void ExpectFish(const FishState& actual, const FishState& expected, const std::string& what);
