/*
 * Tests the key-track module: sampling a track at a fractional row, finding a key by binary
 * search, loading the binary track file (a four-byte key count, then nine-byte keys of row, value
 * and type), building res/ paths and opening tracks in a set. The parameterised tables write a
 * file with TrackFileBytes under a TemporaryResDirectory, load it through LoadedTrack, then check
 * the result code, the kept keys or the sampled values. Sampled values are compared bit for bit,
 * so a change in rounding order in the interpolation fails here.
 */
#include "timeline/key_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/track_files.h"

namespace {

constexpr uint8_t kHold = INTERP_HOLD;
constexpr uint8_t kLinear = INTERP_LINEAR;
constexpr uint8_t kSmooth = INTERP_SMOOTHSTEP;
constexpr uint8_t kEaseIn = INTERP_EASE_IN;
// Rows given as NaN and the integer extremes below check that sampling clamps instead of
// overflowing or searching on garbage.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kMinRow = std::numeric_limits<int32_t>::min();
constexpr int32_t kMaxRow = std::numeric_limits<int32_t>::max();

// Compared bit for bit: the look of the show depends on the exact float.
void ExpectSameFloat(float actual, float expected, const std::string& where) {
    // Comparing bits rather than floats separates 0.0 from -0.0 and makes NaN equal to itself,
    // neither of which EXPECT_EQ on floats would do.
    uint32_t actualBits, expectedBits;
    std::memcpy(&actualBits, &actual, 4);
    std::memcpy(&expectedBits, &expected, 4);
    EXPECT_EQ(actualBits, expectedBits) << where << ": got " << actual << ", want " << expected;
}

std::vector<FileKey> TwoKeys(float from, float to, uint8_t type) {
    return {{10, from, type}, {20, to, type}};
}

struct SampleCase {
    const char* name;
    // False means no file is written: the load then reports 1 and the track stays empty, reading
    // zero everywhere.
    bool fileExists;
    std::vector<FileKey> keys;
    std::vector<std::pair<double, float>> rowsAndValues;
};

// Lets gtest name a failing parameter by its case name instead of dumping its bytes.
void PrintTo(const SampleCase& c, std::ostream* os) {
    *os << c.name;
}

class SampleTable : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleTable, ValueAtEachRow) {
    TemporaryResDirectory dir;
    const SampleCase& c = GetParam();
    if (c.fileExists) WriteFile("res/t.track", TrackFileBytes(c.keys));
    LoadedTrack loaded("res/t.track");
    // A loaded file, even one with no keys, reports 0; a missing file reports 1.
    EXPECT_EQ(loaded.result, c.fileExists ? 0 : 1);
    for (const auto& [row, value] : c.rowsAndValues) {
        ExpectSameFloat(SampleKeyTrack(&loaded.track, row), value, "row " + std::to_string(row));
    }
}

const std::vector<std::pair<double, float>> kAlwaysZero = {
    {-100.0, 0.0f}, {0.0, 0.0f}, {12.5, 0.0f}, {1e6, 0.0f}};
const std::vector<std::pair<double, float>> kAlwaysFive = {
    {-100.0, 5.0f}, {42.0, 5.0f}, {42.5, 5.0f}, {10000.0, 5.0f}};
// Three, then an unknown type from row 10 to just below 20, then one.
const std::vector<std::pair<double, float>> kUnknownType = {
    {9.99, 3.0f}, {10.0, 0.0f}, {15.0, 0.0f}, {19.999, 0.0f}, {20.0, 1.0f}, {25.0, 1.0f}};

// Worked numbers at t = 0.25 (row 12.5): smoothstep 3t² − 2t³ = 0.15625, ease-in t² = 0.0625. In
// SearchAmongManyKeys each key's own type shapes the segment after it: -5 is halfway along linear
// -1→0, giving -0.5; 15 is halfway along ease-in 1→2, giving 1 + 0.25 = 1.25. An unknown type
// reads 0 between two keys but a lone key of that type still reads its value. At row 0 between the
// integer extremes the span 2^32 − 1 exceeds int32, yet the blend lands on 1.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleTable,
    ::testing::Values(
        SampleCase{"MissingFile", false, {}, kAlwaysZero},
        SampleCase{"NoKeys", true, {}, kAlwaysZero},
        SampleCase{"OneHoldKey", true, {{42, 5.0f, kHold}}, kAlwaysFive},
        SampleCase{"OneLinearKey", true, {{42, 5.0f, kLinear}}, kAlwaysFive},
        SampleCase{"OneEaseInKey", true, {{42, 5.0f, kEaseIn}}, kAlwaysFive},
        SampleCase{"OneUnknownKey", true, {{42, 5.0f, 7}}, kAlwaysFive},
        SampleCase{"BeforeFirstAndFromLast",
                   true,
                   TwoKeys(2.0f, 4.0f, kLinear),
                   {{3.7, 2.0f}, {-1e6, 2.0f}, {20.0, 4.0f}, {500.25, 4.0f}}},
        SampleCase{"Hold",
                   true,
                   TwoKeys(0.0f, 1.0f, kHold),
                   {{10.0, 0.0f}, {15.0, 0.0f}, {19.999, 0.0f}, {20.0, 1.0f}}},
        // Row 10.5: the key on row 10 is found exactly and the fraction still counts.
        SampleCase{"Linear",
                   true,
                   TwoKeys(0.0f, 1.0f, kLinear),
                   {{15.5, 0.55f}, {10.5, 0.05f}, {10.0, 0.0f}, {20.0, 1.0f}}},
        SampleCase{
            "Smoothstep", true, TwoKeys(0.0f, 1.0f, kSmooth), {{15.0, 0.5f}, {12.5, 0.15625f}}},
        SampleCase{"EaseIn", true, TwoKeys(0.0f, 1.0f, kEaseIn), {{15.0, 0.25f}, {12.5, 0.0625f}}},
        // The blend runs in double and is rounded once; float arithmetic
        // would give 0x1.666668p-3.
        SampleCase{
            "RoundedOnceToFloat", true, TwoKeys(0.1f, 0.4f, kLinear), {{12.5, 0x1.666666p-3f}}},
        SampleCase{"UnknownType7", true, TwoKeys(3.0f, 1.0f, 7), kUnknownType},
        SampleCase{"UnknownTypeByteFF", true, TwoKeys(3.0f, 1.0f, 0xFF), kUnknownType},
        // Floored to -1, before the first key; truncating toward zero would
        // find the key on row 0 and blend backwards to 6.9.
        SampleCase{"NegativeFractionFloors",
                   true,
                   {{0, 7.0f, kLinear}, {10, 9.0f, kLinear}},
                   {{-0.5, 7.0f}, {0.0, 7.0f}, {5.0, 8.0f}}},
        SampleCase{"NeighbouringRowsBlendByFraction",
                   true,
                   {{19, 0.0f, kLinear}, {20, 1.0f, kLinear}},
                   {{19.0, 0.0f}, {19.25, 0.25f}, {19.5, 0.5f}, {19.75, 0.75f}, {20.0, 1.0f}}},
        SampleCase{"SearchAmongManyKeys",
                   true,
                   {{-30, -3.0f, kHold},
                    {-20, -2.0f, kHold},
                    {-10, -1.0f, kLinear},
                    {0, 0.0f, kSmooth},
                    {10, 1.0f, kEaseIn},
                    {20, 2.0f, kHold},
                    {30, 3.0f, kHold}},
                   {{-25.0, -3.0f},
                    {-20.0, -2.0f},
                    {-5.0, -0.5f},
                    {5.0, 0.5f},
                    {15.0, 1.25f},
                    {29.9, 2.0f},
                    {30.0, 3.0f}}},
        // Rows beyond the 32-bit range, and NaN, still give a key's value;
        // keys at both ends of the range blend without overflow.
        SampleCase{"RowsOutsideTheIntegerRange",
                   true,
                   {{kMinRow, 0.5f, kLinear}, {kMaxRow, 2.5f, kLinear}},
                   {{-1e300, 0.5f},
                    {kNaN, 0.5f},
                    {0.0, 1.5f},
                    {1e300, 2.5f},
                    {-std::numeric_limits<double>::infinity(), 0.5f},
                    {std::numeric_limits<double>::infinity(), 2.5f}}}),
    [](const ::testing::TestParamInfo<SampleCase>& info) { return std::string(info.param.name); });

TEST(SampleKeyTrack, NullTrackReadsZero) {
    ExpectSameFloat(SampleKeyTrack(nullptr, 12.0), 0.0f, "null track");
    // A null track is also what FindKeyframe answers -1 for, the same code as an empty track.
    EXPECT_EQ(FindKeyframe(nullptr, 12), -1);
}

// FindKeyframe returns the index of an exact row, otherwise minus the number of keys below the
// row, minus one: row 8 has three keys below it, giving -4; row -6 has none, giving -1.
TEST(FindKeyframe, ExactIndexOrMinusKeysBelowMinusOne) {
    Keyframe keys[] = {{-5, 0, 0}, {0, 0, 0}, {7, 0, 0}, {100, 0, 0}};
    KeyTrack track{nullptr, keys, 4};
    const std::pair<int32_t, int32_t> cases[] = {{-6, -1}, {-5, 0}, {-1, -2}, {0, 1},
                                                 {7, 2},   {8, -4}, {100, 3}, {kMaxRow, -5}};
    for (auto [row, index] : cases) EXPECT_EQ(FindKeyframe(&track, row), index) << "row " << row;
    KeyTrack empty{nullptr, nullptr, 0};
    EXPECT_EQ(FindKeyframe(&empty, 0), -1);
}

// The rule for malformed files: keep the longest prefix of the declared keys
// that the file holds whole and whose rows strictly ascend.
struct MalformedCase {
    const char* name;
    std::string bytes;
    std::vector<int32_t> keptRows;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class MalformedFile : public ::testing::TestWithParam<MalformedCase> {};

// Malformed content is not an error: the load still reports 0 and only the number of kept keys
// shows what was dropped.
TEST_P(MalformedFile, KeepsTheWholeAscendingPrefix) {
    TemporaryResDirectory dir;
    const MalformedCase& c = GetParam();
    WriteFile("res/t.track", c.bytes);
    LoadedTrack loaded("res/t.track");
    EXPECT_EQ(loaded.result, 0);
    ASSERT_EQ(loaded.track.keyCount, static_cast<int32_t>(c.keptRows.size()));
    for (size_t i = 0; i < c.keptRows.size(); ++i) {
        EXPECT_EQ(loaded.track.keys[i].row, c.keptRows[i]);
        // RowKeys gives every key its row as value, so a value check confirms that the right key,
        // not just the right row, was kept.
        EXPECT_EQ(loaded.track.keys[i].value, static_cast<float>(c.keptRows[i]));
    }
    // Sampling anywhere stays within the kept keys.
    for (double row : {-1e9, 0.0, 15.0, 25.0, 1e9}) SampleKeyTrack(&loaded.track, row);
}

std::vector<FileKey> RowKeys(std::initializer_list<int32_t> rows) {
    std::vector<FileKey> keys;
    for (int32_t row : rows) keys.push_back({row, static_cast<float>(row), INTERP_LINEAR});
    return keys;
}

// CountBeyondTheKeys and AbsurdCount show the count is capped at the whole keys present;
// BytesAfterTheCountedKeys shows it also caps reading, keeping one key of two. TornLastKey cuts
// the file 5 bytes into the third key (4 + 9·2 + 5), keeping two. ShortCount has only 2 of the
// count's 4 bytes. A repeated or falling row ends the prefix at the key before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedFile,
    ::testing::Values(
        MalformedCase{"Empty", "", {}}, MalformedCase{"ShortCount", std::string("\x02\x00", 2), {}},
        MalformedCase{"NegativeCount", TrackFileBytes(-1, RowKeys({0, 10})), {}},
        MalformedCase{"LowestCount", TrackFileBytes(kMinRow, RowKeys({0, 10})), {}},
        MalformedCase{"CountBeyondTheKeys", TrackFileBytes(5, RowKeys({0, 10})), {0, 10}},
        MalformedCase{"AbsurdCount", TrackFileBytes(kMaxRow, RowKeys({0})), {0}},
        MalformedCase{"TornLastKey",
                      TrackFileBytes(3, RowKeys({0, 10, 20})).substr(0, 4 + 9 * 2 + 5),
                      {0, 10}},
        MalformedCase{"BytesAfterTheCountedKeys", TrackFileBytes(1, RowKeys({0, 10})), {0}},
        MalformedCase{"RepeatedRow", TrackFileBytes(RowKeys({0, 10, 10, 20})), {0, 10}},
        MalformedCase{"FallingRow", TrackFileBytes(RowKeys({0, 10, 5, 20})), {0, 10}},
        MalformedCase{"FallingAtOnce", TrackFileBytes(RowKeys({10, 5})), {10}}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
        return std::string(info.param.name);
    });

TEST(LoadKeyTrackFile, MissingFileLeavesTheTrackUntouched) {
    TemporaryResDirectory dir;
    Keyframe keys[] = {{3, 1.5f, INTERP_HOLD}};
    KeyTrack track{nullptr, keys, 1};
    // A missing file returns 1 and must leave the caller's keys pointer and count exactly as they
    // were.
    EXPECT_EQ(LoadKeyTrackFile("res/none.track", &track), 1);
    EXPECT_EQ(track.keys, keys);
    EXPECT_EQ(track.keyCount, 1);
}

TEST(LoadKeyTrackFile, ReadsFieldsLittleEndianWithSignedType) {
    TemporaryResDirectory dir;
    // Row 0x01020304 has four distinct bytes, so any byte-order mistake changes it; type byte 0x80
    // must come back as -128.
    WriteFile("res/t.track", TrackFileBytes({{-70000, -2.5f, 0x80}, {0x01020304, 1e30f, 3}}));
    LoadedTrack loaded("res/t.track");
    ASSERT_EQ(loaded.track.keyCount, 2);
    EXPECT_EQ(loaded.track.keys[0].row, -70000);
    EXPECT_EQ(loaded.track.keys[0].value, -2.5f);
    EXPECT_EQ(loaded.track.keys[0].type, -128);
    EXPECT_EQ(loaded.track.keys[1].row, 0x01020304);
    EXPECT_EQ(loaded.track.keys[1].value, 1e30f);
    EXPECT_EQ(loaded.track.keys[1].type, 3);
}

TEST(KeyTrackPath, BuildsTheResPathAndRefusesOneThatWouldNotFit) {
    EXPECT_EQ(KeyTrackPath("sync", "control1"), "res/sync_control1.track");
    EXPECT_EQ(KeyTrackPath("sync", "fish.rz"), "res/sync_fish.rz.track");
    // "res/" + base + "_" + name + ".track" is 11 characters around the names.
    std::string base(200, 'b');
    // 200 + 48 + 11 is exactly 259 characters, the longest path accepted; one more character makes
    // the path empty.
    std::string fits(259 - 11 - 200, 'n');
    EXPECT_EQ(KeyTrackPath(base.c_str(), fits.c_str()).size(), 259u);
    std::string tooLong = fits + "n";
    EXPECT_EQ(KeyTrackPath(base.c_str(), tooLong.c_str()), "");
    // A base alone far over the limit is refused too, whatever the name.
    EXPECT_EQ(KeyTrackPath(std::string(1000, 'b').c_str(), "x"), "");
}

// The set caches tracks by name: the second open hands back the first track and leaves the changed
// file unread, with the count and values from the first read.
TEST(OpenKeyTrack, SecondOpenReturnsTheSameTrackWithoutReading) {
    TemporaryResDirectory dir;
    WriteFile("res/set_a.track", TrackFileBytes({{0, 1.0f, kHold}}));
    TrackSet* set = CreateTrackSet("set");
    ASSERT_NE(set, nullptr);
    KeyTrack* first = OpenKeyTrack(set, "a");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "a");
    // A changed file is not read again.
    WriteFile("res/set_a.track", TrackFileBytes({{0, 2.0f, kHold}, {5, 3.0f, kHold}}));
    EXPECT_EQ(OpenKeyTrack(set, "a"), first);
    EXPECT_EQ(first->keyCount, 1);
    EXPECT_EQ(SampleKeyTrack(first, 0.0), 1.0f);
    EXPECT_EQ(set->trackCount, 1);
    // Names compare case-sensitively.
    KeyTrack* upper = OpenKeyTrack(set, "A");
    EXPECT_NE(upper, first);
    EXPECT_EQ(set->trackCount, 2);
    EXPECT_EQ(set->tracks[0], first);
    EXPECT_EQ(set->tracks[1], upper);
    DestroyTrackSet(set);
}

TEST(OpenKeyTrack, UnreadableTracksStillOpenEmpty) {
    TemporaryResDirectory dir;
    TrackSet* set = CreateTrackSet("set");
    ASSERT_NE(set, nullptr);
    // A missing file still yields a track, with zero keys, so callers never get null from a valid
    // set.
    KeyTrack* missing = OpenKeyTrack(set, "missing");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->keyCount, 0);
    // A path over the buffer's size opens nothing, not a shortened name.
    std::string longName(300, 'n');
    // This file sits at the 259-character prefix of the full path, so an open that cut the path to
    // fit would find it and load one key.
    WriteFile("res/set_" + longName.substr(0, 259 - 8), TrackFileBytes({{0, 1.0f, kHold}}));
    KeyTrack* tooLong = OpenKeyTrack(set, longName.c_str());
    ASSERT_NE(tooLong, nullptr);
    EXPECT_EQ(tooLong->keyCount, 0);
    // The track keeps the full name even though its path was refused.
    EXPECT_EQ(tooLong->name, longName);
    EXPECT_EQ(OpenKeyTrack(nullptr, "a"), nullptr);
    DestroyTrackSet(set);
    // Both a null set to open from and a null set to destroy are accepted without failing.
    DestroyTrackSet(nullptr);
}

}  // namespace
