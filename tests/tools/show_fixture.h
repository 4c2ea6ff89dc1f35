// A sound show timeline for the checks and the plot: every scene once, each
// school started with 999, the music muted and back, event 107 at the end.
#pragma once

extern const char kSoundShow[];
// The music it is made for.
constexpr double kSoundShowMusicSeconds = 40.0;
