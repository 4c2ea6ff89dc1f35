#include "timeline/show_tracks.h"

#include <gtest/gtest.h>

#include "track_files.h"

namespace {

TEST(OpenShowTracks, OpensTheFifteenInOrderFromResSync) {
    for (KeyTrack* track : showTracks) EXPECT_EQ(track, nullptr);
    EXPECT_EQ(SampleKeyTrack(showTracks[kControl1], 5.0), 0.0f);

    TemporaryResDirectory dir;
    WriteFile("res/sync_control1.track", TrackFileBytes({{0, 3.0f, INTERP_HOLD}}));
    WriteFile("res/sync_fish.z.track",
              TrackFileBytes({{0, 0.0f, INTERP_LINEAR}, {100, -50.0f, INTERP_HOLD}}));
    OpenShowTracks();

    const char* expected[] = {"control1", "control2", "track1",  "track2",   "track3",
                              "track4",   "track5",   "track6",  "fish.var", "fish.x",
                              "fish.y",   "fish.z",   "fish.rx", "fish.ry",  "fish.rz"};
    for (int i = 0; i < kShowTrackCount; ++i) {
        ASSERT_NE(showTracks[i], nullptr);
        EXPECT_STREQ(showTracks[i]->name, expected[i]);
    }
    EXPECT_EQ(SampleKeyTrack(showTracks[kControl1], 5.0), 3.0f);
    EXPECT_EQ(SampleKeyTrack(showTracks[kFishZ], 50.0), -25.0f);
    // Tracks without a file read 0.0.
    EXPECT_EQ(SampleKeyTrack(showTracks[kControl2], 5.0), 0.0f);
    EXPECT_EQ(showTracks[kFishRZ]->keyCount, 0);

    CloseShowTracks();
    for (KeyTrack* track : showTracks) EXPECT_EQ(track, nullptr);
}

}  // namespace
