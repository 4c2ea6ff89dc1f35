// The trackc command as authors run it: from a directory holding res/.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ogg_vorbis.h"
#include "platform/image/image.h"
#include "show_fixture.h"
#include "support/process.h"
#include "support/track_files.h"

namespace {

// One run of the command: its exit code and all it wrote to standard output and standard error.
struct TrackcRun {
    int exitCode;
    std::string out, err;
};

// The executable path goes first, then the arguments; a child that doesn't exit within 30 s fails
// the current test and is given exit code -1.
TrackcRun RunTrackc(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {TRACKC_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child;
    EXPECT_TRUE(child.Start(argv));
    std::optional<int> code = child.WaitExit(std::chrono::seconds(30));
    EXPECT_TRUE(code.has_value());
    return {code.value_or(-1), child.Stdout(), child.Stderr()};
}

// Reads the whole file as bytes; a file that cannot be opened reads as an empty string, which the
// byte comparisons then catch.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Times are minutes:seconds.hundredths and compile to rows at 20 a second: 0:12.50 gives row 250
// and 2:00.00 gives row 2400, as the expected file bytes below show.
const char kSource[] =
    "interlude-tracks 1\n"
    "base sync\n"
    "track control1\n"
    "    0:00.00  1    hold\n"
    "    0:12.50  3    hold\n"
    "track fish.z\n"
    "    0        0    linear\n"
    "    2:00.00  -800 smooth\n";

TEST(TrackcCommand, CompilesIntoResAndDumpsBack) {
    TemporaryResDirectory dir;
    WriteFile("show.tracks", kSource);
    // Each track becomes res/<base>_<track>.track, so base sync with tracks control1 and fish.z
    // gives the two files compared here.
    TrackcRun compiled = RunTrackc({"compile", "show.tracks"});
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
    EXPECT_EQ(ReadFile("res/sync_control1.track"),
              TrackFileBytes({{0, 1.0f, INTERP_HOLD}, {250, 3.0f, INTERP_HOLD}}));
    EXPECT_EQ(ReadFile("res/sync_fish.z.track"),
              TrackFileBytes({{0, 0.0f, INTERP_LINEAR}, {2400, -800.0f, INTERP_SMOOTHSTEP}}));

    // A stray file of another set is not part of the dump.
    WriteFile("res/other_x.track", TrackFileBytes({{0, 1.0f, INTERP_HOLD}}));
    // The dump reads only the files of base sync and writes them in a fixed column layout, every
    // time as m:ss.cc, even where the source wrote 0.
    TrackcRun dumped = RunTrackc({"dump", "sync"});
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
    EXPECT_EQ(dumped.out,
              "interlude-tracks 1\n"
              "base sync\n"
              "\n"
              "track control1\n"
              "    0:00.00     1               hold\n"
              "    0:12.50     3               hold\n"
              "\n"
              "track fish.z\n"
              "    0:00.00     0               linear\n"
              "    2:00.00     -800            smooth\n");

    std::filesystem::create_directory("again");
    WriteFile("dumped.tracks", dumped.out);
    // Compiling the dump into the fresh directory must give the same bytes as the first compile,
    // so source, files and dump round-trip without change.
    ASSERT_EQ(RunTrackc({"compile", "dumped.tracks", "--out", "again"}).exitCode, 0);
    for (const char* file : {"sync_control1.track", "sync_fish.z.track"}) {
        EXPECT_EQ(ReadFile(std::string("again/") + file), ReadFile(std::string("res/") + file));
    }
}

TEST(TrackcCommand, AnErrorWritesNothing) {
    TemporaryResDirectory dir;
    std::string before = TrackFileBytes({{5, 5.0f, INTERP_HOLD}});
    WriteFile("res/sync_control1.track", before);
    std::string broken = kSource;
    broken += "    3:00.00  2    lineer\n";
    WriteFile("show.tracks", broken);

    TrackcRun run = RunTrackc({"compile", "show.tracks"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "show.tracks:9: unknown interpolation 'lineer' (hold, linear, smooth or ease-in)\n"
              "trackc: 1 error; nothing written\n");
    // The existing control1 file keeps its older bytes and no fish.z file appears: one error stops
    // every write, not only the bad track's.
    EXPECT_EQ(ReadFile("res/sync_control1.track"), before);
    EXPECT_FALSE(std::filesystem::exists("res/sync_fish.z.track"));

    WriteFile("show.tracks", kSource);
    // An --out directory that doesn't exist fails on the first file of the set, and again nothing
    // is written.
    TrackcRun unwritable = RunTrackc({"compile", "show.tracks", "--out", "missing"});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_EQ(unwritable.err,
              "trackc: cannot write missing/sync_control1.track: No such file or directory; "
              "nothing written\n");

    // One place of the set that cannot take its file: the others keep theirs.
    std::filesystem::create_directory("res/sync_fish.z.track");
    TrackcRun blocked = RunTrackc({"compile", "show.tracks"});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_EQ(blocked.err,
              "trackc: res/sync_fish.z.track is a directory, so it cannot be replaced; nothing "
              "written\n");
    EXPECT_EQ(ReadFile("res/sync_control1.track"), before);
    // res now holds just the old control1 file and the blocking directory: control1 was not
    // rewritten, although its own file could have been.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("res"), {}), 2);
}

TEST(TrackcCommand, KnownNamesAndUsage) {
    TemporaryResDirectory dir;
    WriteFile("set.tracks", "interlude-tracks 1\nbase intro\ntrack x\n0 1 hold\n");
    TrackcRun refused = RunTrackc({"compile", "set.tracks", "--known", "a,b"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("set.tracks:3: unknown track 'x' for base 'intro' (known: a, b)"),
              std::string::npos);
    EXPECT_EQ(RunTrackc({"compile", "set.tracks"}).exitCode, 0);
    EXPECT_EQ(ReadFile("res/intro_x.track"), TrackFileBytes({{0, 1.0f, INTERP_HOLD}}));

    // No command, no source, or --out without a value are usage errors with code 2; a source that
    // can't be read or a base with no files fails with 1.
    EXPECT_EQ(RunTrackc({}).exitCode, 2);
    EXPECT_EQ(RunTrackc({"compile"}).exitCode, 2);
    EXPECT_EQ(RunTrackc({"compile", "set.tracks", "--out"}).exitCode, 2);
    TrackcRun missing = RunTrackc({"compile", "none.tracks"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "trackc: cannot read none.tracks: No such file or directory\n");
    TrackcRun directory = RunTrackc({"compile", "res"});
    EXPECT_EQ(directory.exitCode, 1);
    EXPECT_EQ(directory.err, "trackc: cannot read res: a directory, not a file\n");
    EXPECT_EQ(RunTrackc({"dump", "nothing"}).exitCode, 1);
}

// Silence of the given length, as the show's music.
void WriteMusic(const std::string& path, double seconds) {
    // 44100 frames a second with two interleaved channels, so 40 s gives 3,528,000 zero samples.
    std::vector<float> silence(static_cast<size_t>(seconds * 44100) * 2, 0.0f);
    std::string error;
    ASSERT_TRUE(music::WriteOggVorbis(path, silence, 0.1f, {}, error)) << error;
}

TEST(TrackcCommand, ChecksAShowAgainstItsMusic) {
    TemporaryResDirectory dir;
    WriteFile("show.tracks", kSoundShow);
    // check looks for the music at res/bandesonore.ogg unless --music names it, and fails when it
    // cannot learn the length.
    TrackcRun noMusic = RunTrackc({"check", "show.tracks"});
    EXPECT_EQ(noMusic.exitCode, 1);
    EXPECT_EQ(noMusic.err,
              "trackc: cannot tell the music's length: res/bandesonore.ogg: No such file or "
              "directory (give it with --music)\n");

    WriteMusic("res/bandesonore.ogg", kSoundShowMusicSeconds);
    TrackcRun passed = RunTrackc({"check", "show.tracks"});
    EXPECT_EQ(passed.exitCode, 0) << passed.err;
    // control2's last key, event 107 at row 780, is 780 / 20 = 39 s, inside the 40 s of music.
    EXPECT_EQ(passed.out,
              "trackc: show.tracks passes: the show ends at 0:39.00 with event 107; the music "
              "lasts 0:40.00\n");

    // On shorter music the end comes too late.
    WriteMusic("short.ogg", 30.0);
    TrackcRun late = RunTrackc({"check", "show.tracks", "--music", "short.ogg"});
    EXPECT_EQ(late.exitCode, 1);
    EXPECT_NE(late.err.find("show.tracks:52: event 107 at 0:39.00 comes after the music ends at "
                            "0:30.00"),
              std::string::npos)
        << late.err;
    // Each control track's first key after the music's end is said too.
    EXPECT_NE(late.err.find("show.tracks:17: control1 has a key at 0:31.00 (row 620), after the "
                            "music ends at 0:30.00: the show never gets there"),
              std::string::npos)
        << late.err;
    // The text from the last "trackc:" to the end is the summary line with the count of problems.
    EXPECT_EQ(late.err.substr(late.err.rfind("trackc:")), "trackc: 9 problems\n");

    WriteFile("other.tracks", "interlude-tracks 1\nbase intro\n");
    TrackcRun other = RunTrackc({"check", "other.tracks"});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_EQ(other.err,
              "trackc: other.tracks: check reads the show's timeline, base 'sync', not 'intro'\n");
    // A file that decodes as neither Ogg Vorbis nor MP3 gives no length, so check stops there.
    TrackcRun notMusic = RunTrackc({"check", "show.tracks", "--music", "show.tracks"});
    EXPECT_EQ(notMusic.err,
              "trackc: cannot tell the music's length: show.tracks: not an Ogg Vorbis or MP3 "
              "sound (give it with --music)\n");
}

// The crew's words under res/, as the show would take them with this
// timeline: what it gets past with stand-ins or the built-in text is a
// problem; how far a long message gets is said without failing.
TEST(TrackcCommand, ChecksTheCrewsWordsToo) {
    TemporaryResDirectory dir;
    WriteFile("show.tracks", kSoundShow);
    WriteMusic("res/bandesonore.ogg", kSoundShowMusicSeconds);
    // "Hi " takes three columns, so the letter after it is at column 4, as the expected message
    // says.
    WriteFile("res/scroller.txt", "Hi \xD0\x96!");
    // The length 6 keeps the zero byte inside the string; without it the string would end after
    // "bin" and read as plain text.
    WriteFile("res/announcement.txt", std::string("bin\0ary", 6));
    TrackcRun bad = RunTrackc({"check", "show.tracks"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err,
              "res/scroller.txt: line 1, column 4: U+0416 '\xD0\x96' is in no font of the show; "
              "a stand-in is drawn for it\n"
              "res/announcement.txt: a binary file, not text; the built-in line is shown\n"
              "trackc: 2 problems\n");

    std::string longWords;
    for (int i = 0; i < 2000; ++i) longWords += "word ";
    WriteFile("res/scroller.txt", longWords);
    // A placeholder in braces and a non-ASCII letter are both accepted here: the run below must
    // exit 0.
    WriteFile("res/announcement.txt", "You have {break} minutes, Z\xC3\xBCrich");
    // A scroller that moves the message some 34 em past the picture.
    WriteFile("show.tracks",
              std::string(kSoundShow) + "track fish.z\n    0  0  linear\n    0:10.00  -40  hold\n");
    TrackcRun good = RunTrackc({"check", "show.tracks"});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    // The long scroller is reported first on standard error but does not fail the check.
    EXPECT_EQ(good.err.rfind("res/scroller.txt: longer than the show has time for; it scrolls ", 0),
              0u)
        << good.err;
}

TEST(TrackcCommand, PlotsEveryTrackWithTheScenes) {
    TemporaryResDirectory dir;
    WriteFile("show.tracks", kSoundShow);
    WriteMusic("music.ogg", kSoundShowMusicSeconds);
    TrackcRun run = RunTrackc(
        {"plot", "show.tracks", "--out", "t.png", "--music", "music.ogg", "--width", "1200"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "trackc: wrote t.png\n");
    platform::Image image;
    std::string error;
    ASSERT_TRUE(platform::DecodeImageFile("t.png", &image, &error)) << error;
    EXPECT_EQ(image.width, 1200);
    // A lane for each of the fifteen tracks, below the scenes and events.
    EXPECT_GT(image.height, 15 * 40);

    // Every scene of the show has a band of its own colour: along a line
    // through the top of the scene lane, above its numbers, the colours of
    // the scenes follow each other (scene 2 lasts one row, less than a
    // pixel here, and the band of scene 3 may cover it).
    std::set<uint32_t> colours;
    // A row through the scene lane; a pixel counts as a scene colour only when its channels differ
    // by more than 40, which leaves out greys, white and black.
    const int y = 60;
    for (int x = 0; x < image.width; ++x) {
        // Four bytes a pixel, row after row, so (y × width + x) × 4 is the first byte of pixel x
        // on row y.
        const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
        const int most = std::max({p[0], p[1], p[2]}), least = std::min({p[0], p[1], p[2]});
        if (most - least > 40) colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
    }
    // control1 names 18 scene values; scene 2's single row may be hidden, so 17 or 18 colours are
    // allowed.
    EXPECT_GE(colours.size(), 17u);
    EXPECT_LE(colours.size(), 18u);

    EXPECT_EQ(RunTrackc({"plot", "show.tracks"}).exitCode, 2);
    TrackcRun unwritable = RunTrackc({"plot", "show.tracks", "--out", "none/t.png"});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_EQ(unwritable.err.rfind("trackc: cannot plot: none/t.png", 0), 0u) << unwritable.err;
}

TEST(TrackcCommand, TheLoopSectionHasAFileOfItsOwnAndIsDrawn) {
    TemporaryResDirectory dir;
    auto version2 = [](const std::string& loop) {
        std::string text = kSource;
        // The first "\ntrack" ends the header, so its index plus one is the header's length with
        // its newline; those lines give way to a version 2 header and the loop line.
        text.replace(0, text.find("\ntrack") + 1, "interlude-tracks 2\nbase sync\n" + loop);
        return text;
    };
    WriteFile("show.tracks", version2("loop 0:48.00 7:12.00\n"));
    TrackcRun compiled = RunTrackc({"compile", "show.tracks"});
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
    EXPECT_EQ(compiled.out,
              "trackc: wrote 2 track files to res, the loop section 0:48.00-7:12.00\n");
    // The loop section gets its own file of two hold keys: 0:48.00 is row 960 and 7:12.00 is row
    // 8640 at 20 rows a second.
    EXPECT_EQ(ReadFile("res/sync.loop.track"),
              TrackFileBytes({{960, 1.0f, INTERP_HOLD}, {8640, 0.0f, INTERP_HOLD}}));
    TrackcRun dumped = RunTrackc({"dump", "sync"});
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
    EXPECT_EQ(dumped.out.substr(0, dumped.out.find("\ntrack")),
              "interlude-tracks 2\nbase sync\nloop 0:48.00 7:12.00\n");

    // A section taken out of the source goes from the files too.
    WriteFile("show.tracks", version2(""));
    compiled = RunTrackc({"compile", "show.tracks"});
    EXPECT_EQ(compiled.out, "trackc: wrote 2 track files to res, no loop section\n");
    // Without a loop line the file is still written, now empty, so no stale section stays behind.
    EXPECT_EQ(ReadFile("res/sync.loop.track"), TrackFileBytes({}));
    EXPECT_EQ(RunTrackc({"dump", "sync"}).out.rfind("interlude-tracks 2\nbase sync\n\ntrack", 0),
              0u);

    // A damaged loop file holds no section, and the dump says so.
    WriteFile("res/sync.loop.track", TrackFileBytes({{960, 1.0f, INTERP_HOLD}}));
    // A loop file with one key holds no section: the dump still succeeds but says so on standard
    // error.
    dumped = RunTrackc({"dump", "sync"});
    EXPECT_EQ(dumped.exitCode, 0);
    EXPECT_EQ(dumped.err,
              "trackc: res/sync.loop.track: it holds no loop section (two hold keys: the loop in "
              "at 1, the loop out at 0)\n");

    // The plot gives the section a lane of its own, over its span.
    std::string show = kSoundShow;
    WriteFile("plain.tracks", show);
    // Swaps the version line for version 2 and puts a loop from row 320 to row 480 in front of the
    // first track.
    show.replace(0, show.find("base"), "interlude-tracks 2\n");
    show.insert(show.find("\ntrack") + 1, "loop 320 480\n");
    WriteFile("loop.tracks", show);
    WriteMusic("music.ogg", kSoundShowMusicSeconds);
    platform::Image plain, looped;
    std::string error;
    for (auto [name, image] : {std::pair{"plain", &plain}, std::pair{"loop", &looped}}) {
        const std::string png = std::string(name) + ".png";
        TrackcRun run = RunTrackc({"plot", std::string(name) + ".tracks", "--out", png, "--music",
                                   "music.ogg", "--width", "1200"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_TRUE(platform::DecodeImageFile(png.c_str(), image, &error)) << error;
    }
    EXPECT_EQ(looped.height, plain.height + 22);
    // Along the loop lane the section's colour, and none beside it.
    auto violet = [&](int x) {
        // Reads row 64 of the looped plot, taking the bytes as blue, green, red, alpha; a pixel is
        // violet when blue exceeds green by more than 20.
        const uint8_t* bgra = &looped.pixels[(static_cast<size_t>(64) * looped.width + x) * 4];
        return bgra[0] > bgra[1] + 20;
    };
    int inside = 0, outside = 0;
    // The time axis runs from x = 206 to 16 pixels short of the right edge; at width 1200 that is
    // 978 pixels for 4368 rows, about 4.5 rows a pixel, so rows 330 to 470 span some 31 pixels,
    // more than the 25 asked.
    for (int x = 206; x < looped.width - 16; ++x) {
        // The span runs to the fish clips' last key, row 4368.
        const double row = (x - 206) * 4368.0 / (looped.width - 16 - 206);
        if (violet(x) && row > 330 && row < 470) ++inside;
        // The 20-row gaps on either side of rows 320 and 480 let the band's edges round either
        // way.
        if (violet(x) && (row < 300 || row > 500)) ++outside;
    }
    EXPECT_GT(inside, 25);
    EXPECT_EQ(outside, 0);
}

// A picture of more than 100 million pixels is refused before it is drawn.
TEST(TrackcCommand, APlotTooLargeIsRefused) {
    TemporaryResDirectory dir;
    // The height is 54 pixels a track plus 106, so 3000 tracks give 162106 and 20000 give 1080106;
    // times the widths that is about 2.59 and 1.94 billion pixels, and the first product is past
    // what a 32-bit int holds.
    const struct {
        int tracks;
        const char* width;
        const char* said;
    } kCases[] = {
        {3000, "16000", "16000 x 162106 pixels"},
        {20000, "1800", "1800 x 1080106 pixels"},
    };
    for (const auto& c : kCases) {
        std::string source = "interlude-tracks 1\nbase many\n";
        for (int i = 0; i < c.tracks; ++i) source += "track t" + std::to_string(i) + "\n0 1 hold\n";
        WriteFile("many.tracks", source);
        const TrackcRun run =
            RunTrackc({"plot", "many.tracks", "--out", "m.png", "--width", c.width});
        EXPECT_EQ(run.exitCode, 1) << c.tracks;
        EXPECT_EQ(run.err, std::string("trackc: cannot plot: the picture would be ") + c.said +
                               ", more than the 100 million a plot may have (plot fewer tracks, "
                               "or give a smaller --width)\n");
        // A refused plot leaves no file behind.
        EXPECT_FALSE(std::filesystem::exists("m.png"));
    }
}

}  // namespace
