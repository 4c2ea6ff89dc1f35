// Shared pieces of the fish tests: a context in the state the aquarium
// leaves for the fish, fresh copies of the show's schools, and frames.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "render/fish_school.h"
#include "support/show_gl.h"

// A 16:9 window set up as the show's start-up leaves it, then put in the
// state the aquarium leaves for the fish in the same frame: the vertex,
// normal and texture-coordinate client arrays enabled, lighting, blending
// and face culling off.
class FishGlTest : public testing::Test {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 180;
    void SetUp() override;
    ShowGlWindow window_{kWidth, kHeight};
};

// School `number` (1 to 8) as it is at start-up: its table, zeroed live
// records, not started. A copy, so tests never touch the show's own.
FishSchool FreshSchool(int number);

// One frame with the school frame at the eye's origin, unturned.
void Frame(FishSchool& school, double row, double eventValue = 0.0);

// The four fish tracks, as a track text of the base "sync", with the given
// tracks' key lines; an empty string gives a track without keys.
std::string FishTrackText(const std::string& x, const std::string& rx = "",
                          const std::string& ry = "", const std::string& rz = "");

// Every field of `actual` against `expected`, to 1e-9.
void ExpectFish(const FishState& actual, const FishState& expected, const std::string& what);
