// The show's fifteen sync tracks of the track set "sync", read by the
// director, the fish schools and the scroller.
#pragma once

#include "timeline/key_track.h"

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

// Creates the track set "sync" and opens the fifteen tracks in order, each
// from res/sync_<name>.track; a missing file leaves its track reading 0.0.
void OpenShowTracks();

// Frees the set OpenShowTracks made and sets every track back to null. The
// show never calls it; tests do, and so does a reload of the timeline.
void CloseShowTracks();
