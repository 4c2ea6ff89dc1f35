// The show's fifteen sync tracks of the track set "sync", read by the
// director, the fish schools and the scroller.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "timeline/key_track.h"
#include "timeline/track_text.h"

// The timeline's unit: a row is 1/20 of a music second.
constexpr double ROWS_PER_SECOND = 20.0;

enum ShowTrack {
    kControl1,
    kControl2,
    kTrack1,
    kTrack2,
    kTrack3,
    kTrack4,
    kTrack5,
    kTrack6,
    kFishVar,
    kFishX,
    kFishY,
    kFishZ,
    kFishRX,
    kFishRY,
    kFishRZ,
    kShowTrackCount
};

constexpr const char* kShowTrackSetName = "sync";
// Track names in ShowTrack order, which is also the order they are opened in.
extern const char* const kShowTrackNames[kShowTrackCount];

// All null until OpenShowTracks; a null track reads 0.0.
extern KeyTrack* showTracks[kShowTrackCount];
// Which of them were read from their files under res/: every one the show
// opens; for a rehearsal, those its timeline source does not name.
extern bool showTrackFromFile[kShowTrackCount];

// A timeline compiled from its source: its own track set, in ShowTrack
// order, and which tracks came from files instead.
struct CompiledShowTracks {
    TrackSet* set = nullptr;
    bool fromFile[kShowTrackCount] = {};
    // The source's loop section; the files' tracks come without one.
    std::optional<trackc::LoopSection> loop = std::nullopt;
};

// The fifteen tracks from their files under res/, in a set of their own
// (null when memory runs out); a missing file leaves its track reading 0.0.
CompiledShowTracks ReadShowTrackFiles();

// Creates the track set "sync" and opens the fifteen tracks in order, each
// from res/sync_<name>.track; a missing file leaves its track reading 0.0.
// Tracks handed over with PrepareShowTracks are used instead, once.
void OpenShowTracks();
// The tracks the next OpenShowTracks uses in place of the files: a
// rehearsal compiles its timeline before the show starts up.
void PrepareShowTracks(const CompiledShowTracks& tracks);

// Frees the set OpenShowTracks made and sets every track back to null. The
// show never calls it; tests do, and so does a reload of the timeline.
void CloseShowTracks();

// True when `source` is a timeline of the show, of the base "sync";
// otherwise says so as "<fileName>:<line>: <message>" in *errors.
bool IsShowTimeline(const trackc::TrackSource& source, std::string_view fileName,
                    std::vector<std::string>* errors);

// The fifteen tracks as the show reads them once `trackc compile` has
// written `source` (a timeline of the show) to res/: those the source names
// from its keys, the others from their files under res/, which compiling
// leaves alone. A null set when memory runs out.
CompiledShowTracks LoadShowTracks(const trackc::TrackSource& source);

// Reads and compiles the show's timeline source at `path`, as
// LoadShowTracks. A null set, with every problem as "<path>: ..." or
// "<path>:<line>: <message>" in *errors (the first `maxErrors`, and a last
// line when more follow, as ParseTrackSource), when it cannot be read or
// has an error; nothing else changes then.
CompiledShowTracks CompileShowTracks(const char* path, std::vector<std::string>* errors,
                                     size_t maxErrors = SIZE_MAX);

// Puts the compiled tracks in showTracks in place of those open now, whose
// set is freed; takes the set. Main thread, between frames.
void UseShowTracks(const CompiledShowTracks& tracks);
