#include "timeline/show_tracks.h"

const char* const kShowTrackNames[kShowTrackCount] = {
    "control1", "control2", "track1", "track2", "track3",  "track4",  "track5",  "track6",
    "fish.var", "fish.x",   "fish.y", "fish.z", "fish.rx", "fish.ry", "fish.rz",
};

KeyTrack* showTracks[kShowTrackCount] = {};

void OpenShowTracks() {
    TrackSet* set = CreateTrackSet(kShowTrackSetName);
    for (int i = 0; i < kShowTrackCount; ++i) showTracks[i] = OpenKeyTrack(set, kShowTrackNames[i]);
}
