/*
 * Checks how the show's fifteen track slots in showTracks are filled. OpenShowTracks loads each
 * slot from res/sync_<name>.track in the order of kShowTrackNames, and CloseShowTracks empties
 * them. A compiled text source either replaces the open tracks at once through UseShowTracks or,
 * through PrepareShowTracks, stands in for the files at the next open only. Tracks the source does
 * not name keep their file's keys, and showTrackFromFile records which slots came from a file.
 */
#include "timeline/show_tracks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/track_files.h"

namespace {

TEST(OpenShowTracks, OpensTheFifteenInOrderFromResSync) {
    // Before any open every slot is null, and sampling a null track gives 0.0 rather than failing.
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
    // Halfway between the linear key 0.0 at row 0 and the key -50.0 at row 100, row 50 gives
    // -25.0.
    EXPECT_EQ(SampleKeyTrack(showTracks[kFishZ], 50.0), -25.0f);
    // Tracks without a file read 0.0.
    EXPECT_EQ(SampleKeyTrack(showTracks[kControl2], 5.0), 0.0f);
    EXPECT_EQ(showTracks[kFishRZ]->keyCount, 0);

    CloseShowTracks();
    for (KeyTrack* track : showTracks) EXPECT_EQ(track, nullptr);
}

// The timeline compiled in-process, as a rehearsal does.
TEST(CompileShowTracks, NamedTracksFromTheSourceTheOthersFromTheirFiles) {
    TemporaryResDirectory dir;
    WriteFile("res/sync_control1.track", TrackFileBytes({{0, 3.0f, INTERP_HOLD}}));
    WriteFile("res/sync_fish.z.track", TrackFileBytes({{0, -7.0f, INTERP_HOLD}}));
    WriteFile("show.tracks",
              "interlude-tracks 1\nbase sync\n"
              "track control1\n  0:01.00 14 hold\n"
              "track fish.x\n  0 0 linear\n  100 10 hold\n");
    OpenShowTracks();

    std::vector<std::string> errors;
    const CompiledShowTracks compiled = CompileShowTracks("show.tracks", &errors);
    ASSERT_NE(compiled.set, nullptr) << ::testing::PrintToString(errors);
    EXPECT_TRUE(errors.empty());
    UseShowTracks(compiled);
    for (int i = 0; i < kShowTrackCount; ++i) {
        ASSERT_NE(showTracks[i], nullptr);
        EXPECT_STREQ(showTracks[i]->name, kShowTrackNames[i]);
        // Only the two tracks the source names are marked as not read from a file.
        EXPECT_EQ(showTrackFromFile[i], i != kControl1 && i != kFishX) << kShowTrackNames[i];
    }
    // The source's keys in place of the file's; a track it does not name
    // reads its file, as the show does after trackc compile.
    EXPECT_EQ(SampleKeyTrack(showTracks[kControl1], 30.0), 14.0f);
    // 0:01.00 is row 20 at twenty rows a second, so row 10 lies before the only key and still
    // reads that key's 14.0.
    EXPECT_EQ(SampleKeyTrack(showTracks[kControl1], 10.0), 14.0f) << "before the first key";
    EXPECT_EQ(SampleKeyTrack(showTracks[kFishX], 50.0), 5.0f);
    // fish.z is not in the source, so it reads its file's -7.0.
    EXPECT_EQ(SampleKeyTrack(showTracks[kFishZ], 50.0), -7.0f);
    EXPECT_EQ(SampleKeyTrack(showTracks[kControl2], 50.0), 0.0f);
    CloseShowTracks();

    // Handed over before start-up, they stand in for the files once.
    PrepareShowTracks(CompileShowTracks("show.tracks", &errors));
    // This open takes the prepared tracks in place of the files, so control1 reads the source's
    // 14.0, not the file's 3.0.
    OpenShowTracks();
    EXPECT_EQ(SampleKeyTrack(showTracks[kControl1], 30.0), 14.0f);
    CloseShowTracks();
    OpenShowTracks();
    // The first open used up the prepared set, so this one reads control1's file again.
    EXPECT_EQ(SampleKeyTrack(showTracks[kControl1], 30.0), 3.0f);
    CloseShowTracks();
}

TEST(CompileShowTracks, ASourceThatIsMissingOrHasErrorsGivesNoTracksAndSaysWhere) {
    TemporaryResDirectory dir;
    struct Case {
        const char* text;  // null: no file
        const char* firstError;
    } cases[] = {
        {nullptr, "show.tracks: "},
        {"interlude-tracks 1\nbase sync\ntrack control1\n  0 1 hold\n  0:00.00 2 hold\n",
         "show.tracks:5: "},
        {"interlude-tracks 1\nbase sync\ntrack fish.q\n", "show.tracks:3: unknown track"},
        {"interlude-tracks 1\n\nbase other\ntrack x\n  0 1 hold\n",
         "show.tracks:3: the base is 'other'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        // Removing the previous case's file lets the null-text case run with no source at all.
        std::remove("show.tracks");
        if (c.text) WriteFile("show.tracks", c.text);
        std::vector<std::string> errors;
        EXPECT_EQ(CompileShowTracks("show.tracks", &errors).set, nullptr);
        ASSERT_FALSE(errors.empty());
        // rfind at position 0 is a starts-with check: a missing file gives the path alone, other
        // errors give the path and a line number.
        EXPECT_EQ(errors[0].rfind(c.firstError, 0), 0u) << errors[0];
    }
}

}  // namespace
