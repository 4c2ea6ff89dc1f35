// The readable form of a track set: parsing and checking it, turning it into
// the show's binary track files, and turning those files back into text.
// Used by the track compiler, trackc, and by a rehearsal, which compiles the
// show's timeline in-process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "timeline/key_track.h"

namespace trackc {

// The newest format version. Version 1 has tracks only; version 2 adds
// the loop section. Every version up to this one compiles.
constexpr int kFormatVersion = 2;
constexpr int kLoopFormatVersion = 2;
constexpr std::string_view kVersionKeyword = "interlude-tracks";
constexpr std::string_view kLoopKeyword = "loop";

struct Key {
    int32_t row;
    float value;
    int32_t type;  // INTERP_*, or any other number kept from a binary file
    int line = 0;  // where the source wrote it; 0 for a key read from a file
};

struct Track {
    std::string name;
    std::vector<Key> keys;
    int line = 0;  // the source's 'track' line; 0 for a track read from a file
};

// The stretch of the timeline that a break of another length than the
// show's repeats or shortens: rows [inRow, outRow), the loop in and the
// loop out. Written 'loop <in> <out>' in a source of version 2.
struct LoopSection {
    int32_t inRow = 0;
    int32_t outRow = 0;
    int line = 0;  // the source's 'loop' line; 0 for one read from a file
};

struct TrackSource {
    std::string base;
    std::vector<Track> tracks;
    int baseLine = 0;  // the source's 'base' line
    // The version its first line gives. From version 2 on a source compiles
    // to a loop file too, empty when it names no loop section, so that no
    // older section stays behind.
    int version = 1;
    std::optional<LoopSection> loop = std::nullopt;
};

// At most the first few dozen bytes of a piece of source text, for an error
// message: bytes outside printable ASCII (and the backslash) as \xNN, and a
// longer text marked as cut, with its length.
std::string Excerpt(std::string_view text);

// The track names a base is checked against when the caller gives none:
// the show's fifteen for "sync", none (anything goes) for other bases.
std::vector<std::string> DefaultKnownNames(std::string_view base);

// Parses and checks a whole source. Every problem found becomes one
// "<fileName>:<line>: <message>" entry of *errors; true when there is none.
// Track names are checked against *knownNames, or DefaultKnownNames of the
// source's base when it is null; an empty list accepts any well-formed name.
// After `maxErrors` problems the parse stops at the line with the next one
// and says so in one more entry, "<fileName>:<line>: more errors follow;
// the compile stops here".
bool ParseTrackSource(std::string_view text, std::string_view fileName,
                      const std::vector<std::string>* knownNames, TrackSource* source,
                      std::vector<std::string>* errors, size_t maxErrors = SIZE_MAX);

// The bytes of the track's file under res/.
std::string EncodeTrackFile(const Track& track);

// Replaces `into`'s keys with those the show reads from the track's file.
void LoadSourceTrack(const Track& track, KeyTrack* into);

// The keys the show reads from a track file's bytes. *note explains, when
// the file is malformed, what the show keeps of it (empty otherwise).
Track DecodeTrackFile(std::string_view name, std::string_view bytes, std::string* note);

// The loop section's file beside the track files: "<dir>/<base>.loop.track",
// a name no track's file can have. It has the track files' layout and holds
// two hold keys, the loop in (value 1) and the loop out (value 0), or none
// when there is no loop section. The plain show never reads it.
std::string LoopFilePath(std::string_view dir, std::string_view base);
std::string EncodeLoopFile(const std::optional<LoopSection>& loop);
// The section a loop file's bytes hold, if any. *note says, when the bytes
// are no well-formed loop file, why they give no section (empty otherwise).
std::optional<LoopSection> DecodeLoopFile(std::string_view bytes, std::string* note);

enum class TimeStyle { Clock, Rows };

// "m:ss.hh" for rows from 0 up (exact at 20 rows a second), or the row.
std::string FormatTime(int32_t row, TimeStyle style);

// The source text of a track set, its loop section included; ParseTrackSource
// of it gives back the same keys, bit for bit. A value no decimal gives (an infinity or a NaN)
// is written as its bits, "bits:7fc00000".
std::string FormatTrackSource(const TrackSource& source, TimeStyle style);

}  // namespace trackc
