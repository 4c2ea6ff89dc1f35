// What the announcer says for a break of any length: "you have", then the
// hours and minutes as a person says them. Each word is a clip in our own
// announcer's voice under res/voice/, made by tools/voices/make_voices.sh,
// to be played one after the other. Pure logic.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The clips that say a break of `seconds`, in order: whole minutes, rounded
// to the nearest (half a minute up), one at least and a day at most; hours
// and minutes from an hour on, "and" between them; "one minute" and "one
// hour" singular. 12:37 is {"you_have", "thirteen", "minutes"}; 2:05:00 is
// {"you_have", "two", "hours", "and", "five", "minutes"}. The show says the
// time left on the break's clock as the line starts (break_voice.h): some
// 37 s into a 12:37 break, twelve minutes.
std::vector<std::string_view> BreakInWords(double seconds);

// The file of a clip in the show's data folder: res/voice/<word>.mp3.
std::string VoiceClipPath(std::string_view word, std::string_view folder = "res");

// The words as they are said, for a person to read: "you have twenty-two
// minutes".
std::string SpokenText(const std::vector<std::string_view>& words);
