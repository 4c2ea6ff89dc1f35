#include "timeline/key_track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/system/file_bytes.h"

namespace {

// Rows are floored to a signed 32-bit row; these are the doubles at the ends
// of that range.
constexpr double kLowestRow = -2147483648.0;
constexpr double kRowLimit = 2147483648.0;

char* CopyString(const char* text) {
    size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

uint32_t ReadLittleEndian32(const unsigned char* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

int32_t ReadInt32(const unsigned char* bytes) {
    uint32_t bits = ReadLittleEndian32(bytes);
    int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

Keyframe ReadKey(const unsigned char* bytes) {
    Keyframe key;
    key.row = ReadInt32(bytes);
    uint32_t bits = ReadLittleEndian32(bytes + 4);
    std::memcpy(&key.value, &bits, sizeof key.value);
    key.type = static_cast<int8_t>(bytes[8]);
    return key;
}

void ReplaceKeys(KeyTrack* track, Keyframe* keys, int32_t count) {
    std::free(track->keys);
    track->keys = keys;
    track->keyCount = count;
}

}  // namespace

TrackSet* CreateTrackSet(const char* baseName) {
    TrackSet* set = static_cast<TrackSet*>(std::malloc(sizeof(TrackSet)));
    if (!set) return nullptr;
    set->baseName = CopyString(baseName);
    if (!set->baseName) {
        std::free(set);
        return nullptr;
    }
    set->tracks = nullptr;
    set->trackCount = 0;
    return set;
}

void DestroyTrackSet(TrackSet* set) {
    if (!set) return;
    for (int32_t i = 0; i < set->trackCount; ++i) {
        std::free(set->tracks[i]->keys);
        std::free(set->tracks[i]->name);
        std::free(set->tracks[i]);
    }
    std::free(set->tracks);
    std::free(set->baseName);
    std::free(set);
}

KeyTrack* OpenKeyTrack(TrackSet* set, const char* name) {
    // A set that could not be made hands out no tracks; a null track reads 0.0.
    if (!set) return nullptr;
    for (int32_t i = 0; i < set->trackCount; ++i) {
        if (std::strcmp(set->tracks[i]->name, name) == 0) return set->tracks[i];
    }
    KeyTrack* track = AddKeyTrack(set, name);
    if (track) LoadKeyTrackFile(KeyTrackPath(set->baseName, name).c_str(), track);
    return track;
}

KeyTrack* AddKeyTrack(TrackSet* set, const char* name) {
    if (!set) return nullptr;
    KeyTrack* track = static_cast<KeyTrack*>(std::malloc(sizeof(KeyTrack)));
    if (!track) return nullptr;
    track->name = CopyString(name);
    track->keys = nullptr;
    track->keyCount = 0;
    KeyTrack** tracks = static_cast<KeyTrack**>(
        std::realloc(set->tracks, sizeof(KeyTrack*) * (static_cast<size_t>(set->trackCount) + 1)));
    if (!track->name || !tracks) {
        std::free(track->name);
        std::free(track);
        if (tracks) set->tracks = tracks;
        return nullptr;
    }
    set->tracks = tracks;
    set->tracks[set->trackCount++] = track;
    return track;
}

std::string KeyTrackPath(const char* baseName, const char* trackName) {
    std::string path = std::string("res/") + baseName + "_" + trackName + ".track";
    // A cut path could name another file; the empty one names none.
    if (path.size() >= kKeyTrackPathSize) path.clear();
    return path;
}

int32_t DecodeKeyTrack(const unsigned char* bytes, size_t size, KeyTrack* track) {
    int32_t declared = size >= kKeyFileHeaderBytes ? ReadInt32(bytes) : 0;
    // Malformed files: keep the longest prefix of the declared keys that the
    // file holds whole and whose rows strictly ascend. A negative count, a
    // count beyond the file's end and the first key that does not climb all
    // cut the track there, so the evaluator's invariants hold for any file.
    size_t held = size >= kKeyFileHeaderBytes ? (size - kKeyFileHeaderBytes) / kKeyFileBytes : 0;
    size_t wanted = declared > 0 ? static_cast<size_t>(declared) : 0;
    size_t usable = std::min(wanted, held);
    const unsigned char* first = bytes + kKeyFileHeaderBytes;

    size_t kept = 0;
    int32_t previousRow = 0;
    while (kept < usable) {
        int32_t row = ReadInt32(first + kept * kKeyFileBytes);
        if (kept > 0 && row <= previousRow) break;
        previousRow = row;
        ++kept;
    }

    Keyframe* keys = nullptr;
    if (kept > 0) {
        keys = static_cast<Keyframe*>(std::malloc(kept * sizeof(Keyframe)));
        if (!keys) kept = 0;  // out of memory: an empty track reads 0.0
    }
    for (size_t i = 0; i < kept; ++i) keys[i] = ReadKey(first + i * kKeyFileBytes);
    ReplaceKeys(track, keys, static_cast<int32_t>(kept));
    return declared;
}

int32_t LoadKeyTrackFile(const char* path, KeyTrack* track) {
    std::vector<uint8_t> image;
    if (!platform::ReadFileBytes(path, &image)) return 1;
    DecodeKeyTrack(image.data(), image.size(), track);
    return 0;
}

int32_t FindKeyframe(const KeyTrack* track, int32_t row) {
    int32_t lo = 0;
    int32_t hi = track ? track->keyCount : 0;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;  // (lo + hi) / 2 without the overflow
        int32_t midRow = track->keys[mid].row;
        if (midRow < row) {
            lo = mid + 1;
        } else if (midRow > row) {
            hi = mid;
        } else {
            return mid;
        }
    }
    return -(lo + 1);
}

float SampleKeyTrack(const KeyTrack* track, double row) {
    if (!track || track->keyCount <= 0) return 0.0f;
    const Keyframe* keys = track->keys;
    int32_t last = track->keyCount - 1;
    // Rows that floor outside the 32-bit range lie before the first key or
    // after the last; a NaN row counts as before.
    if (!(row >= kLowestRow)) return keys[0].value;
    if (row >= kRowLimit) return keys[last].value;

    int32_t i = FindKeyframe(track, static_cast<int32_t>(std::floor(row)));
    if (i < 0) {
        int32_t below = -i - 1;
        if (below == 0) return keys[0].value;
        i = below - 1;
    }
    if (i >= last) return keys[last].value;

    const Keyframe& k = keys[i];
    const Keyframe& n = keys[i + 1];
    // The key is chosen by the floored row; the blend uses the fraction too.
    // Rows are subtracted as doubles so keys far apart cannot overflow.
    double t = (row - k.row) / (static_cast<double>(n.row) - k.row);
    double from = k.value;
    double span = static_cast<double>(n.value) - from;
    switch (k.type) {
        case INTERP_HOLD:
            return k.value;
        case INTERP_LINEAR:
            return static_cast<float>(from + t * span);
        case INTERP_SMOOTHSTEP:
            return static_cast<float>(from + t * t * (3.0 - 2.0 * t) * span);
        case INTERP_EASE_IN:
            return static_cast<float>(from + std::pow(t, 2.0) * span);
        default:
            return 0.0f;
    }
}
