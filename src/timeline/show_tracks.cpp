/*
 * Keeps the show's fifteen key tracks in showTracks, opened from their files or swapped in from a
 * compiled timeline source. CompileShowTracks reads and parses a source, checks its base and
 * builds a set with LoadShowTracks; the result goes to PrepareShowTracks, which the next
 * OpenShowTracks uses once in place of the files, or straight to UseShowTracks. showTrackSet owns
 * the set showTracks point into, and prepared owns a pending set until it is used or replaced.
 */
#include "timeline/show_tracks.h"

#include <algorithm>

#include "platform/system/file_bytes.h"

const char* const kShowTrackNames[kShowTrackCount] = {
    "control1", "control2", "track1", "track2", "track3",  "track4",  "track5",  "track6",
    "fish.var", "fish.x",   "fish.y", "fish.z", "fish.rx", "fish.ry", "fish.rz",
};

KeyTrack* showTracks[kShowTrackCount] = {};
bool showTrackFromFile[kShowTrackCount] = {};

namespace {

TrackSet* showTrackSet = nullptr;
CompiledShowTracks prepared;

}  // namespace

void OpenShowTracks() {
    if (prepared.set) {
        UseShowTracks(prepared);
        // UseShowTracks now owns the set; clearing prepared keeps a later PrepareShowTracks from
        // freeing it and the next OpenShowTracks from using it again.
        prepared = {};
        return;
    }
    showTrackSet = CreateTrackSet(kShowTrackSetName);
    for (int i = 0; i < kShowTrackCount; ++i) {
        showTracks[i] = OpenKeyTrack(showTrackSet, kShowTrackNames[i]);
        showTrackFromFile[i] = true;
    }
}

CompiledShowTracks ReadShowTrackFiles() {
    CompiledShowTracks tracks;
    tracks.set = CreateTrackSet(kShowTrackSetName);
    // Any track that fails to open discards the whole set, and the null set ends the loop.
    for (int i = 0; i < kShowTrackCount && tracks.set; ++i) {
        if (!OpenKeyTrack(tracks.set, kShowTrackNames[i])) {
            DestroyTrackSet(tracks.set);
            tracks.set = nullptr;
        }
        tracks.fromFile[i] = true;
    }
    return tracks;
}

void PrepareShowTracks(const CompiledShowTracks& tracks) {
    // A set prepared but never opened is freed here when another replaces it.
    DestroyTrackSet(prepared.set);
    prepared = tracks;
}

void CloseShowTracks() {
    // The pointers go null before their set is freed, so none is left pointing into it; a prepared
    // set is left alone.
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

CompiledShowTracks LoadShowTracks(const trackc::TrackSource& source) {
    CompiledShowTracks compiled;
    TrackSet* set = CreateTrackSet(kShowTrackSetName);
    if (!set) return compiled;
    for (int i = 0; i < kShowTrackCount; ++i) {
        const trackc::Track* named = nullptr;
        // No break: when the source names a track twice, the last one wins.
        for (const trackc::Track& track : source.tracks) {
            if (track.name == kShowTrackNames[i]) named = &track;
        }
        KeyTrack* track =
            named ? AddKeyTrack(set, kShowTrackNames[i]) : OpenKeyTrack(set, kShowTrackNames[i]);
        if (!track) {
            DestroyTrackSet(set);
            return compiled;
        }
        if (named) trackc::LoadSourceTrack(*named, track);
        compiled.fromFile[i] = !named;
    }
    compiled.set = set;
    compiled.loop = source.loop;
    return compiled;
}

CompiledShowTracks CompileShowTracks(const char* path, std::vector<std::string>* errors,
                                     size_t maxErrors) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!platform::ReadFileBytes(path, &bytes, &error)) {
        errors->push_back(error);
        return {};
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    trackc::TrackSource source;
    if (!trackc::ParseTrackSource(text, path, nullptr, &source, errors, maxErrors) ||
        !IsShowTimeline(source, path, errors)) {
        return {};
    }
    CompiledShowTracks compiled = LoadShowTracks(source);
    // Parsing succeeded, so a null set here comes from a failed create or add in LoadShowTracks.
    if (!compiled.set) errors->push_back(std::string(path) + ": out of memory");
    return compiled;
}

void UseShowTracks(const CompiledShowTracks& tracks) {
    if (!tracks.set) return;
    DestroyTrackSet(showTrackSet);
    showTrackSet = tracks.set;
    // LoadShowTracks made them in ShowTrack order.
    for (int i = 0; i < kShowTrackCount; ++i) {
        // A set with fewer tracks leaves the rest null, which read 0.0.
        showTracks[i] = i < tracks.set->trackCount ? tracks.set->tracks[i] : nullptr;
        showTrackFromFile[i] = tracks.fromFile[i];
    }
}
