/*
 * Swaps the global showTracks for tracks loaded from a track text or parsed source, for as long as
 * the object lives. Install saves the old pointers, and the destructor puts them back and frees
 * the loaded keys.
 */
#include "show_tracks_text.h"

#include <cstdlib>
#include <cstring>

#include "timeline/track_text.h"

namespace trackc {

ShowTracksFromText::ShowTracksFromText(std::string_view text, std::string_view fileName) {
    TrackSource source;
    if (!ParseTrackSource(text, fileName, nullptr, &source, &errors_) ||
        !IsShowTimeline(source, fileName, &errors_)) {
        // Install is skipped here, so ok_ stays false and the destructor leaves showTracks alone.
        return;
    }
    Install(source);
}

ShowTracksFromText::ShowTracksFromText(const TrackSource& source) {
    Install(source);
}

void ShowTracksFromText::Install(const TrackSource& source) {
    // Saved before anything is nulled, so the destructor can restore exactly these pointers.
    for (int i = 0; i < kShowTrackCount; ++i) previous_[i] = showTracks[i];
    for (int i = 0; i < kShowTrackCount; ++i) showTracks[i] = nullptr;
    for (const Track& track : source.tracks) {
        for (int i = 0; i < kShowTrackCount; ++i) {
            if (track.name != kShowTrackNames[i]) continue;
            LoadSourceTrack(track, &tracks_[i]);
            showTracks[i] = &tracks_[i];
        }
    }
    ok_ = true;
}

ShowTracksFromText::~ShowTracksFromText() {
    // Only an installed object has pointers to restore and keys to free.
    if (!ok_) return;
    for (int i = 0; i < kShowTrackCount; ++i) {
        showTracks[i] = previous_[i];
        std::free(tracks_[i].keys);
    }
}

}  // namespace trackc
