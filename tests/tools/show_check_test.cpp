// The check of a show timeline: what it finds, where it says it, and that a
// sound timeline passes without a word.
#include "show_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show_fixture.h"

namespace {

// The fixture's show. Every test starts from it and changes at most a few lines.
const std::string kShow = kSoundShow;
constexpr double kMusicSeconds = kSoundShowMusicSeconds;

// Parses text as "show.tracks", recording any parse errors as a test failure, then checks it
// against the fixture's music length without voice-line lengths.
trackc::ShowCheck Check(const std::string& text) {
    trackc::TrackSource source;
    std::vector<std::string> errors;
    EXPECT_TRUE(trackc::ParseTrackSource(text, "show.tracks", nullptr, &source, &errors))
        << ::testing::PrintToString(errors);
    return trackc::CheckShowTimeline(source, "show.tracks", kMusicSeconds);
}

// The show with one key line replaced (or removed, when `with` is empty).
std::string Changed(const std::string& line, const std::string& with) {
    // Matches the line together with its newline, so only a whole line counts; an empty with drops
    // the line and its newline. If the line is missing, the test fails and the show comes back
    // unchanged.
    std::string text = kShow;
    size_t at = text.find(line + "\n");
    EXPECT_NE(at, std::string::npos) << line;
    if (at != std::string::npos) text.replace(at, line.size() + 1, with.empty() ? "" : with + "\n");
    return text;
}

TEST(ShowCheck, ASoundShowPasses) {
    trackc::ShowCheck check = Check(kShow);
    EXPECT_EQ(check.problems, std::vector<std::string>{});
    EXPECT_TRUE(check.endsByEvent);
    // The show ends at row 780, where event 107 is keyed; at 20 rows a second that is 0:39.00.
    EXPECT_EQ(check.endRow, 780.0);
}

// A line asked for after it has played through starts again; asked for
// exactly as long as it lasts, it plays once.
TEST(ShowCheck, AVoiceLineAskedForLongerThanItLastsIsSaid) {
    trackc::TrackSource source;
    std::vector<std::string> errors;
    ASSERT_TRUE(trackc::ParseTrackSource(kShow, "show.tracks", nullptr, &source, &errors));
    const trackc::VoiceLineSeconds lines = {{1, 1.0}, {2, 2.0}, {100, 0.5}};
    EXPECT_EQ(trackc::CheckShowTimeline(source, "show.tracks", kMusicSeconds, lines).problems,
              std::vector<std::string>{"show.tracks:46: control2 asks for voice line 100 from "
                                       "0:29.00 for longer than the line lasts (0.5 s): it plays "
                                       "again"});
}

TEST(ShowCheck, TheLoopSectionIsCheckedWhereItIsWritten) {
    // The sound show is too short for its clock to reach 00:00, so no loop
    // section fits it; what else is wrong is said too, at the loop line.
    const std::string ends =
        "show.tracks:3: the show ends at 0:39.00, before its clock reads 00:00 at 7:10.00";
    auto withLoop = [](std::string text, const std::string& loop) {
        text.replace(0, text.find('\n'), "interlude-tracks 2");
        return text.insert(text.find("base sync\n") + 10, loop + "\n");
    };
    // Rows 320 to 480 are 0:16.00 to 0:24.00 and fall on bar lines of 40 rows, so only the show's
    // early end is said.
    EXPECT_EQ(Check(withLoop(kShow, "loop 320 480")).problems, std::vector<std::string>{ends});
    // Row 330 is 8.25 bars in. Row 10000 is 500 s, or 8:20.00, past the music, the clock, the
    // closing word and the end, and each of these is said separately.
    EXPECT_EQ(
        Check(withLoop(kShow, "loop 330 10000")).problems,
        (std::vector<std::string>{
            "show.tracks:3: the loop in 0:16.50 is not on a bar line (a bar is 40 rows, 2 s of "
            "music)",
            "show.tracks:3: the loop out 8:20.00 lies beyond the music's end at 0:40.00",
            "show.tracks:3: the loop out 8:20.00 comes after the clock reads 00:00 at 7:10.00",
            "show.tracks:3: the loop out 8:20.00 comes after the closing word (scene 5) at "
            "0:38.00",
            "show.tracks:3: the loop out 8:20.00 comes after the show ends (event 107) at 0:39.00",
            ends}));
    // A voice line that keeps the music muted across a cut of the music.
    const std::string late = Changed("    600    105   hold", "    610    105   hold");
    EXPECT_EQ(Check(withLoop(late, "loop 560 600")).problems,
              (std::vector<std::string>{"show.tracks:3: the music is muted at 0:30.00, an end of "
                                        "the loop section: event 100 at 0:29.00 has no 105 "
                                        "before it",
                                        ends}));
}

// One fault: its test name, the fixture line to change, what replaces it (empty removes it), and
// the full list of problems expected, in order.
struct Fault {
    const char* name;
    std::string line;
    std::string with;
    std::vector<std::string> problems;
};

// gtest prints each parameter through this, by name alone.
void PrintTo(const Fault& fault, std::ostream* os) {
    *os << fault.name;
}

class ShowCheckFaults : public ::testing::TestWithParam<Fault> {};

// The whole problem list is compared, so the case fails if a fault is said twice, said at another
// line, or joined by other problems.
TEST_P(ShowCheckFaults, AreSaidOnceAtTheirKey) {
    EXPECT_EQ(Check(Changed(GetParam().line, GetParam().with)).problems, GetParam().problems);
}

// Worked numbers: row 2000000000 at 20 rows a second is 100000000 s, or 1666666 minutes and 40 s.
// A key of -5 at row 3840 after 0 at row 3584 falls 5 / 256 = 0.01953125 a row. Each case takes
// its Fault's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShowCheckFaults,
    ::testing::Values(
        Fault{"SceneOutsideTheTable",
              "    640    15    hold",
              "    640    19    hold",
              {"show.tracks:4: scene 15 (the countdown alone) is never shown before the show ends "
               "at 0:39.00",
               "show.tracks:18: scene 19 at 0:32.00 is not in the scene table (1-18): nothing but "
               "the scroller is drawn, over whatever the last frame left"}},
        Fault{"EventValueNoSceneTakes",
              "    341    0     hold",
              "    341    50.5  hold",
              {"show.tracks:35: control2 is 50.5 at 0:17.05 in scene 9: no event (100-107), and "
               "the scene takes the school reset 999"}},
        Fault{"AnnouncementCueThatIsNoCue",
              "    120    2     hold",
              "    120    1.5   hold",
              {"show.tracks:28: control2 is 1.5 at 0:06.00 in scene 1: no event (100-107), and "
               "the scene takes an announcement cue (exactly 1, 2 or 3)"}},
        Fault{"LightBeyondOne",
              "    202    1     linear",
              "    202    2     hold",
              {"show.tracks:32: control2 is 2 at 0:10.10 in scene 3: no event (100-107), and the "
               "scene takes a light from 0 to 1 or the school reset 999"}},
        Fault{"NoEnd",
              "    780    107   hold",
              "",
              {"show.tracks:24: no event 107 ends the show: it ends a second after the music "
               "ends at 0:40.00, its last frame frozen until then"}},
        Fault{"EndAfterTheMusic",
              "    780    107   hold",
              "    900    107   hold",
              {"show.tracks:52: event 107 at 0:45.00 comes after the music ends at 0:40.00: the "
               "show ends a second after the music, its last frame frozen until then"}},
        // The music ends at 0:40.00: the show never reaches the key.
        Fault{"KeyAfterTheMusic",
              "    760    5     hold",
              "    760    5     hold\n    2000000000 6 hold",
              {"show.tracks:23: control1 has a key at 1666666:40.00 (row 2000000000), after the "
               "music ends at 0:40.00: the show never gets there"}},
        Fault{"MutedToTheEnd",
              "    600    105   hold",
              "    600    104   hold",
              {"show.tracks:46: event 100 at 0:29.00 mutes the music, and no event 105 brings it "
               "back before the show ends at 0:39.00"}},
        Fault{"SchoolWithout999",
              "    380    999   hold",
              "    380    0     hold",
              {"show.tracks:11: scene 10 starts school 5 at 0:19.00 without control2 999 in its "
               "first frame: the school goes on from where it last was, or from nothing"}},
        Fault{"SchoolHeldAt999",
              "    341    0     hold",
              "",
              {"show.tracks:34: control2 holds 999 from 0:17.00 for more than a second: school 6 "
               "starts over in every frame, so its fish stand still"}},
        Fault{"ClipThatDoesNotGrow",
              "    3328   64    hold",
              "    3328   0     hold",
              {"show.tracks:61: fish.x does not grow over rows 3072-3328, the clip of schools 1, 5 "
               "and 6: the fish do not swim"}},
        Fault{"ClipThatFalls",
              "    3840   56    hold",
              "    3840   -5    hold",
              {"show.tracks:63: fish.x falls from 0 to -0.01953125 at row 3585, inside rows "
               "3584-3840, the clip of schools 2, 3 and 4: the fish swim backwards"}},
        Fault{"School7ReadsNoMoreThanATenth",
              "    2304   0.2   linear",
              "    2304   0     linear",
              {"show.tracks:57: fish.x is 0 at row 2304, which school 7 reads at 0:00.00: at 0.1 "
               "or less the school starts over in every frame"}},
        Fault{"School7AfterItsClips",
              "    620    17    hold",
              "    620    4     hold",
              {"show.tracks:4: scene 17 (the aquarium without fish) is never shown before the "
               "show ends at 0:39.00",
               "show.tracks:17: scene 4 starts school 7 at 0:31.00 without control2 999 in its "
               "first frame: the school goes on from where it last was, or from nothing",
               "show.tracks:17: scene 4 at 0:31.00 shows no fish: school 7 swims only in the "
               "music's first 0:15.00"}}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// The show stops at the first frame of 107: nothing after it counts.
TEST(ShowCheck, NothingAfterTheEndCounts) {
    // The end moves to row 740, in place of the 0 key at row 760, and the old end key at row 780
    // becomes 50. The replacement keeps all 14 characters, so the line's layout holds.
    std::string text = Changed("    760    0     hold", "    740    107   hold");
    text.replace(text.find("    780    107"), 14, "    780    50 ");
    trackc::ShowCheck check = Check(text);
    // Only the unshown closing word is said; the stray 50 after the end is not.
    EXPECT_EQ(check.problems,
              std::vector<std::string>{"show.tracks:4: scene 5 (the closing word) is never shown "
                                       "before the show ends at 0:37.00"});
    // 740 rows at 20 a second is 0:37.00.
    EXPECT_EQ(check.endRow, 740.0);
}

TEST(ShowCheck, ATimelineWithoutTracksSaysWhatIsMissing) {
    // With no tracks at all, the scene reads 0 from the first frame and no event 107 exists.
    trackc::ShowCheck check = Check("interlude-tracks 1\nbase sync\n");
    // Twenty problems in all, of which the first two are pinned down.
    ASSERT_EQ(check.problems.size(), 20u);
    EXPECT_EQ(check.problems[0],
              "show.tracks:1: scene 0 at 0:00.00 is not in the scene table (1-18): nothing but "
              "the scroller is drawn, over whatever the last frame left");
    EXPECT_EQ(check.problems[1],
              "show.tracks:1: no event 107 ends the show: it ends a second after the music ends "
              "at 0:40.00, its last frame frozen until then");
    EXPECT_FALSE(check.endsByEvent);
}

}  // namespace
