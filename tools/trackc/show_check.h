// What a show timeline would do wrong on the big screen: read as the
// director reads it, frame by frame, from the music's start to its end or
// to event 107, whichever comes first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "timeline/track_text.h"

namespace trackc {

struct ShowCheck {
    // "<fileName>:<line>: <message>", each problem once, at the line of the
    // key that causes it, in the order of the lines.
    std::vector<std::string> problems;
    double endRow = 0;  // where the show stops: event 107 or the music's end
    bool endsByEvent = false;
};

// Checks a parsed timeline of the base "sync" against a music of
// `musicSeconds`.
ShowCheck CheckShowTimeline(const TrackSource& source, std::string_view fileName,
                            double musicSeconds);

// The length of a sound file (Ogg Vorbis or MP3) in seconds, as the show's
// clock runs through it. False with *error saying why.
bool SoundFileSeconds(const std::string& path, double* seconds, std::string* error);

}  // namespace trackc
