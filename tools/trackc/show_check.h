// What a show timeline would do wrong on the big screen: read as the
// director reads it, frame by frame, from the music's start to its end or
// to event 107, whichever comes first.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "timeline/break_plan.h"
#include "timeline/track_text.h"

namespace trackc {

struct ShowCheck {
    // "<fileName>:<line>: <message>", each problem once, at the line of the
    // key that causes it, in the order of the lines.
    std::vector<std::string> problems;
    double endRow = 0;  // where the show stops: event 107 or the music's end
    bool endsByEvent = false;
    // The facts a break is fitted by, when the loop section fits the show.
    std::optional<BreakTimeline> breakTimeline;
};

// How long each voice line lasts, in seconds, by the control2 value that
// asks for it: the announcement cues 1, 2 and 3, the events 100-104 and 106.
using VoiceLineSeconds = std::map<int, double>;

// The voice lines' lengths from their files under res/ (relative to the
// current directory); a line whose file cannot be read is left out.
VoiceLineSeconds ShowVoiceLineSeconds();

// Checks a parsed timeline of the base "sync" against a music of
// `musicSeconds`, and a request held longer than its voice line, which
// plays the line again, against `voiceLines`.
ShowCheck CheckShowTimeline(const TrackSource& source, std::string_view fileName,
                            double musicSeconds, const VoiceLineSeconds& voiceLines = {});

// What the show would say of the crew's words under `folder` at start-up
// (res/scroller.txt, res/announcement.txt), read as the show reads them and
// laid out in the fonts' metrics for the scroller's room on the source's
// fish.z track: the problems, which the show gets past with the built-in
// text or stand-ins, and apart from them how much of a long message the
// plain show has time for.
struct TextCheck {
    std::vector<std::string> problems;
    std::string scrollCut;  // empty when it scrolls all of it
};
TextCheck CheckShowTexts(const TrackSource& source, const char* folder = "res");

// The length of a sound file (Ogg Vorbis or MP3) in seconds, as the show's
// clock runs through it. False with *error saying why.
bool SoundFileSeconds(const std::string& path, double* seconds, std::string* error);

}  // namespace trackc
