#include "timeline/show_tracks.h"

const char* const kShowTrackNames[kShowTrackCount] = {
    "control1", "control2", "track1", "track2", "track3",  "track4",  "track5",  "track6",
    "fish.var", "fish.x",   "fish.y", "fish.z", "fish.rx", "fish.ry", "fish.rz",
};

KeyTrack* showTracks[kShowTrackCount] = {};

namespace {

TrackSet* showTrackSet = nullptr;

}  // namespace

void OpenShowTracks() {
    showTrackSet = CreateTrackSet(kShowTrackSetName);
    for (int i = 0; i < kShowTrackCount; ++i) {
        showTracks[i] = OpenKeyTrack(showTrackSet, kShowTrackNames[i]);
    }
}

void CloseShowTracks() {
    for (KeyTrack*& track : showTracks) track = nullptr;
    DestroyTrackSet(showTrackSet);
    showTrackSet = nullptr;
}
