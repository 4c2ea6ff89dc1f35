// The mixer's state, which the files of the mixer share.
//
// The mixer is made of the mixer thread and the device's callback
// (mixer_thread), the clock and what is heard (mixer_clock), the jumps and
// crossfades (mixer_jumps), the main thread's side of the streams
// (mixer_streams) and the opening of the output (mixer_output).
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/resampled_sound.h"
#include "platform/audio/sequence_lock.h"
#include "platform/audio/sound_decoder.h"

namespace platform::mixing {

// Streams one output holds at most: a fixed array, which the mixer reads as streams are added.
constexpr int kMaxStreams = 256;
constexpr int kOfflineBlockFrames = 1024;
// One source frame in the 32.32 fixed point of a sound's position.
constexpr uint64_t kFixedOne = uint64_t{1} << 32;

// Who owns a stream's decoder: the mixer while Playing or StopRequested,
// the main thread in every other state.
enum PlayState : uint8_t {
    kStopped,        // at rest where a play goes on from: its start, or a seek's place
    kPlaying,        // the mixer plays it (holds it, while the output is paused)
    kStopRequested,  // the main thread wants it back: to restart, seek or stop it
    kReleased,       // the mixer has let go of it; a play starts from its beginning
    kEnded,          // the mixer has played it to its end
};

// Which source frame sounds at which output frame during one play, from its
// start or its last jump on. The mixer writes it when a play starts, jumps
// and stops.
struct PlaySegment {
    SequenceLock lock;
    std::atomic<uint32_t> play{0};
    std::atomic<int64_t> deviceStart{0};
    std::atomic<int64_t> deviceEnd{std::numeric_limits<int64_t>::max()};
    std::atomic<uint64_t> sourceStart{0};  // 32.32 fixed point
    std::atomic<uint64_t> sourceEnd{0};
    // The jump list in force and how many of its jumps were taken when the
    // segment began. A segment that a jump began still has the place before
    // it to give until its first frame is heard.
    std::atomic<uint64_t> jumpList{0};
    std::atomic<uint64_t> jumpsTaken{0};
    std::atomic<bool> byJump{false};
    std::atomic<int64_t> beforeDeviceStart{0};
    std::atomic<uint64_t> beforeSourceStart{0};
};

// A stream's jumps in source frames, in order; numbered so that a list
// never passes for another one.
struct JumpList {
    struct Place {
        int64_t from;
        int64_t to;
    };
    uint64_t id = 0;
    std::vector<Place> places;
    // Taken already when the list was given. A list that continues the one
    // before shares its first `first` jumps with it, and the stream keeps its
    // own count of them: it may have taken one the caller had not heard yet.
    size_t first = 0;
    bool continues = false;
};

// Who owns a stream's spare sound, the second decoder that a jump fades in:
// the main thread while Free, which makes it ready at the next jump's place;
// the mixer while InUse, from when it takes a Ready one for its crossfade.
enum SpareState : uint8_t { kSpareFree, kSpareReady, kSpareInUse };

// Sound decoded before it was given to a stream, as its decoders read it.
struct DecodedSamples {
    std::vector<float> samples;  // interleaved
    int channels = 1;
    int rate = 0;
};

struct Stream {
    // What its decoders read: a file's bytes, or sound decoded before.
    std::vector<uint8_t> bytes;
    DecodedSamples decoded;
    bool fromSamples = false;
    std::unique_ptr<SoundDecoder> decoder;
    ResampledSound sound;
    int fileChannels = 1;
    double bytesPerSecond = 1.0;
    int64_t totalFrames = -1;  // as the file tells it; -1 when it does not

    std::atomic<uint8_t> state{kStopped};
    std::atomic<uint32_t> play{0};
    std::atomic<float> volume{1.0f};
    PlaySegment segment;

    // Jumps: the list in force, given by the main thread and read by the
    // mixer, and the spare sound over the same bytes.
    std::atomic<const JumpList*> jumpList{nullptr};
    std::unique_ptr<SoundDecoder> spareDecoder;
    ResampledSound spare;
    std::atomic<uint8_t> spareState{kSpareFree};
    // The new place the spare is ready for, in source frames: any jump to
    // there, in whichever list, fades it in.
    std::atomic<int64_t> spareTo{-1};
    // The mixer's progress through the list, for the main thread.
    std::atomic<uint64_t> mixerList{0};
    std::atomic<size_t> mixerNextJump{0};

    // The mixer's own.
    bool segmentOpen = false;
    bool heldByPause = false;
    float gain = 1.0f;
    float gainTarget = 1.0f;
    float gainStep = 0.0f;
    int rampLeft = 0;
    // The list in force as the mixer took it up, known by its number: an
    // older list may be freed and its memory given to a newer one.
    const JumpList* activeList = nullptr;
    uint64_t activeListId = 0;
    size_t nextJump = 0;
    bool jumpDue = false;  // the play has reached the next jump's crossfade
    int fadeDone = -1;     // frames of the crossfade under way; -1: none

    // The main thread's own. A play is a stretch of continuous position:
    // each start, restart or seek begins a new one.
    uint32_t currentPlay = 0;
    int64_t playStart = 0;  // the source frame the current play starts at
    // What happens once the mixer lets go: play from pendingFrom, or stand
    // there stopped (pendingFrom 0: stopped, to play from the beginning).
    bool pending = false;
    bool pendingPlay = false;
    int64_t pendingFrom = 0;
    // Samples that take the place of the stream's own once the mixer lets go.
    std::unique_ptr<DecodedSamples> pendingSamples;
    uint32_t reportedPlay = 0;
    uint64_t reportedList = 0;
    uint64_t reportedJumps = 0;
    int64_t reportedBytes = 0;
    // Every list given, the one in force last; the others are freed once
    // the mixer has let go of them.
    std::vector<std::unique_ptr<JumpList>> jumpLists;
};

enum class OutputKind { Device, SilentStandIn, Offline };

struct Mixer {
    OutputKind kind = OutputKind::Offline;
    SDL_AudioDeviceID device = 0;
    std::string driver;
    // Why the sound device did not open, when the silent stand-in took over.
    std::string deviceError;
    int rate = kOutputRate;
    int blockFrames = kOfflineBlockFrames;
    int latencyFrames = 0;
    int rampFrames = 1;
    // A jump's crossfade: its length, and the new place's gain over it
    // (the old place's runs the other way).
    int fadeFrames = 1;
    std::vector<float> fadeIn;
    uint64_t lastJumpList = 0;
    uint32_t generation = 0;
    bool started = false;
    // Set by the main thread: the mixer holds every stream where it is.
    std::atomic<bool> paused{false};

    std::array<std::atomic<Stream*>, kMaxStreams> streams{};
    std::atomic<int> streamCount{0};
    std::vector<std::unique_ptr<Stream>> owned;

    // The mixer thread's own.
    std::vector<float> mixBuffer;
    std::vector<float> streamBuffer;
    std::vector<float> spareBuffer;
    int64_t handedFrames = 0;
    int64_t standInStart = -1;
    // Delay-locked loop over the callback times (nanoseconds): the smoothed
    // time of this callback, the predicted time of the next, and the
    // smoothed period between them.
    bool loopRunning = false;
    double loopThis = 0.0;
    double loopNext = 0.0;
    double loopPeriod = 0.0;

    // The clock as the main thread sees it: output frame `publishedFrame`
    // is heard at time `publishedTime`, and frames follow at `publishedPace`
    // per nanosecond, up to the last frame handed over.
    SequenceLock clockLock;
    std::atomic<bool> publishedValid{false};
    std::atomic<int64_t> publishedTime{0};
    std::atomic<double> publishedFrame{0.0};
    std::atomic<double> publishedPace{0.0};
    std::atomic<int64_t> publishedHanded{0};
    double lastHeard = 0.0;
};

// The one mixer, while an output is open.
extern std::unique_ptr<Mixer> theMixer;

// A number for the next mixer, 1 to 65535, which the handles of its streams
// carry.
uint32_t NextGeneration();
StreamHandle MakeHandle(uint32_t generation, int index);
// The stream a handle names, or null.
Stream* Lookup(StreamHandle handle);

// A new decoder over what the stream holds; null when it does not decode.
std::unique_ptr<SoundDecoder> OpenDecoder(const Stream& stream);

}  // namespace platform::mixing
