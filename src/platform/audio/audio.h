// The audio layer: one output, sound streams decoded from memory and mixed
// on the output's own thread, and for each stream a byte position that
// follows what is heard. Every function here belongs to the main thread.
//
// A stream handle is a 32-bit number, 0 for none; every call with 0, or with
// a handle that names no stream, does nothing and gives 0 (or false).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

using StreamHandle = uint32_t;

constexpr int kOutputRate = 44100;

// Opens the default sound output, stereo, paused (true at once when it is
// already open). Without one a silent output paced in real time stands in,
// so that positions still advance at the speed of sound. False only when not
// even that can be had, or when the offline mixer is open.
bool OpenAudioOutput(int rate = kOutputRate);
// A mixer without a device, driven by MixOffline: for tests, and for
// rendering the show's sound to a file.
bool OpenOfflineMixer(int rate = kOutputRate);
// Stops the output and frees every stream; their handles name nothing any
// more. The show itself never closes its audio.
void CloseAudioOutput();

// Reads the whole file (Ogg Vorbis or MP3) into memory and opens a stream
// over it, stopped at its start, volume 1. 0 when there is no output yet or
// the file is missing, unreadable or does not decode.
StreamHandle CreateStreamFromFile(const char* path);
// The same over a copy of bytes already in memory.
StreamHandle CreateStreamFromMemory(std::span<const uint8_t> bytes);
// The same over a copy of sound decoded before (a line joined from clips):
// interleaved float samples of `channels` (1 or 2) at `rate`. The caller
// decodes and joins them; the mixer only plays them.
StreamHandle CreateStreamFromSamples(std::span<const float> samples, int channels, int rate);
// Gives a stream made from samples a copy of others in their place, unless
// it is playing: false then, and it plays on as it was. Its next play starts
// at their beginning. False too for a stream made from a file.
bool ReplaceStreamSamples(StreamHandle stream, std::span<const float> samples, int channels,
                          int rate);

// Starts the output; streams asked to play before are heard from now on.
bool StartAudioOutput();

// Plays the stream. Without `restart` a stream that is playing goes on where
// it is; a stream that is stopped, or has played to its end, starts from its
// beginning. With `restart` it always starts from its beginning.
bool PlayStream(StreamHandle stream, bool restart);
// 0 (silent) to 1 (full); takes effect within one mix block, with a ramp of
// a few milliseconds. The stream keeps playing and its position advancing.
bool SetStreamVolume(StreamHandle stream, float volume);

// The show never stops, seeks or pauses; a rehearsal does all three.
// Stops the stream within one mix block; its position stays where it was
// heard last, and its next play starts from its beginning.
bool StopStream(StreamHandle stream);
// Moves the stream to `bytes` of its own format (whole frames; clamped to
// 0 and its length), and its position reads that place at once. A stream
// that plays goes on from there within one mix block; a stopped or ended
// one stays stopped, and a play without restart starts it from there.
bool SeekStream(StreamHandle stream, int64_t bytes);
// Holds every stream where it is (true) or lets them go on (false): a
// paused output is silent and no position moves. Within one mix block;
// a resumed sound glides in from silence.
bool PauseAudioOutput(bool paused);
bool AudioOutputPaused();

// A place where a playing stream leaves its sound and goes on at another,
// in bytes of its own format: when its play reaches `fromBytes`, it goes on
// at `toBytes`. Only the show fitted to a break jumps.
struct StreamJump {
    int64_t fromBytes;
    int64_t toBytes;
};
// A jump crossfades, at equal power, over this time: the old place fades
// out over the stretch before `fromBytes` while the new one fades in over
// the stretch before `toBytes`, so that what begins there (a downbeat) is
// heard whole.
constexpr double kJumpCrossfadeSeconds = 0.03;

// Gives the stream its jumps, taken in order as its play reaches each one's
// place; the first `taken` count as taken already. Replaces the list it had
// (a playing stream takes the new one up within one mix block). A jump
// whose place a play starts beyond, or a seek passes, waits until the play
// reaches that place. The jumps' new places are decoded ahead on the
// caller's thread, in the calls of this layer, which the show makes every
// frame; should none come before a jump, the jump is heard late. False when
// the stream's bytes do not decode a second time.
bool SetStreamJumps(StreamHandle stream, std::span<const StreamJump> jumps, size_t taken = 0);
// The same for jumps that change while the stream plays: the first `kept`
// are those of the list it has (or had, before the lists given since), and
// it keeps its own count of them, which may be one more than the caller
// has heard; the rest take the place of the jumps it had after them. The
// jumps it may be about to take must be among the kept.
bool ReplaceStreamJumpsToCome(StreamHandle stream, std::span<const StreamJump> jumps, size_t kept);
// How many jumps of its list the stream has taken, as heard.
size_t StreamJumpsTaken(StreamHandle stream);

// The position of what is heard now, in bytes of the stream's own decoded
// format (16-bit samples times its channels), from the start of its current
// play. Advances smoothly between mix blocks, never backwards within a
// play but at a jump, where it reads the new place from the moment that is
// heard, and stays at the end once the stream has played through.
int64_t StreamBytePosition(StreamHandle stream);
// True once the stream has been mixed to its end (it is heard there within
// the output's latency), until it plays again or is sought.
bool StreamEnded(StreamHandle stream);
// Bytes of the stream's own format in seconds.
double StreamBytesToSeconds(StreamHandle stream, int64_t bytes);
// Seconds in bytes of the stream's own format, down to a whole frame.
int64_t StreamSecondsToBytes(StreamHandle stream, double seconds);
// The stream's whole length in bytes of its own format; -1 when the file
// does not tell it.
int64_t StreamLengthBytes(StreamHandle stream);

// Offline mixer only: mixes the next `frames` stereo frames into `out`
// (interleaved 16-bit). Silence, with time standing still, until
// StartAudioOutput.
void MixOffline(int16_t* out, int frames);

// What the output is: its rate, its mix block and the delay between a
// frame being mixed and being heard that positions account for (frames).
struct AudioOutputInfo {
    bool open = false;
    bool offline = false;
    bool silentStandIn = false;
    // Empty, or why no sound device could be opened (the silent stand-in
    // then plays in its place).
    const char* deviceError = "";
    const char* driver = "";
    int rate = 0;
    int blockFrames = 0;
    int latencyFrames = 0;
    // Frames mixed since StartAudioOutput: the offline mixer's own clock.
    int64_t framesMixed = 0;
};
AudioOutputInfo QueryAudioOutput();

}  // namespace platform
