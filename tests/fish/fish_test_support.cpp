/*
 * Fixtures for the fish tests: fresh copies of the show's schools, one frame's update, the text
 * for the four fish tracks and a field-by-field comparison of fish records. FreshSchool copies an
 * entry of fishSchools and clears its live records, start row and poses, so the show's own schools
 * stay untouched. Frame passes the event value before the row, the order UpdateFishSchool takes
 * them in. ExpectFish flattens both records into twelve doubles in one fixed order and names the
 * field that fails.
 */
#include "fish_test_support.h"

#include <array>

FishSchool FreshSchool(int number) {
    FishSchool school = fishSchools[number - 1];
    school.liveFish = {};
    school.startRow = 0.0;
    school.poses = {};
    return school;
}

void Frame(FishSchool& school, double row, double eventValue) {
    UpdateFishSchool(school, eventValue, row);
}

std::string FishTrackText(const std::string& x, const std::string& rx, const std::string& ry,
                          const std::string& rz) {
    // Each track is a header line followed by its key lines; an empty argument leaves only a blank
    // line, which gives that track no keys.
    std::string text = "interlude-tracks 1\nbase sync\n";
    text += "track fish.x\n" + x + "\n";
    text += "track fish.rx\n" + rx + "\n";
    text += "track fish.ry\n" + ry + "\n";
    text += "track fish.rz\n" + rz + "\n";
    return text;
}

namespace {

std::array<double, 12> Fields(const FishState& f) {
    return {f.x,        f.y,     f.z,         f.headingOffset, f.pitchOffset, f.reserved,
            f.lastSwim, f.delay, f.clipStart, f.lifetime,      f.kind,        f.speed};
}

}  // namespace

void ExpectFish(const FishState& actual, const FishState& expected, const std::string& what) {
    const std::array<const char*, 12> names = {
        "x",        "y",     "z",         "headingOffset", "pitchOffset", "reserved",
        "lastSwim", "delay", "clipStart", "lifetime",      "kind",        "speed"};
    const std::array<double, 12> a = Fields(actual), e = Fields(expected);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_NEAR(a[i], e[i], 1e-9) << what << ": " << names[i];
    }
}
