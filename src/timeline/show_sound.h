// The show's sound: the output, the music whose position is the show's
// clock, and the nine voice lines. The director and the announcement play
// the voice lines and set the music's volume through platform/audio/audio.h with
// these handles; a handle is 0 when its file is missing or does not decode.
#pragma once

#include <cstddef>
#include <span>

#include "platform/audio/audio.h"

extern platform::StreamHandle musicStream;
extern platform::StreamHandle voiceAttention;
extern platform::StreamHandle voiceTunnel;
extern platform::StreamHandle voiceSevenMinutes;
extern platform::StreamHandle voiceInquisition;
extern platform::StreamHandle voiceDoneOnC64;
extern platform::StreamHandle voiceBooze;
extern platform::StreamHandle voiceC64;
extern platform::StreamHandle voiceAccessDenied;
extern platform::StreamHandle voicePantsOff;

// Each stream's file under res/ (relative to the current directory) and its
// handle, in the order they are opened.
struct ShowSound {
    const char* path;
    platform::StreamHandle* handle;
};
constexpr int kShowSoundCount = 10;
extern const ShowSound kShowSounds[kShowSoundCount];

// Where the show's sound goes: the sound device, as the show plays it, or
// the offline mixer, which stills and captures pull at their own pace.
enum class SoundOutput { Device, Offline };
// Before OpenAudio; the device unless said otherwise.
void SetSoundOutput(SoundOutput output);

// Opens the sound output and the ten streams, in the order of kShowSounds.
// False when not even a silent output can be had; then no stream exists.
// The music clock reads 0 until StartMusic.
bool OpenAudio();
// Starts the output, plays the music from its beginning and sets its
// volume to 1; the music clock runs from here.
void StartMusic();
// Seconds of music heard: 0 before StartMusic; after it the music's
// position, or, when the music did not open, the output's own time since
// StartMusic (real time, or the offline mixer's), so that the show still
// plays through in silence.
double MusicSeconds();

// The show ends this long after its music has played to its end, unless
// event 107 ended it before.
constexpr double kShowEndAfterMusicSeconds = 1.0;
// True once the music has played to its end and the output's clock has run
// kShowEndAfterMusicSeconds since (not while paused). Never without music:
// the silent clock runs on. Called once a frame.
bool MusicOver();

// A rehearsal's controls; the show itself never pauses or seeks.
// Holds the music, its clock and every voice line where they are (true),
// or lets them go on (false).
void PauseMusic(bool paused);
bool MusicPaused();
// Moves the clock to `seconds`, within 0 and the music's length: the music
// goes on from there (unless paused), and MusicSeconds reads it at once.
void SeekMusic(double seconds);
// The music's length in seconds; 0 when there is no music or its file does
// not tell.
double MusicLengthSeconds();
// Stops the nine voice lines, and the one that says a break
// (break_voice.h); each starts from its beginning when next played.
void StopVoiceLines();

// A show fitted to a break: where the music leaves its place and goes on at
// another, in music seconds, taken in order as the music reaches each
// place, with a short crossfade (platform::kJumpCrossfadeSeconds). From a
// jump on, MusicSeconds reads the new place, so the rows go on from there.
// Replaces the jumps given before; the first `taken` count as taken. Call
// it after OpenAudio, before or after StartMusic. The silent clock (no
// music) jumps the same way, at once. The plain show gives none.
struct MusicJump {
    double fromSeconds;
    double toSeconds;
};
void SetMusicJumps(std::span<const MusicJump> jumps, size_t taken = 0);
// The same while the music plays, for a show fitted again: the first `kept`
// jumps are those given before, which the music may have taken or be about
// to take, and it keeps its count of them; the rest replace those to come.
void ReplaceMusicJumpsToCome(std::span<const MusicJump> jumps, size_t kept);
// How many of them the music has taken, as heard.
size_t MusicJumpsTaken();

// Where the music is heard: its seconds and the jumps taken, read together
// (a jump heard between two reads would put them a pass apart).
struct MusicPlace {
    double seconds = 0.0;
    size_t jumpsTaken = 0;
};
MusicPlace HeardMusicPlace();
