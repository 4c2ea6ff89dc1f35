#include "timeline/show_tracks.h"

#include <algorithm>

#include "platform/file_bytes.h"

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

bool IsShowTimeline(const trackc::TrackSource& source, std::string_view fileName,
                    std::vector<std::string>* errors) {
    if (source.base == kShowTrackSetName) return true;
    errors->push_back(std::string(fileName) + ":" + std::to_string(std::max(source.baseLine, 1)) +
                      ": the base is '" + trackc::Excerpt(source.base) +
                      "'; the show's timeline is the base '" + kShowTrackSetName + "'");
    return false;
}

TrackSet* LoadShowTracks(const trackc::TrackSource& source) {
    TrackSet* set = CreateTrackSet(kShowTrackSetName);
    if (!set) return nullptr;
    for (int i = 0; i < kShowTrackCount; ++i) {
        const trackc::Track* named = nullptr;
        for (const trackc::Track& track : source.tracks) {
            if (track.name == kShowTrackNames[i]) named = &track;
        }
        KeyTrack* track =
            named ? AddKeyTrack(set, kShowTrackNames[i]) : OpenKeyTrack(set, kShowTrackNames[i]);
        if (!track) {
            DestroyTrackSet(set);
            return nullptr;
        }
        if (named) trackc::LoadSourceTrack(*named, track);
    }
    return set;
}

TrackSet* CompileShowTracks(const char* path, std::vector<std::string>* errors) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!platform::ReadFileBytes(path, &bytes, &error)) {
        errors->push_back(error);
        return nullptr;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    trackc::TrackSource source;
    if (!trackc::ParseTrackSource(text, path, nullptr, &source, errors) ||
        !IsShowTimeline(source, path, errors)) {
        return nullptr;
    }
    TrackSet* set = LoadShowTracks(source);
    if (!set) errors->push_back(std::string(path) + ": out of memory");
    return set;
}

void UseShowTracks(TrackSet* set) {
    if (!set) return;
    DestroyTrackSet(showTrackSet);
    showTrackSet = set;
    // LoadShowTracks made them in ShowTrack order.
    for (int i = 0; i < kShowTrackCount; ++i) {
        showTracks[i] = i < set->trackCount ? set->tracks[i] : nullptr;
    }
}
