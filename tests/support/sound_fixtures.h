// The tone files of make_fixtures.sh, and what the tests measure in what
// the mixer puts out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string FixturePath(const std::string& name);
std::vector<uint8_t> ReadFixture(const std::string& name);

// The tones that stand in for the show's sounds, so that a test hears which
// plays: the music, and each voice line by its place in kShowSounds (index 0
// is the music), at a pitch (Hz) of its own.
constexpr double kMusicToneHz = 200.0;
double VoiceToneHz(int showSoundIndex);
// How long each voice line's tone lasts, in seconds.
constexpr double kVoiceToneSeconds = 0.3;
// The fixture of each, by its place in kShowSounds.
std::string ShowToneFixture(int showSoundIndex);

// Interleaved stereo 16-bit frames as the mixer puts them out.
using StereoFrames = std::vector<int16_t>;

// Frames [first, first + count).
StereoFrames Slice(const StereoFrames& frames, size_t first, size_t count);
// Largest difference between two takes of the same sound, in 16-bit steps.
int MaxDifference(const StereoFrames& a, const StereoFrames& b);
// Largest step from one sample to the next in either channel of frames
// [first, first + count): a click shows as one beyond the sound's own.
int LargestStep(const StereoFrames& frames, size_t first, size_t count);
// One channel (0 left, 1 right) of frames [first, first + count).
std::vector<double> Channel(const StereoFrames& frames, int channel, size_t first, size_t count);
// Sign changes per second of a signal at `rate`: twice a pure tone's pitch.
double ZeroCrossingsPerSecond(const std::vector<double>& signal, int rate);
// Amplitude of the component at `hz` (Goertzel, Hann window), in the units of the signal.
double ToneAmplitude(const std::vector<double>& signal, int rate, double hz);
