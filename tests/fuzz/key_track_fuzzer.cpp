// Track files of any shape through the loader and the evaluator. Checks the
// loader's invariants, that reading from a file and from memory agree, and
// that sampling over many keys matches sampling the one segment it lands in;
// and the same bytes as a loop section's file.
//
// Seeds: build/tools/trackc/trackc compile tests/fuzz/key_track_seeds.tracks
//            --out tests/fuzz/corpus/key_track_fuzzer
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "timeline/key_track.h"
#include "timeline/track_text.h"

namespace {

// Compares the float bit patterns rather than using ==, so a NaN matches the same NaN and 0.0 is
// told apart from -0.0; == would get both cases wrong.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Prints which invariant failed before aborting, so the crash the fuzzer records names the broken
// rule.
void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "key_track_fuzzer: %s\n", what);
    std::abort();
}

// mkdtemp overwrites the trailing X's in place, so this array must stay writable. The file name
// adds "/t.track", eight characters, and sizeof already counts the terminating NUL, so the path
// fits exactly.
char scratchDirectory[] = "/tmp/key_track_fuzzer-XXXXXX";
char scratchFile[sizeof scratchDirectory + 8];

// Registered with atexit. The file is removed first because rmdir only removes an empty directory.
void RemoveScratch() {
    std::remove(scratchFile);
    rmdir(scratchDirectory);
}

// The file name starts zeroed as a static, so an empty first character means the directory has not
// been made yet. Every later call returns the same path, so each input overwrites one file.
const char* ScratchFile() {
    if (scratchFile[0] == '\0') {
        Check(mkdtemp(scratchDirectory) != nullptr, "no scratch directory");
        std::snprintf(scratchFile, sizeof scratchFile, "%s/t.track", scratchDirectory);
        std::atexit(RemoveScratch);
    }
    return scratchFile;
}

// Checks SampleKeyTrack against a simple model. An empty track gives 0.0, a row before the first
// key gives the first value, and a row at or past the last key gives the last value. Any other row
// is sampled again on a two-key track holding only its segment. Example: keys at rows 0, 4 and 9
// with row 6.5 give floor 6; keys[1].row 4 <= 6 moves i to 1, keys[2].row 9 > 6 stops it, and keys
// 4 and 9 form the segment.
void CheckSample(const KeyTrack& track, double row) {
    float value = SampleKeyTrack(&track, row);
    const Keyframe* keys = track.keys;
    int32_t count = track.keyCount;
    if (count == 0) return Check(SameBits(value, 0.0f), "an empty track reads 0.0");
    // The negated comparison sends NaN rows here, since every comparison with NaN is false.
    if (!(row >= keys[0].row)) return Check(SameBits(value, keys[0].value), "before the first key");
    if (row >= keys[count - 1].row)
        return Check(SameBits(value, keys[count - 1].value), "after the last key");
    int32_t i = 0;
    while (keys[i + 1].row <= std::floor(row)) ++i;
    // Borrows two adjacent keys in place without copying them; the const_cast is there only
    // because KeyTrack holds a non-const pointer.
    KeyTrack segment{nullptr, const_cast<Keyframe*>(keys + i), 2};
    Check(SameBits(value, SampleKeyTrack(&segment, row)), "the search found another segment");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeyTrack decoded{};
    // The return value is ignored; only the decoded track's invariants are checked.
    DecodeKeyTrack(data, size, &decoded);
    // The number of whole key records after the header, or zero when the input is shorter than the
    // header.
    size_t held = size >= kKeyFileHeaderBytes ? (size - kKeyFileHeaderBytes) / kKeyFileBytes : 0;
    Check(decoded.keyCount >= 0 && static_cast<size_t>(decoded.keyCount) <= held,
          "more keys than the file holds");
    for (int32_t i = 1; i < decoded.keyCount; ++i) {
        Check(decoded.keys[i - 1].row < decoded.keys[i].row, "rows do not ascend");
    }

    // Writes the same bytes to disk so the file loader can be compared with the in-memory decoder.
    FILE* file = std::fopen(ScratchFile(), "wb");
    Check(file && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0,
          "cannot write the scratch file");
    KeyTrack loaded{};
    Check(LoadKeyTrackFile(ScratchFile(), &loaded) == 0, "the file did not open");
    // When keyCount is zero the memcmp is skipped, so the key pointers are never read.
    Check(loaded.keyCount == decoded.keyCount &&
              (loaded.keyCount == 0 ||
               std::memcmp(loaded.keys, decoded.keys, sizeof(Keyframe) * loaded.keyCount) == 0),
          "file and memory disagree");

    // Rows just inside and outside the 32-bit integer limits, halves, huge magnitudes, NaN and
    // infinities, to exercise how the sampler turns a row into a key position.
    const double extremes[] = {-1e300, -2147483649.0, -2147483648.0, -0.5,
                               0.0,    0.5,           2147483647.5,  2147483648.0,
                               1e300,  NAN,           INFINITY,      -INFINITY};
    for (double row : extremes) CheckSample(decoded, row);
    // Around the first keys, where the segments are.
    for (int32_t i = 0; i < decoded.keyCount && i < 64; ++i) {
        double row = decoded.keys[i].row;
        // Offsets land before a key, on it, inside its segment and just short of the next whole
        // row.
        for (double offset : {-1.0, -0.25, 0.0, 0.5, 0.999}) CheckSample(decoded, row + offset);
    }
    // Freed only after sampling, which reads decoded.keys throughout.
    std::free(decoded.keys);
    std::free(loaded.keys);

    std::string note;
    // The same bytes are read as a loop section. Any accepted section must start at row 0 or
    // later, end after it starts, and leave no note.
    const std::optional<trackc::LoopSection> loop =
        trackc::DecodeLoopFile(std::string_view(reinterpret_cast<const char*>(data), size), &note);
    Check(!loop || (loop->inRow >= 0 && loop->inRow < loop->outRow && note.empty()),
          "a loop section that does not run forward");
    return 0;
}
