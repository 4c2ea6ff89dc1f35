// The line a show under a break's clock says where the plain show says "You
// have seven minutes": the time left on its clock in the announcer's words
// (spoken_break.h), joined at run time from the clips under res/voice/. The
// clips are decoded once, at start-up; a line is joined from them, on the
// main thread, when the announcement asks for it, and the mixer only plays
// it. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"

// Reads and decodes every clip under `folder`/voice/. False when one is
// missing, damaged or unlike the others (its rate or its channels): the
// plain line then stands in, and BreakVoiceProblem says why.
bool LoadBreakVoice(const char* folder = "res");
// Back to no clips and no line; OpenAudio calls it for each show.
void ForgetBreakVoice();
// Why the clips cannot be used, in one line (without the program's name)
// for the start-up report; empty when they can or were never asked for.
const std::string& BreakVoiceProblem();

// A line joined from the clips, as the mixer takes it.
struct JoinedLine {
    std::vector<float> samples;  // interleaved
    int channels = 1;
    int rate = 0;
};
// The clips of `words`, one after the other: each starts and ends in
// silence, so they join without a step or a gap. Empty when the clips are
// not loaded.
JoinedLine JoinVoiceClips(const std::vector<std::string_view>& words);

// The stream that says `secondsLeft` (BreakInWords): the same one while its
// words stay; when they change, joined anew unless it is still playing, in
// which case it says its words to their end. The plain line
// (voiceSevenMinutes) when the clips cannot be used.
platform::StreamHandle BreakVoiceLine(double secondsLeft);
// Stops it, as a rehearsal's seek stops the other lines.
void StopBreakVoiceLine();
