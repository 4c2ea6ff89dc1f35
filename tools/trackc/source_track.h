// A track of a source as the show loads it, for code that reads a source
// as the show would: its value at any row, and where its keys were written.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "timeline/key_track.h"
#include "timeline/track_text.h"

namespace trackc {

// Frames come at any row: a value held for an eighth of a row (6 ms) is
// seen by what reads a source frame by frame.
constexpr double kFrameSampleStep = 1.0 / 8.0;

// A track of the source as the show loads it, and where its keys were written.
class SourceTrack {
public:
    explicit SourceTrack(const Track* source) : source_(source) {
        if (source) LoadSourceTrack(*source, &loaded_);
    }
    ~SourceTrack() { std::free(loaded_.keys); }
    SourceTrack(const SourceTrack&) = delete;
    SourceTrack& operator=(const SourceTrack&) = delete;

    float At(double row) const { return SampleKeyTrack(&loaded_, row); }

    // The line of the key whose value or blend gives the value at `row`; the
    // track's own line when it has no keys; 1 without the track.
    int LineAt(double row) const {
        if (!source_) return 1;
        if (loaded_.keyCount == 0) return source_->line;
        int32_t found = FindKeyframe(&loaded_, static_cast<int32_t>(std::floor(row)));
        size_t index =
            found >= 0 ? static_cast<size_t>(found) : static_cast<size_t>(std::max(-found - 2, 0));
        return source_->keys[index].line;
    }
    int TrackLine() const { return source_ ? source_->line : 1; }
    const Track* source() const { return source_; }
    const KeyTrack* loaded() const { return &loaded_; }

private:
    const Track* source_;
    KeyTrack loaded_{};
};

// The track of that name in the source, or null.
inline const Track* FindTrack(const TrackSource& source, const char* name) {
    for (const Track& track : source.tracks) {
        if (track.name == name) return &track;
    }
    return nullptr;
}

}  // namespace trackc
