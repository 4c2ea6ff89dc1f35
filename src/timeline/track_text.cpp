// Track files encoded and decoded, the loop section's file, and track text written back.
#include "timeline/track_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "timeline/key_track.h"
#include "timeline/show_time.h"
#include "timeline/show_tracks.h"
#include "timeline/track_text_words.h"

namespace trackc {

// An empty list joins to an empty string.
std::string Join(const std::vector<std::string>& items, std::string_view separator) {
    std::string joined;
    for (const std::string& item : items) {
        if (!joined.empty()) joined += separator;
        joined += item;
    }
    return joined;
}

namespace {

// Least significant byte first: 0x01020304 is written as 04 03 02 01.
void AppendLittleEndian(std::string* out, uint32_t bits) {
    for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<char>(bits >> shift));
}

std::string FormatValue(float value) {
    char text[32];
    // Non-finite values are written as kBitsPrefix and eight hex digits of their raw bits, keeping
    // infinities and each NaN's exact bits; finite ones take to_chars' shortest text that reads
    // back to the same float.
    if (!std::isfinite(value)) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        std::snprintf(text, sizeof text, "%.*s%08x", static_cast<int>(kBitsPrefix.size()),
                      kBitsPrefix.data(), bits);
        return text;
    }
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string FormatInterpolation(int32_t type) {
    for (const InterpolationName& known : kInterpolationNames) {
        if (type == known.type) return std::string(known.name);
    }
    // A type with no known name is written as kRawTypePrefix followed by its number.
    return std::string(kRawTypePrefix) + std::to_string(type);
}

// Columns line up; a word wider than its column still gets one space.
std::string PadRight(std::string text, size_t width) {
    // With width 12, "1:02.50" becomes 12 characters and a 13-character word becomes 14.
    text.resize(std::max(width, text.size() + 1), ' ');
    return text;
}

}  // namespace

std::string EncodeTrackFile(const Track& track) {
    std::string bytes;
    bytes.reserve(kKeyFileHeaderBytes + track.keys.size() * kKeyFileBytes);
    // The file is a count, then per key its row, its value's bits and its type cut to one signed
    // byte, in the order given; nothing here sorts or checks the keys.
    AppendLittleEndian(&bytes, static_cast<uint32_t>(track.keys.size()));
    for (const Key& key : track.keys) {
        uint32_t valueBits;
        std::memcpy(&valueBits, &key.value, sizeof valueBits);
        AppendLittleEndian(&bytes, static_cast<uint32_t>(key.row));
        AppendLittleEndian(&bytes, valueBits);
        bytes.push_back(static_cast<char>(static_cast<int8_t>(key.type)));
    }
    return bytes;
}

void LoadSourceTrack(const Track& track, KeyTrack* into) {
    // Going through the file bytes makes a source's keys pass the same decoder a track file does,
    // so both read alike.
    const std::string bytes = EncodeTrackFile(track);
    DecodeKeyTrack(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), into);
}

Track DecodeTrackFile(std::string_view name, std::string_view bytes, std::string* note) {
    KeyTrack loaded{};
    int32_t declared =
        DecodeKeyTrack(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &loaded);
    Track track{std::string(name), {}};
    track.keys.reserve(static_cast<size_t>(loaded.keyCount));
    for (int32_t i = 0; i < loaded.keyCount; ++i) {
        const Keyframe& key = loaded.keys[i];
        track.keys.push_back({key.row, key.value, key.type});
    }
    // The decoder's key array is released with free once its keys are copied.
    std::free(loaded.keys);

    // Say how the file departs from a well-formed one, if it does.
    std::vector<std::string> faults;
    // How many whole keys fit after the header, whatever the count says.
    uint64_t held = bytes.size() >= kKeyFileHeaderBytes
                        ? (bytes.size() - kKeyFileHeaderBytes) / kKeyFileBytes
                        : 0;
    if (bytes.size() < kKeyFileHeaderBytes) {
        faults.push_back("it is too short to hold a key count");
    } else if (declared < 0) {
        faults.push_back("its key count is negative (" + std::to_string(declared) + ")");
    } else {
        if (static_cast<uint64_t>(declared) > held) {
            faults.push_back("its count says " + std::to_string(declared) +
                             " keys but it holds only " + std::to_string(held) + " whole");
        }
        uint64_t expectedSize = kKeyFileHeaderBytes + uint64_t{kKeyFileBytes} * declared;
        if (bytes.size() > expectedSize) {
            faults.push_back(std::to_string(bytes.size() - expectedSize) +
                             " bytes follow the last counted key");
        }
        uint64_t usable = std::min<uint64_t>(declared, held);
        // The decoder kept fewer keys than both the count and the bytes allow, which the message
        // puts down to rows that stop ascending.
        if (track.keys.size() < usable) {
            faults.push_back("the rows stop ascending at key " + std::to_string(track.keys.size()));
        }
    }
    for (size_t i = 0; i < track.keys.size(); ++i) {
        if (!std::isfinite(track.keys[i].value)) {
            faults.push_back("key " + std::to_string(i) + " has no finite value (" +
                             FormatValue(track.keys[i].value) + ")");
            // Only the first non-finite key is reported.
            break;
        }
    }
    // An empty note means the file is well formed.
    note->clear();
    if (!faults.empty()) {
        *note = Join(faults, "; ") + "; the show reads " + std::to_string(track.keys.size()) +
                " key" + (track.keys.size() == 1 ? "" : "s");
    }
    return track;
}

namespace {

// A loop file's two keys: the track reads 1 inside the section, 0 after it.
constexpr float kLoopInValue = 1.0f;
constexpr float kLoopOutValue = 0.0f;

}  // namespace

std::string LoopFilePath(std::string_view dir, std::string_view base) {
    // Directory "res" and base "sync" give "res/sync.loop.track".
    return std::string(dir) + "/" + std::string(base) + ".loop.track";
}

std::string EncodeLoopFile(const std::optional<LoopSection>& loop) {
    Track track{"loop", {}};
    if (loop) {
        // No loop writes a track of no keys, which DecodeLoopFile reads back as no loop with no
        // note.
        track.keys = {{loop->inRow, kLoopInValue, INTERP_HOLD},
                      {loop->outRow, kLoopOutValue, INTERP_HOLD}};
    }
    return EncodeTrackFile(track);
}

std::optional<LoopSection> DecodeLoopFile(std::string_view bytes, std::string* note) {
    const Track track = DecodeTrackFile("loop", bytes, note);
    // A well-formed file of no keys is no loop and no fault.
    if (note->empty() && track.keys.empty()) return std::nullopt;
    const std::vector<Key>& keys = track.keys;
    // Anything but a fault-free file of exactly two hold keys, 1 then 0, with the first row not
    // negative, is no loop section and gets the reason appended to the decoder's note.
    if (note->empty() && keys.size() == 2 && keys[0].row >= 0 && keys[0].value == kLoopInValue &&
        keys[1].value == kLoopOutValue && keys[0].type == INTERP_HOLD &&
        keys[1].type == INTERP_HOLD) {
        // Rows ascend in whatever the track decoder keeps.
        return LoopSection{keys[0].row, keys[1].row, 0};
    }
    const std::string why =
        "it holds no loop section (two hold keys: the loop in at 1, the loop out at 0)";
    *note = note->empty() ? why : *note + "; " + why;
    return std::nullopt;
}

std::string FormatTime(int32_t row, TimeStyle style) {
    // Negative rows stay raw row numbers even in time style; otherwise row 1250 is 62.5 s,
    // "1:02.50".
    if (style == TimeStyle::Rows || row < 0) return std::to_string(row);
    return FormatShowTime(row / ROWS_PER_SECOND);
}

std::string FormatTrackSource(const TrackSource& source, TimeStyle style) {
    // A source with a loop section is written with at least kLoopFormatVersion.
    const int version = source.loop ? std::max(source.version, kLoopFormatVersion) : source.version;
    std::string text = std::string(kVersionKeyword) + " " + std::to_string(version) + "\n";
    text += "base " + source.base + "\n";
    if (source.loop) {
        text += std::string(kLoopKeyword) + " " + FormatTime(source.loop->inRow, style) + " " +
                FormatTime(source.loop->outRow, style) + "\n";
    }
    for (const Track& track : source.tracks) {
        text += "\ntrack " + track.name + "\n";
        for (const Key& key : track.keys) {
            // Each key takes one indented line: its time padded to 12 columns, its value to 16,
            // then its interpolation.
            text += "    " + PadRight(FormatTime(key.row, style), 12) +
                    PadRight(FormatValue(key.value), 16) + FormatInterpolation(key.type) + "\n";
        }
    }
    return text;
}

}  // namespace trackc
