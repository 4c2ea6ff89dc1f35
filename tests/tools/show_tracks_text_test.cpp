// The show's tracks made from a text in memory, as tests and previews use them.
#include "show_tracks_text.h"

#include <gtest/gtest.h>

namespace {

// The outside pointers set first let the test see that the text's tracks take the show's slots
// only while the object lives, and that the old pointers come back after it.
TEST(ShowTracksFromText, StandsInForTheShowsTracksWhileAlive) {
    KeyTrack outside{};
    showTracks[kFishX] = &outside;
    showTracks[kControl1] = &outside;
    {
        trackc::ShowTracksFromText tracks(
            "interlude-tracks 1\nbase sync\n"
            "track fish.x\n  0 2 linear\n  10 12 hold\n"
            "track fish.ry\n");
        ASSERT_TRUE(tracks.ok()) << ::testing::PrintToString(tracks.errors());
        // fish.x runs linearly from 2 at row 0 to 12 at row 10, so row 5 reads 2 + 10 × 0.5 = 7.
        EXPECT_EQ(SampleKeyTrack(showTracks[kFishX], 5.0), 7.0f);
        ASSERT_NE(showTracks[kFishRY], nullptr);
        EXPECT_EQ(showTracks[kFishRY]->keyCount, 0) << "named without keys: reads 0";
        EXPECT_EQ(showTracks[kControl1], nullptr) << "not named: reads 0";
    }
    EXPECT_EQ(showTracks[kFishX], &outside);
    EXPECT_EQ(showTracks[kControl1], &outside);
    EXPECT_EQ(showTracks[kFishRY], nullptr);
    // Clears the slots so no later test sees a pointer to this function's stack.
    showTracks[kFishX] = showTracks[kControl1] = nullptr;
}

TEST(ShowTracksFromText, TextWithProblemsLeavesTheShowsTracksAlone) {
    KeyTrack outside{};
    showTracks[kFishX] = &outside;
    const char* texts[] = {
        "interlude-tracks 1\nbase sync\ntrack fish.q\n",
        "interlude-tracks 1\nbase other\ntrack fish.x\n  0 1 hold\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Both texts must fail, one for the track name fish.q and one for a base other than sync,
        // and the first error must start with the name passed here.
        trackc::ShowTracksFromText tracks(text, "fish.tracks");
        EXPECT_FALSE(tracks.ok());
        ASSERT_FALSE(tracks.errors().empty());
        EXPECT_EQ(tracks.errors()[0].rfind("fish.tracks", 0), 0u) << tracks.errors()[0];
        EXPECT_EQ(showTracks[kFishX], &outside);
    }
    showTracks[kFishX] = nullptr;
}

}  // namespace
