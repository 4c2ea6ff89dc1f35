// The mixer: voices into tracks, tracks through their sweeps, the ducking
// under the kick and the sends, then the master bus and its limiter.
#pragma once

#include <cstdint>
#include <vector>

#include "score.h"

namespace music {

// Frames [from, to) of the song after the master bus, as interleaved
// stereo floats. Synthesis begins `preroll` frames before `from` (not before
// the song's start): notes that began earlier than that are left out, so a
// preroll longer than any note and its tail gives what a whole render gives.
// `limiterGain`, when given, receives the limiter's gain for every frame.
std::vector<float> RenderSong(const Song& song, int64_t from, int64_t to, int64_t preroll,
                              std::vector<float>* limiterGain = nullptr);

// The whole song.
inline std::vector<float> RenderSong(const Song& song, std::vector<float>* limiterGain = nullptr) {
    return RenderSong(song, 0, song.totalFrames(), 0, limiterGain);
}

}  // namespace music
