// Keyframed sync tracks: one float for any row of the timeline, read from
// res/<base>_<name>.track. Loaded once at start-up, then only sampled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How the value travels from a key to the next one.
constexpr int32_t INTERP_HOLD = 0;
constexpr int32_t INTERP_LINEAR = 1;
constexpr int32_t INTERP_SMOOTHSTEP = 2;
constexpr int32_t INTERP_EASE_IN = 3;

// The longest track path, terminating zero included, as the systems the
// show runs on take a path.
constexpr size_t kKeyTrackPathSize = 260;
// A key in a track file: row (4), value (4), type (1), packed.
constexpr size_t kKeyFileBytes = 9;
constexpr size_t kKeyFileHeaderBytes = 4;

struct Keyframe {
    int32_t row;
    float value;
    // Widened with its sign from the file's byte; any number is kept.
    int32_t type;
};

struct KeyTrack {
    char* name;
    // File order; rows strictly ascending, keyCount of them (null when 0).
    Keyframe* keys;
    int32_t keyCount;
};

struct TrackSet {
    char* baseName;
    KeyTrack** tracks;  // in order of creation
    int32_t trackCount;
};

// A new empty track set holding a copy of `baseName`; null when out of memory.
TrackSet* CreateTrackSet(const char* baseName);

// Frees the set and every track it holds. The show keeps its set to the end;
// tests and reloads free theirs. A null set is ignored.
void DestroyTrackSet(TrackSet* set);

// The track of that name (exact match); a new one is appended and its file
// loaded on first use, whether or not the file could be read. Null only when
// `set` is null or memory runs out.
KeyTrack* OpenKeyTrack(TrackSet* set, const char* name);

// A new track without keys appended to the set, for keys that come from
// elsewhere than its file; no file is read. The set must not hold the name
// yet. Null when `set` is null or memory runs out.
KeyTrack* AddKeyTrack(TrackSet* set, const char* name);

// The track's value at `row` (fraction allowed). A null or empty track reads
// 0.0. Allocates nothing, O(log N).
float SampleKeyTrack(const KeyTrack* track, double row);

// "res/<base>_<name>.track"; the empty string, which opens nothing, for a
// path longer than kKeyTrackPathSize allows.
std::string KeyTrackPath(const char* baseName, const char* trackName);

// 0 when the file was opened and read (whatever it held), 1 when it could not
// be opened; the track is then untouched.
int32_t LoadKeyTrackFile(const char* path, KeyTrack* track);

// Replaces the track's keys with those of a track file's image in memory,
// applying the same rule as LoadKeyTrackFile. Returns the key count the
// image's header gave (0 when it has none), so callers can tell what was cut.
int32_t DecodeKeyTrack(const unsigned char* bytes, size_t size, KeyTrack* track);

// The index of the key on `row`, or -(p + 1) where p keys lie below it.
int32_t FindKeyframe(const KeyTrack* track, int32_t row);
