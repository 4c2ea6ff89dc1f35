/*
 * Tests trackc's text format for show tracks. ParseTrackSource reads text into a TrackSource
 * holding the format version, the base, the tracks and an optional loop section, and collects
 * every error as "file:line: message". EncodeTrackFile turns a parsed track into the binary layout
 * that TrackFileBytes builds, and EncodeLoopFile does the same for the loop section.
 * DecodeTrackFile and DecodeLoopFile read those bytes back and note anything the show would read
 * differently. FormatTrackSource writes text that parses back to the same bytes.
 */
#include "timeline/track_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/track_files.h"

namespace {

using trackc::TimeStyle;
using trackc::TrackSource;

// Parses under the name t.tracks and fails the test, printing the errors, if parsing fails; the
// source is still returned, so callers assert sizes before indexing into it. With known null, the
// accepted track names come from the base.
TrackSource MustParse(const std::string& text, const std::vector<std::string>* known = nullptr) {
    TrackSource source;
    std::vector<std::string> errors;
    EXPECT_TRUE(trackc::ParseTrackSource(text, "t.tracks", known, &source, &errors))
        << ::testing::PrintToString(errors);
    return source;
}

// Expects parsing to fail and returns the full error list, in the order it was reported.
std::vector<std::string> ErrorsOf(const std::string& text,
                                  const std::vector<std::string>* known = nullptr) {
    TrackSource source;
    std::vector<std::string> errors;
    EXPECT_FALSE(trackc::ParseTrackSource(text, "t.tracks", known, &source, &errors));
    return errors;
}

const char kHeader[] = "interlude-tracks 1\nbase sync\n";

// 1:05.35 is 65.35 seconds, which at twenty rows a second is row 1307. Negative rows such as -20
// are accepted, a leading '+' and exponents are read (3e2 gives 300.0), 'smooth' is the smoothstep
// type, and a '#' starts a comment even after a track name.
TEST(TrackText, CompilesKeysToTheShowsFileLayout) {
    TrackSource source = MustParse(std::string(kHeader) +
                                   "# comments and blank lines are skipped\n"
                                   "\n"
                                   "track control1   # the scene\n"
                                   "  -20      -1.5  hold\n"
                                   "  0:00.00  1     linear\n"
                                   "  1:05.35  +2    smooth\n"
                                   "  1400     3e2   ease-in\n");
    ASSERT_EQ(source.base, "sync");
    ASSERT_EQ(source.tracks.size(), 1u);
    std::string bytes = trackc::EncodeTrackFile(source.tracks[0]);
    EXPECT_EQ(bytes, TrackFileBytes({{-20, -1.5f, INTERP_HOLD},
                                     {0, 1.0f, INTERP_LINEAR},
                                     {1307, 2.0f, INTERP_SMOOTHSTEP},
                                     {1400, 300.0f, INTERP_EASE_IN}}));
}

// Decimal text is rounded to the nearest float. 8e-46 lies above half of denorm_min, so it rounds
// up to it. 1e-50 and 1e-400 underflow to zero and keep their sign instead of failing, whereas
// 1e39 is rejected as out of range. 'bits:' takes eight hex digits in either case as the raw
// pattern, the only way to write a NaN or an infinity.
TEST(TrackText, ValuesAreStoredAsTheNearestFloat) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    const std::pair<const char*, float> cases[] = {
        {"0.1", 0.1f},
        {"1e-40", 1e-40f},
        {"1e-45", tiny},
        {"8e-46", tiny},
        {"1e-50", 0.0f},
        {"-1e-50", -0.0f},
        {"1e-400", 0.0f},
        {"-1e-400", -0.0f},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"bits:7fc00001", std::bit_cast<float>(0x7fc00001u)},
        {"bits:FF800000", -std::numeric_limits<float>::infinity()},
    };
    // Bit patterns are compared because NaN never equals itself and -0.0 equals 0.0.
    for (auto [text, value] : cases) {
        TrackSource source =
            MustParse(std::string(kHeader) + "track control1\n0 " + text + " hold\n");
        ASSERT_EQ(source.tracks.size(), 1u);
        ASSERT_EQ(source.tracks[0].keys.size(), 1u) << text;
        EXPECT_EQ(std::bit_cast<uint32_t>(source.tracks[0].keys[0].value),
                  std::bit_cast<uint32_t>(value))
            << text;
    }
}

// At twenty rows a second, 0:00.02 is 0.4 row and rounds to 0, while 0:00.03 is 0.6 and rounds to
// 1. 12:59.99 is 779.99 seconds, row 15599.8, giving 15600. 1789569:42.35 is 107374182.35 seconds,
// exactly the largest int32 row, 2147483647.
TEST(TrackText, ClockTimesRoundToTheNearestRow) {
    // A hundredth of a second is a fifth of a row.
    const std::pair<const char*, int32_t> cases[] = {
        {"0:00.00", 0},       {"0:00.02", 0},
        {"0:00.03", 1},       {"0:00.07", 1},
        {"0:00.08", 2},       {"1:05", 1300},
        {"1:05.35", 1307},    {"12:59.99", 15600},
        {"90:00.00", 108000}, {"1789569:42.35", std::numeric_limits<int32_t>::max()},
    };
    for (auto [time, row] : cases) {
        TrackSource source =
            MustParse(std::string(kHeader) + "track control1\n" + time + " 0 hold\n");
        ASSERT_EQ(source.tracks.size(), 1u);
        ASSERT_EQ(source.tracks[0].keys.size(), 1u) << time;
        EXPECT_EQ(source.tracks[0].keys[0].row, row) << time;
    }
}

// Any well-formed binary file, dumped and compiled again, gives its bytes
// back: unusual types, signed zero, denormals, extreme rows and values.
TEST(TrackText, DumpThenCompileGivesTheSameBytes) {
    // Each file is encoded, decoded, dumped as text and parsed again, and the re-encoded bytes
    // must match the first encoding bit for bit, including the empty file, extreme rows, types
    // with no name and values no decimal can give.
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float huge = std::numeric_limits<float>::max();
    const std::vector<std::vector<FileKey>> files = {
        {},
        {{0, 5.0f, INTERP_HOLD}},
        {{-7, -0.0f, INTERP_LINEAR}, {0, 0.1f, INTERP_SMOOTHSTEP}, {1, tiny, INTERP_EASE_IN}},
        {{std::numeric_limits<int32_t>::min(), -huge, 7},
         {3, 1e-38f, 0xFF},
         {1307, 123456.79f, 0x80},
         {std::numeric_limits<int32_t>::max(), huge, 0x7F}},
        // Values no decimal number gives: infinities and NaNs with payloads.
        {{0, std::numeric_limits<float>::infinity(), INTERP_LINEAR},
         {1, -std::numeric_limits<float>::infinity(), INTERP_HOLD},
         {2, std::bit_cast<float>(0x7fc00000u), INTERP_HOLD},
         {3, std::bit_cast<float>(0xffa5a5a5u), INTERP_HOLD},
         {4, std::bit_cast<float>(0x7f800001u), INTERP_HOLD}},
    };
    // Both time styles must round-trip, so the clock form cannot lose a row to rounding.
    for (TimeStyle style : {TimeStyle::Clock, TimeStyle::Rows}) {
        for (const auto& keys : files) {
            std::string original = TrackFileBytes(keys);
            std::string note;
            // The note is ignored because every file here is well formed.
            TrackSource dumped{"sync", {trackc::DecodeTrackFile("fish.x", original, &note)}};
            std::string text = trackc::FormatTrackSource(dumped, style);
            TrackSource compiled = MustParse(text);
            ASSERT_EQ(compiled.tracks.size(), 1u) << text;
            EXPECT_EQ(compiled.tracks[0].name, "fish.x");
            EXPECT_EQ(trackc::EncodeTrackFile(compiled.tracks[0]), original) << text;
        }
    }
}

// Rows below zero are dumped as rows even in clock style, rows from zero as
// minutes:seconds.hundredths, and a type with no name as raw:<number>. Columns are padded to fixed
// widths and a blank line separates tracks.
TEST(TrackText, DumpWritesClockTimesAndNames) {
    TrackSource source{"sync",
                       {{"control1", {{-20, 1.5f, INTERP_HOLD}, {1307, 2.0f, INTERP_EASE_IN}}},
                        {"fish.z", {{0, -0.25f, -1}}}}};
    EXPECT_EQ(trackc::FormatTrackSource(source, TimeStyle::Clock),
              "interlude-tracks 1\n"
              "base sync\n"
              "\n"
              "track control1\n"
              "    -20         1.5             hold\n"
              "    1:05.35     2               ease-in\n"
              "\n"
              "track fish.z\n"
              "    0:00.00     -0.25           raw:-1\n");
}

// One error-case row: its name becomes the test name and is all PrintTo shows, and errors is the
// exact list expected.
struct ErrorCase {
    const char* name;
    std::string text;
    std::vector<std::string> errors;
};

// Printing only the name keeps a failure from printing texts as large as a million bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class TrackTextErrors : public ::testing::TestWithParam<ErrorCase> {};

// The whole list is compared, so extra, missing or reordered errors all fail.
TEST_P(TrackTextErrors, ReportedWithTheirLine) {
    EXPECT_EQ(ErrorsOf(GetParam().text), GetParam().errors);
}

const std::string kSync = kHeader;
const std::string kSyncTrack = kSync + "track control1\n";  // keys start on line 4

INSTANTIATE_TEST_SUITE_P(
    Cases, TrackTextErrors,
    ::testing::Values(
        ErrorCase{"Empty", "", {"t.tracks:1: the first line must be 'interlude-tracks 2'"}},
        ErrorCase{"NoVersionLine",
                  "# timeline\nbase sync\ntrack control1\n",
                  {"t.tracks:2: the first line must be 'interlude-tracks 2'"}},
        ErrorCase{"OtherVersion",
                  "interlude-tracks 3\nbase sync\n",
                  {"t.tracks:1: format version 3 is not known; this compiler reads versions 1 "
                   "to 2"}},
        ErrorCase{"LoopInVersion1",
                  kSync + "loop 0:48.00 7:12.00\n",
                  {"t.tracks:3: a loop section needs format version 2: make the first line "
                   "'interlude-tracks 2'"}},
        ErrorCase{"BadLoops",
                  "interlude-tracks 2\nbase sync\nloop 0:48.00\nloop 1:00.00 x\n"
                  "loop -40 40\nloop 7:12.00 0:48.00\nloop 100 100\n",
                  {"t.tracks:3: write the loop section as 'loop <in> <out>', two times",
                   "t.tracks:4: 'x' is not a time: write a row (1307) or "
                   "minutes:seconds.hundredths (1:05.35)",
                   "t.tracks:5: 'loop' is given again; it was given on line 4",
                   "t.tracks:6: 'loop' is given again; it was given on line 4",
                   "t.tracks:7: 'loop' is given again; it was given on line 4"}},
        ErrorCase{"LoopOutOfOrder",
                  "interlude-tracks 2\nbase sync\nloop 7:12.00 0:48.00\n",
                  {"t.tracks:3: the loop out 0:48.00 must come after the loop in 7:12.00"}},
        ErrorCase{"LoopBeforeTheStart",
                  "interlude-tracks 2\nbase sync\nloop -40 40\n",
                  {"t.tracks:3: the loop in, row -40, lies before the music's start"}},
        ErrorCase{"NoBase",
                  "interlude-tracks 1\n",
                  {"t.tracks:1: no 'base <name>' line names the track set"}},
        ErrorCase{"TrackBeforeBase",
                  "interlude-tracks 1\ntrack a\ntrack b\nbase sync\n",
                  {"t.tracks:2: 'base <name>' must come before the first track",
                   "t.tracks:4: 'base <name>' must come before the first track"}},
        ErrorCase{"BaseTwice",
                  kSync + "base other\n",
                  {"t.tracks:3: 'base' is given again; it was given on line 2"}},
        ErrorCase{"KeyOutsideATrack",
                  kSync + "0 1 hold\n",
                  {"t.tracks:3: a key needs a 'track <name>' line above it"}},
        ErrorCase{"UnknownTrack",
                  kSync + "track control3\n",
                  {"t.tracks:3: unknown track 'control3' for base 'sync' (known: control1, "
                   "control2, track1, track2, track3, track4, track5, track6, fish.var, fish.x, "
                   "fish.y, fish.z, fish.rx, fish.ry, fish.rz)"}},
        ErrorCase{"TrackTwice",
                  kSyncTrack + "track fish.x\ntrack control1\n",
                  {"t.tracks:5: track 'control1' already appeared on line 3"}},
        ErrorCase{"UnsafeNames",
                  "interlude-tracks 1\nbase ../x\ntrack a/b\n",
                  {"t.tracks:2: base name '../x' may hold only letters, digits, '.', '_' and '-'",
                   "t.tracks:3: track name 'a/b' may hold only letters, digits, '.', '_' and "
                   "'-'"}},
        ErrorCase{
            "PathTooLong",
            "interlude-tracks 1\nbase " + std::string(200, 'b') + "\ntrack " +
                std::string(49, 't') + "\n",
            {"t.tracks:3: the path res/<base>_<track>.track of this track would take 261 bytes; "
             "the show's path buffer holds 260"}},
        ErrorCase{"WordCount",
                  kSyncTrack + "0 1\n1 2 hold extra\n",
                  {"t.tracks:4: a key is written 'time value interpolation'; this line has 2 "
                   "words",
                   "t.tracks:5: a key is written 'time value interpolation'; this line has 4 "
                   "words"}},
        ErrorCase{"BadTimes",
                  kSyncTrack + "abc 0 hold\n1:5 0 hold\n1:05.5 0 hold\n1:60.00 0 hold\n"
                               "99999999999 0 hold\n1789569:42.40 0 hold\n+-5 0 hold\n",
                  {"t.tracks:4: 'abc' is not a time: write a row (1307) or "
                   "minutes:seconds.hundredths (1:05.35)",
                   "t.tracks:5: '1:5' is not a time: write minutes:seconds.hundredths with two "
                   "digits of seconds and of hundredths (1:05.35)",
                   "t.tracks:6: '1:05.5' is not a time: write minutes:seconds.hundredths with two "
                   "digits of seconds and of hundredths (1:05.35)",
                   "t.tracks:7: seconds must be below 60 in '1:60.00'",
                   "t.tracks:8: row '99999999999' is outside the 32-bit range of rows",
                   "t.tracks:9: time '1789569:42.40' lies beyond the last row",
                   "t.tracks:10: '+-5' is not a time: write a row (1307) or "
                   "minutes:seconds.hundredths (1:05.35)"}},
        ErrorCase{"BadValues",
                  kSyncTrack + "0 x hold\n1 inf hold\n2 nan hold\n3 1e39 hold\n4 -1e400 hold\n"
                               "5 bits:7fc0000 hold\n6 bits:7fc00000x hold\n7 bits:-7fc0000 hold\n"
                               "8 +-5 hold\n9 0 raw:+-5\n",
                  {"t.tracks:4: value 'x' is not a number",
                   "t.tracks:5: value 'inf' is not a finite number",
                   "t.tracks:6: value 'nan' is not a finite number",
                   "t.tracks:7: value '1e39' is beyond the range of a 32-bit float",
                   "t.tracks:8: value '-1e400' is beyond the range of a 32-bit float",
                   "t.tracks:9: value 'bits:7fc0000' must be 'bits:' and eight hex digits",
                   "t.tracks:10: value 'bits:7fc00000x' must be 'bits:' and eight hex digits",
                   "t.tracks:11: value 'bits:-7fc0000' must be 'bits:' and eight hex digits",
                   "t.tracks:12: value '+-5' is not a number",
                   "t.tracks:13: raw type '+-5' must be a whole number from -128 to 127"}},
        // Messages show a short excerpt of what they quote, bytes that are
        // no printable ASCII escaped, so a NUL cannot cut them short.
        ErrorCase{
            "HugeAndBinaryWords",
            kSyncTrack + "0 " + std::string(1'000'000, '7') + "x hold\n" +
                std::string("1 1 li\0ne\xff\\ar\n", 14),
            {"t.tracks:4: value '" + std::string(40, '7') + "... (1000001 bytes)' is not a number",
             "t.tracks:5: unknown interpolation 'li\\x00ne\\xff\\x5car' (hold, linear, smooth "
             "or ease-in)"}},
        ErrorCase{"HugeName",
                  "interlude-tracks 1\nbase " + std::string(100'000, '/') + "\n",
                  {"t.tracks:2: base name '" + std::string(40, '/') +
                   "... (100000 bytes)' may hold only letters, digits, '.', '_' and '-'"}},
        ErrorCase{"BadInterpolations",
                  kSyncTrack + "0 0 Linear\n1 0 smoothstep\n2 0 raw:128\n3 0 raw:x\n",
                  {"t.tracks:4: unknown interpolation 'Linear' (hold, linear, smooth or ease-in)",
                   "t.tracks:5: unknown interpolation 'smoothstep' (hold, linear, smooth or "
                   "ease-in)",
                   "t.tracks:6: raw type '128' must be a whole number from -128 to 127",
                   "t.tracks:7: raw type 'x' must be a whole number from -128 to 127"}},
        ErrorCase{"TwoKeysOnOneRow",
                  kSyncTrack + "0:00.01 0 hold\n0:00.02 1 hold\n",
                  {"t.tracks:5: this key lands on row 0, as does the key on line 4"}},
        ErrorCase{"RowsFalling",
                  kSyncTrack + "10 0 hold\n\n5 1 hold\n",
                  {"t.tracks:6: row 5 comes before row 10 of the key on line 4; keys must "
                   "ascend"}},
        // Every error of a file is reported, not only the first.
        ErrorCase{"SeveralLines",
                  kSyncTrack + "0 1 hold\n0 x hold\ntrack fish.q\n",
                  {"t.tracks:5: value 'x' is not a number",
                   "t.tracks:5: this key lands on row 0, as does the key on line 4",
                   "t.tracks:6: unknown track 'fish.q' for base 'sync' (known: control1, "
                   "control2, track1, track2, track3, track4, track5, track6, fish.var, fish.x, "
                   "fish.y, fish.z, fish.rx, fish.ry, fish.rz)"}}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// The header alone parses as version 1 with no loop section.
TEST(TrackText, ALoopSectionCompilesToItsOwnFileAndBack) {
    // Version 1 has no loop file; version 2 always has one, empty without
    // a section, so that a section taken out of the source goes too.
    EXPECT_EQ(MustParse(kSync).version, 1);
    EXPECT_FALSE(MustParse(kSync).loop);
    const TrackSource none = MustParse("interlude-tracks 2\nbase sync\n");
    EXPECT_EQ(none.version, 2);
    EXPECT_FALSE(none.loop);
    // Version 2 with no section still encodes an empty loop file.
    EXPECT_EQ(trackc::EncodeLoopFile(none.loop), TrackFileBytes({}));

    const TrackSource source = MustParse(
        "interlude-tracks 2\nbase sync\n"
        "track control1\n  0 1 hold\n"
        "loop 0:48.00 8640   # may stand anywhere after the first line\n");
    ASSERT_TRUE(source.loop);
    // 0:48.00 is 48 seconds, row 960; the line records where the section was written.
    EXPECT_EQ(source.loop->inRow, 960);
    EXPECT_EQ(source.loop->outRow, 8640);
    EXPECT_EQ(source.loop->line, 5);
    const std::string bytes = trackc::EncodeLoopFile(source.loop);
    // A loop file is a track file of two hold keys: 1.0 at the loop in and 0.0 at the loop out.
    EXPECT_EQ(bytes, TrackFileBytes({{960, 1.0f, INTERP_HOLD}, {8640, 0.0f, INTERP_HOLD}}));
    EXPECT_EQ(trackc::LoopFilePath("res", "sync"), "res/sync.loop.track");

    std::string note;
    const std::optional<trackc::LoopSection> decoded = trackc::DecodeLoopFile(bytes, &note);
    EXPECT_EQ(note, "");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->inRow, 960);
    EXPECT_EQ(decoded->outRow, 8640);
    // An empty loop file holds no section, and that is not noted as damage.
    EXPECT_FALSE(trackc::DecodeLoopFile(TrackFileBytes({}), &note));
    EXPECT_EQ(note, "");

    // The dump gives the same section back, in either style of time.
    for (TimeStyle style : {TimeStyle::Clock, TimeStyle::Rows}) {
        TrackSource dumped{"sync", {}};
        dumped.loop = decoded;
        const std::string text = trackc::FormatTrackSource(dumped, style);
        // The text is compared up to the end of the loop line; 8640 rows is 432 seconds, written
        // as 7:12.00 in clock style.
        EXPECT_EQ(text.substr(0, text.find("\n", text.find("loop"))),
                  style == TimeStyle::Clock ? "interlude-tracks 2\nbase sync\nloop 0:48.00 7:12.00"
                                            : "interlude-tracks 2\nbase sync\nloop 960 8640");
        EXPECT_EQ(trackc::EncodeLoopFile(MustParse(text).loop), bytes);
    }

    // A loop file that is not two hold keys, 1 then 0, holds no section.
    const struct {
        std::string bytes;
        const char* note;
    } damaged[] = {
        {TrackFileBytes({{960, 1.0f, INTERP_HOLD}}),
         "it holds no loop section (two hold keys: the loop in at 1, the loop out at 0)"},
        {TrackFileBytes({{960, 0.0f, INTERP_HOLD}, {8640, 1.0f, INTERP_HOLD}}),
         "it holds no loop section (two hold keys: the loop in at 1, the loop out at 0)"},
        {TrackFileBytes({{-40, 1.0f, INTERP_HOLD}, {8640, 0.0f, INTERP_HOLD}}),
         "it holds no loop section (two hold keys: the loop in at 1, the loop out at 0)"},
        {TrackFileBytes(3, {{960, 1.0f, INTERP_HOLD}, {8640, 0.0f, INTERP_HOLD}}),
         "its count says 3 keys but it holds only 2 whole; the show reads 2 keys; it holds no "
         "loop section (two hold keys: the loop in at 1, the loop out at 0)"},
        {"\x02",
         "it is too short to hold a key count; the show reads 0 keys; it holds no loop "
         "section (two hold keys: the loop in at 1, the loop out at 0)"},
    };
    for (const auto& c : damaged) {
        EXPECT_FALSE(trackc::DecodeLoopFile(c.bytes, &note));
        EXPECT_EQ(note, c.note);
    }
}

// With no known list, base sync accepts only its fifteen names and any other base accepts any
// name; a given list replaces the base's names for any base.
TEST(TrackText, KnownNamesComeFromTheCallerOrTheBase) {
    const std::string other = "interlude-tracks 1\nbase intro\ntrack anything\n";
    EXPECT_EQ(MustParse(other).tracks.size(), 1u);
    std::vector<std::string> known = {"a", "b"};
    EXPECT_EQ(ErrorsOf(other, &known),
              std::vector<std::string>{"t.tracks:3: unknown track 'anything' for base 'intro' "
                                       "(known: a, b)"});
    std::vector<std::string> any;
    // An empty known list accepts any name, even under base sync.
    EXPECT_EQ(MustParse(kSync + "track extra\n", &any).tracks.size(), 1u);
}

TEST(TrackText, DumpOfAMalformedFileSaysWhatTheShowReads) {
    auto keys = [](std::initializer_list<int32_t> rows) {
        std::vector<FileKey> made;
        for (int32_t row : rows) made.push_back({row, 1.0f, INTERP_HOLD});
        return made;
    };
    // Each damaged file decodes to the keys the show would read, with a note saying why. A key
    // takes 9 bytes, as the case with nine extra bytes after the single counted key shows. Keys
    // stop at the first row that does not rise, so rows 0, 5, 5 keep two keys. A key with a
    // non-finite value is still read, but noted with its bit pattern.
    const struct {
        std::string bytes;
        size_t keysRead;
        const char* note;
    } cases[] = {
        {"\x01\x00", 0, "it is too short to hold a key count; the show reads 0 keys"},
        {TrackFileBytes(-3, keys({0})), 0, "its key count is negative (-3); the show reads 0 keys"},
        {TrackFileBytes(4, keys({0, 1})), 2,
         "its count says 4 keys but it holds only 2 whole; the show reads 2 keys"},
        {TrackFileBytes(1, keys({0, 1})), 1,
         "9 bytes follow the last counted key; the show reads 1 key"},
        {TrackFileBytes(keys({0, 5, 5})), 2,
         "the rows stop ascending at key 2; the show reads 2 keys"},
        {TrackFileBytes({{0, std::numeric_limits<float>::infinity(), INTERP_HOLD}}), 1,
         "key 0 has no finite value (bits:7f800000); the show reads 1 key"},
    };
    for (const auto& c : cases) {
        std::string note;
        trackc::Track track = trackc::DecodeTrackFile("t", c.bytes, &note);
        EXPECT_EQ(track.keys.size(), c.keysRead) << c.note;
        EXPECT_EQ(note, c.note);
    }
}

}  // namespace
