// A picture of a track set over time: one lane per track with its name and
// value range, the show's scenes as coloured bands with their numbers, its
// events as marks with theirs, and a time axis in minutes and seconds.
#pragma once

#include <cstdint>
#include <string>

#include "timeline/track_text.h"

namespace trackc {

// The largest picture a plot makes, in pixels (300 MB as RGB): 16000 pixels
// wide holds about 110 tracks, the default width about 1000.
constexpr int64_t kMaxPlotPixels = 100'000'000;

struct PlotOptions {
    int width = 1800;
    // The span shown runs from row 0 to the last key or to this row, which
    // ever is later (the music's end; 0 when not known).
    double endRow = 0;
};

// Writes the picture as a PNG. False with *error saying why.
bool PlotTracks(const TrackSource& source, std::string_view title, const PlotOptions& options,
                const std::string& pngPath, std::string* error);

}  // namespace trackc
