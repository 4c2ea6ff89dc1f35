// A break's length in the announcer's words, and the clips that say them.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <set>
#include <string>

#include "timeline/spoken_break.h"

namespace {

TEST(BreakInWords, SaysWholeMinutesAsAPersonDoes) {
    struct Case {
        double seconds;
        const char* said;
    } cases[] = {
        {60, "you have one minute"},
        {7 * 60, "you have seven minutes"},
        {12 * 60, "you have twelve minutes"},
        {59 * 60, "you have fifty-nine minutes"},
        {60 * 60, "you have one hour"},
        {61 * 60, "you have one hour and one minute"},
        {125 * 60, "you have two hours and five minutes"},
        {24 * 3600, "you have twenty-four hours"},
        // Rounded to the nearest minute, half a minute up.
        {12 * 60 + 29, "you have twelve minutes"},
        {12 * 60 + 30, "you have thirteen minutes"},
        {59 * 60 + 30, "you have one hour"},
        {90 * 60 + 45, "you have one hour and thirty-one minutes"},
        {23 * 3600 + 59 * 60 + 40, "you have twenty-four hours"},
        // Never less than a minute, never more than a day.
        {10, "you have one minute"},
        {0, "you have one minute"},
        {-5, "you have one minute"},
        {30 * 3600, "you have twenty-four hours"},
        {std::numeric_limits<double>::quiet_NaN(), "you have one minute"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpokenText(BreakInWords(c.seconds)), c.said) << c.seconds << " s";
    }
    EXPECT_EQ(VoiceClipPath("twenty-one"), "res/voice/twenty-one.mp3");
}

// Every break of up to a day can be said from the clips committed under
// res/voice/, and no clip there goes unused.
TEST(BreakInWords, EveryWordHasItsClip) {
    std::set<std::string> needed;
    for (int minutes = 1; minutes <= 24 * 60; ++minutes) {
        for (std::string_view word : BreakInWords(minutes * 60.0)) needed.emplace(word);
    }
    std::set<std::string> committed;
    const std::filesystem::path folder =
        std::filesystem::path(INTERLUDE_SOURCE_DIR) / "res" / "voice";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".mp3") committed.insert(entry.path().stem().string());
    }
    EXPECT_EQ(committed, needed);
    EXPECT_EQ(needed.size(), 1u + 59u + 5u) << "the phrase, the numbers, the units and 'and'";
}

}  // namespace
