#include "platform/audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/resampled_sound.h"
#include "platform/audio/sound_decoder.h"
#include "platform/audio/sound_system_messages.h"
#include "platform/system/file_bytes.h"

namespace platform {
namespace {

constexpr int kMaxStreams = 256;
// Frames per device buffer we ask for: 23 ms at 44.1 kHz, enough to ride
// out a busy moment of the machine; positions account for it.
constexpr int kDeviceBlockFrames = 1024;
constexpr int kOfflineBlockFrames = 1024;
// Volume changes glide over this time, so that muting does not click.
constexpr double kRampSeconds = 0.005;
constexpr uint64_t kFixedOne = uint64_t{1} << 32;
// Bandwidth of the loop that smooths the device's callback times: the
// clock follows the device's own pace within a second or two and passes on
// little of the callbacks' jitter.
constexpr double kClockLoopHertz = 1.0;
// A callback this many blocks away from where the loop expects it (the
// device stalled, or woke up in a burst) starts the loop afresh.
constexpr double kClockRestartBlocks = 4.0;
// The silent stand-in mixes at most this many blocks per call when it has
// fallen behind real time.
constexpr int kCatchUpBlocks = 8;

int64_t NowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A sequence lock: the mixer thread publishes a few values without ever
// waiting; the main thread retries its read when a publication overlapped it.
class SequenceLock {
public:
    void BeginWrite() {
        sequence_.store(sequence_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
    }
    void EndWrite() {
        sequence_.store(sequence_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    // Runs `read` (relaxed loads of the published values) until no
    // publication overlapped it, and returns what it read.
    template <typename Read>
    auto Snapshot(Read read) const {
        for (;;) {
            const uint32_t sequence = BeginRead();
            auto values = read();
            if (EndRead(sequence)) return values;
        }
    }

private:
    uint32_t BeginRead() const {
        for (int tries = 0;; ++tries) {
            uint32_t sequence = sequence_.load(std::memory_order_acquire);
            if ((sequence & 1) == 0) return sequence;
            if (tries > 64) std::this_thread::yield();
        }
    }
    bool EndRead(uint32_t sequence) const {
        std::atomic_thread_fence(std::memory_order_acquire);
        return sequence_.load(std::memory_order_relaxed) == sequence;
    }

    std::atomic<uint32_t> sequence_{0};
};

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
    size_t first = 0;  // taken already when the list was given
};

// Who owns a stream's spare sound, the second decoder that a jump fades in:
// the main thread while Free, which makes it ready at the next jump's place;
// the mixer while InUse, from when it takes a Ready one for its crossfade.
enum SpareState : uint8_t { kSpareFree, kSpareReady, kSpareInUse };

struct Stream {
    std::vector<uint8_t> bytes;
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
    std::atomic<uint64_t> spareList{0};  // which jump the spare is ready for
    std::atomic<size_t> spareJump{0};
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

std::unique_ptr<Mixer> theMixer;
uint32_t lastGeneration = 0;
bool driverHintSet = false;

StreamHandle MakeHandle(uint32_t generation, int index) {
    return (generation << 16) | static_cast<uint32_t>(index + 1);
}

Stream* Lookup(StreamHandle handle) {
    Mixer* mixer = theMixer.get();
    if (!mixer || handle == 0) return nullptr;
    if ((handle >> 16) != mixer->generation) return nullptr;
    const int index = static_cast<int>(handle & 0xFFFF) - 1;
    if (index < 0 || index >= mixer->streamCount.load(std::memory_order_relaxed)) return nullptr;
    return mixer->owned[index].get();
}

// ---- The mixer thread ------------------------------------------------------

void OpenSegment(Stream& stream, int64_t deviceFrame) {
    PlaySegment& segment = stream.segment;
    segment.lock.BeginWrite();
    segment.play.store(stream.play.load(std::memory_order_relaxed), std::memory_order_relaxed);
    segment.deviceStart.store(deviceFrame, std::memory_order_relaxed);
    segment.deviceEnd.store(std::numeric_limits<int64_t>::max(), std::memory_order_relaxed);
    segment.sourceStart.store(stream.sound.position(), std::memory_order_relaxed);
    segment.sourceEnd.store(stream.sound.position(), std::memory_order_relaxed);
    segment.jumpList.store(stream.activeListId, std::memory_order_relaxed);
    segment.jumpsTaken.store(stream.nextJump, std::memory_order_relaxed);
    segment.byJump.store(false, std::memory_order_relaxed);
    segment.lock.EndWrite();
    stream.segmentOpen = true;
}

// After a jump: the new place sounds from `deviceFrame` on; until that frame
// is heard, the place before it, which ran on from where the segment began.
void OpenJumpSegment(Stream& stream, int64_t deviceFrame) {
    PlaySegment& segment = stream.segment;
    segment.lock.BeginWrite();
    segment.beforeDeviceStart.store(segment.deviceStart.load(std::memory_order_relaxed),
                                    std::memory_order_relaxed);
    segment.beforeSourceStart.store(segment.sourceStart.load(std::memory_order_relaxed),
                                    std::memory_order_relaxed);
    segment.byJump.store(true, std::memory_order_relaxed);
    segment.deviceStart.store(deviceFrame, std::memory_order_relaxed);
    segment.sourceStart.store(stream.sound.position(), std::memory_order_relaxed);
    segment.sourceEnd.store(stream.sound.position(), std::memory_order_relaxed);
    segment.jumpList.store(stream.activeListId, std::memory_order_relaxed);
    segment.jumpsTaken.store(stream.nextJump, std::memory_order_relaxed);
    segment.lock.EndWrite();
}

void CloseSegment(Stream& stream, int64_t deviceFrame, uint64_t sourcePosition) {
    PlaySegment& segment = stream.segment;
    segment.lock.BeginWrite();
    segment.deviceEnd.store(deviceFrame, std::memory_order_relaxed);
    segment.sourceEnd.store(sourcePosition, std::memory_order_relaxed);
    segment.lock.EndWrite();
    stream.segmentOpen = false;
}

// A crossfade under way is dropped, its spare handed back unfinished.
void DropCrossfade(Stream& stream) {
    if (stream.fadeDone >= 0) stream.spareState.store(kSpareFree, std::memory_order_release);
    stream.fadeDone = -1;
    stream.jumpDue = false;
}

// Hands the stream back to the main thread after a restart request.
void ReleaseStream(Stream& stream, int64_t deviceFrame) {
    if (stream.segmentOpen) CloseSegment(stream, deviceFrame, stream.sound.position());
    DropCrossfade(stream);
    stream.heldByPause = false;  // what follows is a new play
    stream.state.store(kReleased, std::memory_order_release);
}

// Takes up a list the main thread has given since the last block; a
// crossfade under way ends in its jump of the old list first.
void FollowJumpList(Stream& stream) {
    if (stream.fadeDone >= 0) return;
    const JumpList* list = stream.jumpList.load(std::memory_order_acquire);
    const uint64_t id = list ? list->id : 0;
    if (id == stream.activeListId) return;
    stream.activeList = list;
    stream.activeListId = id;
    stream.nextJump = list ? list->first : 0;
    stream.jumpDue = false;
    stream.mixerNextJump.store(stream.nextJump, std::memory_order_relaxed);
    stream.mixerList.store(stream.activeListId, std::memory_order_release);
    if (stream.segmentOpen) {
        PlaySegment& segment = stream.segment;
        segment.lock.BeginWrite();
        segment.jumpList.store(stream.activeListId, std::memory_order_relaxed);
        segment.jumpsTaken.store(stream.nextJump, std::memory_order_relaxed);
        segment.byJump.store(false, std::memory_order_relaxed);
        segment.lock.EndWrite();
    }
}

const JumpList::Place* NextJump(const Stream& stream) {
    const JumpList* list = stream.activeList;
    if (!list || stream.nextJump >= list->places.size()) return nullptr;
    return &list->places[stream.nextJump];
}

// Where the crossfade into `jump` begins in the source, 32.32: the fade's
// length before its place.
uint64_t FadeStart(const Mixer& mixer, const Stream& stream, const JumpList::Place& jump) {
    const uint64_t span = static_cast<uint64_t>(mixer.fadeFrames) * stream.sound.step();
    const uint64_t from = static_cast<uint64_t>(jump.from) << 32;
    return from > span ? from - span : 0;
}

// The spare for the next jump, if the main thread has it ready.
bool TakeSpare(Stream& stream) {
    if (stream.spareState.load(std::memory_order_acquire) != kSpareReady) return false;
    if (stream.spareList.load(std::memory_order_relaxed) != stream.activeListId ||
        stream.spareJump.load(std::memory_order_relaxed) != stream.nextJump) {
        return false;
    }
    uint8_t expected = kSpareReady;
    return stream.spareState.compare_exchange_strong(expected, kSpareInUse,
                                                     std::memory_order_acq_rel);
}

// How many of the next `frames` play on before a crossfade begins; 0 when
// one begins now. A play reaching the next jump's crossfade makes the jump
// due; it begins once the spare is ready (late, if the main thread was).
int FramesBeforeCrossfade(const Mixer& mixer, Stream& stream, int frames) {
    const JumpList::Place* jump = NextJump(stream);
    if (!jump) return frames;
    if (stream.jumpDue) {
        if (!TakeSpare(stream)) return frames;
        stream.jumpDue = false;
        stream.fadeDone = 0;
        return 0;
    }
    // A play that began past the place waits until it comes round again.
    const uint64_t position = stream.sound.position();
    const uint64_t fadeStart = FadeStart(mixer, stream, *jump);
    if (position >= fadeStart) return frames;
    const uint64_t step = stream.sound.step();
    const uint64_t reach = (fadeStart - position + step - 1) / step;
    if (reach > static_cast<uint64_t>(frames)) return frames;
    stream.jumpDue = true;
    return static_cast<int>(reach);
}

// Adds `frames` of `source` (the stream's channels) to the mix at the
// stream's gain, gliding to a new volume.
void AddToMix(Stream& stream, const float* source, float* mix, int frames) {
    const bool mono = stream.sound.channels() == 1;
    for (int i = 0; i < frames; ++i) {
        if (stream.rampLeft > 0) {
            stream.gain =
                --stream.rampLeft == 0 ? stream.gainTarget : stream.gain + stream.gainStep;
        }
        const float left = mono ? source[i] : source[2 * i];
        const float right = mono ? source[i] : source[2 * i + 1];
        mix[2 * i] += left * stream.gain;
        mix[2 * i + 1] += right * stream.gain;
    }
}

// The old place and the new one together, the old fading out as the new
// fades in.
void MixCrossfade(Mixer& mixer, Stream& stream, float* mix, int frames) {
    const int channels = stream.sound.channels();
    const size_t samples = static_cast<size_t>(frames) * channels;
    float* old = mixer.streamBuffer.data();
    float* fresh = mixer.spareBuffer.data();
    // Either side may run out at the end of the sound: silence then.
    const int madeOld = stream.sound.Pull(old, frames);
    std::fill(old + static_cast<size_t>(madeOld) * channels, old + samples, 0.0f);
    const int madeNew = stream.spare.Pull(fresh, frames);
    std::fill(fresh + static_cast<size_t>(madeNew) * channels, fresh + samples, 0.0f);
    for (int i = 0; i < frames; ++i) {
        const int at = stream.fadeDone + i;
        const float in = mixer.fadeIn[at];
        const float out = mixer.fadeIn[mixer.fadeFrames - 1 - at];
        for (int c = 0; c < channels; ++c) {
            old[i * channels + c] = old[i * channels + c] * out + fresh[i * channels + c] * in;
        }
    }
    stream.fadeDone += frames;
    AddToMix(stream, old, mix, frames);
}

// The crossfade is over: the spare plays on as the stream's sound, from the
// jump's new place, and the old sound becomes the spare.
void FinishJump(Mixer& mixer, Stream& stream, int64_t deviceFrame) {
    std::swap(stream.sound, stream.spare);
    std::swap(stream.decoder, stream.spareDecoder);
    stream.fadeDone = -1;
    ++stream.nextJump;
    OpenJumpSegment(stream, deviceFrame);
    stream.mixerNextJump.store(stream.nextJump, std::memory_order_release);
    stream.spareState.store(kSpareFree, std::memory_order_release);
    // A jump whose crossfade the new place already stands in is due now.
    const JumpList::Place* next = NextJump(stream);
    if (next && stream.sound.position() >= FadeStart(mixer, stream, *next)) stream.jumpDue = true;
}

// Played to its end: it stops, and the main thread may take it back.
void EndStream(Stream& stream, int64_t deviceFrame) {
    CloseSegment(stream, deviceFrame, static_cast<uint64_t>(stream.sound.endFrame()) << 32);
    DropCrossfade(stream);
    uint8_t expected = kPlaying;
    if (!stream.state.compare_exchange_strong(expected, kEnded, std::memory_order_acq_rel))
        stream.state.store(kReleased, std::memory_order_release);
}

void MixStream(Mixer& mixer, Stream& stream, float* mix, int frames, int64_t deviceFrame) {
    const uint8_t state = stream.state.load(std::memory_order_acquire);
    if (state == kStopRequested) {
        ReleaseStream(stream, deviceFrame);
        return;
    }
    if (state != kPlaying) return;

    FollowJumpList(stream);
    const float volume = stream.volume.load(std::memory_order_relaxed);
    if (!stream.segmentOpen) {
        OpenSegment(stream, deviceFrame);
        // Resuming mid-sound glides in from silence rather than clicking.
        stream.gain = stream.heldByPause ? 0.0f : volume;
        stream.gainTarget = stream.gain;
        stream.rampLeft = 0;
        stream.heldByPause = false;
    }
    if (volume != stream.gainTarget) {
        stream.gainTarget = volume;
        stream.rampLeft = mixer.rampFrames;
        stream.gainStep = (volume - stream.gain) / static_cast<float>(mixer.rampFrames);
    }

    for (int done = 0; done < frames;) {
        if (stream.fadeDone < 0) {
            const int plain = FramesBeforeCrossfade(mixer, stream, frames - done);
            if (plain == 0) continue;  // the crossfade begins
            const int made = stream.sound.Pull(mixer.streamBuffer.data(), plain);
            AddToMix(stream, mixer.streamBuffer.data(), mix + 2 * done, made);
            if (made < plain || stream.sound.ended()) {
                EndStream(stream, deviceFrame + done + made);
                return;
            }
            done += plain;
        } else {
            const int chunk = std::min(frames - done, mixer.fadeFrames - stream.fadeDone);
            MixCrossfade(mixer, stream, mix + 2 * done, chunk);
            done += chunk;
            if (stream.fadeDone == mixer.fadeFrames) FinishJump(mixer, stream, deviceFrame + done);
        }
    }
}

// While the output is paused: a playing stream stays where it is, its
// position holding from this frame on; requests to let go are still served.
void HoldStream(Stream& stream, int64_t deviceFrame) {
    const uint8_t state = stream.state.load(std::memory_order_acquire);
    if (state == kStopRequested) {
        ReleaseStream(stream, deviceFrame);
    } else if (state == kPlaying && stream.segmentOpen) {
        CloseSegment(stream, deviceFrame, stream.sound.position());
        stream.heldByPause = true;
    }
}

// Mixes the next `frames` (at most one block) into mixer.mixBuffer.
void MixBlock(Mixer& mixer, int frames) {
    float* mix = mixer.mixBuffer.data();
    std::fill(mix, mix + 2 * frames, 0.0f);
    const bool paused = mixer.paused.load(std::memory_order_acquire);
    const int count = mixer.streamCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        Stream* stream = mixer.streams[i].load(std::memory_order_acquire);
        if (!stream) continue;
        if (paused) {
            HoldStream(*stream, mixer.handedFrames);
        } else {
            MixStream(mixer, *stream, mix, frames, mixer.handedFrames);
        }
    }
    mixer.handedFrames += frames;
}

void ToSigned16(const float* mix, int16_t* out, int frames) {
    for (int i = 0; i < 2 * frames; ++i) {
        // Clipped to full scale; fmax also turns a NaN into a value.
        const float sample = std::fmin(std::fmax(mix[i], -1.0f), 1.0f);
        out[i] = static_cast<int16_t>(std::lrint(sample * 32767.0f));
    }
}

void PublishClock(Mixer& mixer, int64_t time, double frame, double pace) {
    mixer.clockLock.BeginWrite();
    mixer.publishedTime.store(time, std::memory_order_relaxed);
    mixer.publishedFrame.store(frame, std::memory_order_relaxed);
    mixer.publishedPace.store(pace, std::memory_order_relaxed);
    mixer.publishedHanded.store(mixer.handedFrames, std::memory_order_relaxed);
    mixer.publishedValid.store(true, std::memory_order_relaxed);
    mixer.clockLock.EndWrite();
}

// After a device callback at `now` that handed over `frames`: the frames
// handed so far minus the output latency are being heard now. The loop
// moves that moment to where the callback's steady rhythm puts it, so that
// the wake-up jitter of the callback does not reach the show's clock.
void UpdateDeviceClock(Mixer& mixer, int64_t now, int frames) {
    const double nominal = 1e9 * frames / mixer.rate;
    const double error = double(now) - mixer.loopNext;
    if (!mixer.loopRunning || std::abs(error) > kClockRestartBlocks * nominal) {
        mixer.loopRunning = true;
        mixer.loopThis = double(now);
        mixer.loopPeriod = nominal;
        mixer.loopNext = mixer.loopThis + mixer.loopPeriod;
    } else {
        const double omega = 2.0 * std::numbers::pi * kClockLoopHertz * nominal * 1e-9;
        mixer.loopThis = mixer.loopNext;
        mixer.loopNext += std::sqrt(2.0) * omega * error + mixer.loopPeriod;
        mixer.loopPeriod += omega * omega * error;
    }
    PublishClock(mixer, static_cast<int64_t>(mixer.loopThis),
                 double(mixer.handedFrames - mixer.latencyFrames),
                 frames / (mixer.loopNext - mixer.loopThis));
}

// SDL's audio thread. Never allocates, never waits for the main thread.
void DeviceCallback(void* user, Uint8* bytes, int length) {
    Mixer& mixer = *static_cast<Mixer*>(user);
    const int64_t now = NowNanoseconds();
    const int frames = length / static_cast<int>(2 * sizeof(int16_t));

    if (mixer.kind == OutputKind::SilentStandIn) {
        // SDL's silent driver calls at a coarse, drifting pace; mixing
        // follows the monotonic clock instead, a little ahead of it.
        std::memset(bytes, 0, static_cast<size_t>(length));
        if (mixer.standInStart < 0) mixer.standInStart = now;
        const auto elapsed =
            static_cast<int64_t>(double(now - mixer.standInStart) * 1e-9 * mixer.rate);
        int64_t due = elapsed + mixer.latencyFrames - mixer.handedFrames;
        due = std::clamp<int64_t>(due, 0, int64_t{kCatchUpBlocks} * mixer.blockFrames);
        while (due > 0) {
            const int chunk = static_cast<int>(std::min<int64_t>(due, mixer.blockFrames));
            MixBlock(mixer, chunk);
            due -= chunk;
        }
        // What is heard is simply the time since the start.
        PublishClock(mixer, mixer.standInStart, 0.0, mixer.rate * 1e-9);
    } else {
        auto* out = reinterpret_cast<int16_t*>(bytes);
        for (int done = 0; done < frames;) {
            const int chunk = std::min(frames - done, mixer.blockFrames);
            MixBlock(mixer, chunk);
            ToSigned16(mixer.mixBuffer.data(), out + 2 * done, chunk);
            done += chunk;
        }
        UpdateDeviceClock(mixer, now, frames);
    }
}

// ---- The main thread -------------------------------------------------------

// The output frame being heard now, never less than the last answer.
double HeardFrame(Mixer& mixer) {
    if (mixer.kind == OutputKind::Offline) return double(mixer.handedFrames);
    struct Published {
        bool valid;
        int64_t time;
        double frame;
        double pace;
        int64_t handed;
    };
    const Published clock = mixer.clockLock.Snapshot([&] {
        return Published{mixer.publishedValid.load(std::memory_order_relaxed),
                         mixer.publishedTime.load(std::memory_order_relaxed),
                         mixer.publishedFrame.load(std::memory_order_relaxed),
                         mixer.publishedPace.load(std::memory_order_relaxed),
                         mixer.publishedHanded.load(std::memory_order_relaxed)};
    });
    if (!clock.valid) return mixer.lastHeard;
    double heard = clock.frame + double(NowNanoseconds() - clock.time) * clock.pace;
    // Nothing can be heard that has not been handed to the output yet.
    heard = std::min(heard, double(clock.handed));
    mixer.lastHeard = std::max(mixer.lastHeard, heard);
    return mixer.lastHeard;
}

// Puts a stream the main thread owns at source frame `frame`. A decoder
// that cannot get there is opened afresh; one that cannot even then is
// left at its start. False when the stream has no decoder any more.
bool PositionStream(Mixer& mixer, Stream& stream, int64_t frame) {
    if (!stream.decoder) return false;
    if (stream.sound.StartAt(frame)) return true;
    stream.decoder = SoundDecoder::Open(stream.bytes);
    if (!stream.decoder) return false;
    stream.sound.Init(stream.decoder.get(), mixer.rate);
    if (frame != 0) stream.sound.StartAt(frame);
    return true;
}

// A new play of a stream the main thread owns, from where its sound stands.
void BeginPlay(Stream& stream) {
    stream.playStart = static_cast<int64_t>(stream.sound.position() >> 32);
    stream.play.store(++stream.currentPlay, std::memory_order_relaxed);
    stream.state.store(kPlaying, std::memory_order_release);
}

// Plays a stream the main thread owns from source frame `frame`.
void PlayFrom(Mixer& mixer, Stream& stream, int64_t frame) {
    if (PositionStream(mixer, stream, frame)) BeginPlay(stream);
}

// Asks the mixer to let go of a playing stream; `play` and `from` say what
// follows. The position reads `from` at once when the stream is to play on.
// False when the stream stopped playing meanwhile (look at its state again).
bool RequestRelease(Mixer& mixer, Stream& stream, bool play, int64_t from) {
    if (mixer.kind == OutputKind::Offline) {
        // The caller is the mixer here: no need to wait for it.
        ReleaseStream(stream, mixer.handedFrames);
    } else {
        uint8_t expected = kPlaying;
        if (!stream.state.compare_exchange_strong(expected, kStopRequested,
                                                  std::memory_order_acq_rel))
            return false;
    }
    stream.pending = true;
    stream.pendingPlay = play;
    stream.pendingFrom = from;
    if (play) {
        stream.playStart = from;
        ++stream.currentPlay;
    }
    return true;
}

// Does what waited for the mixer to let go of a stream.
void FinishPending(Mixer& mixer, Stream& stream) {
    stream.pending = false;
    if (stream.pendingPlay) {
        PlayFrom(mixer, stream, stream.pendingFrom);
    } else if (stream.pendingFrom != 0 && PositionStream(mixer, stream, stream.pendingFrom)) {
        stream.state.store(kStopped, std::memory_order_release);
    }
}

// Whether the mixer may be reading the stream now or at any moment.
bool MixerHolds(const Stream& stream) {
    const uint8_t state = stream.state.load(std::memory_order_acquire);
    return state == kPlaying || state == kStopRequested;
}

// Frees the jump lists the mixer has let go of: all but the one in force,
// once the mixer has taken that one up or does not hold the stream.
void FreeOldJumpLists(Stream& stream) {
    if (stream.jumpLists.size() < 2) return;
    const JumpList* current = stream.jumpLists.back().get();
    if (MixerHolds(stream) && stream.mixerList.load(std::memory_order_acquire) != current->id)
        return;
    stream.jumpLists.erase(stream.jumpLists.begin(), stream.jumpLists.end() - 1);
}

// The jump of `list` the mixer takes next: its own count once it has taken
// the list up. A count read as the list changes may be stale; the mixer
// then refuses the spare until it is made ready again.
size_t NextJumpOf(const Stream& stream, const JumpList& list) {
    if (stream.mixerList.load(std::memory_order_acquire) != list.id) return list.first;
    return stream.mixerNextJump.load(std::memory_order_acquire);
}

// Makes the spare ready at the new place of the jump the mixer takes next:
// a crossfade's length before it, so that the place itself is heard whole.
void PrepareSpare(Mixer& mixer, Stream& stream) {
    if (stream.jumpLists.empty() || !stream.spareDecoder) return;
    const JumpList& list = *stream.jumpLists.back();
    const size_t next = NextJumpOf(stream, list);
    if (next >= list.places.size()) return;
    const uint8_t state = stream.spareState.load(std::memory_order_acquire);
    if (state == kSpareInUse) return;
    if (state == kSpareReady) {
        if (stream.spareList.load(std::memory_order_relaxed) == list.id &&
            stream.spareJump.load(std::memory_order_relaxed) == next) {
            return;
        }
        uint8_t expected = kSpareReady;
        if (!stream.spareState.compare_exchange_strong(expected, kSpareFree,
                                                       std::memory_order_acq_rel))
            return;  // the mixer has just taken it
    }
    const double span = double(mixer.fadeFrames) * double(stream.spare.step()) / double(kFixedOne);
    const int64_t start = std::max<int64_t>(0, list.places[next].to - std::llround(span));
    if (!stream.spare.StartAt(start)) {
        // A decoder that cannot get there is opened afresh, as a seek does.
        stream.spareDecoder = SoundDecoder::Open(stream.bytes);
        if (!stream.spareDecoder) return;
        stream.spare.Init(stream.spareDecoder.get(), mixer.rate);
        if (!stream.spare.StartAt(start)) return;
    }
    stream.spareList.store(list.id, std::memory_order_relaxed);
    stream.spareJump.store(next, std::memory_order_relaxed);
    stream.spareState.store(kSpareReady, std::memory_order_release);
}

// Finishes what waited for the mixer to let go of its stream, and keeps
// its jumps' spare ready.
void ServicePending(Mixer& mixer) {
    const int count = mixer.streamCount.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
        Stream& stream = *mixer.owned[i];
        if (stream.pending) {
            const uint8_t state = stream.state.load(std::memory_order_acquire);
            if (state == kReleased || state == kEnded) FinishPending(mixer, stream);
        }
        if (!stream.jumpLists.empty()) {
            FreeOldJumpLists(stream);
            PrepareSpare(mixer, stream);
        }
    }
}

bool OpenDevice(Mixer& mixer, int rate) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kDeviceBlockFrames;
    wanted.callback = &DeviceCallback;
    wanted.userdata = &mixer;
    SDL_AudioSpec obtained{};
    // Where the device runs at another rate the mixer runs at that rate:
    // one resampling step fewer.
    mixer.device =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (mixer.device == 0 || obtained.freq <= 0 || obtained.samples == 0) {
        if (mixer.device) SDL_CloseAudioDevice(mixer.device);
        mixer.device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    mixer.driver = driver ? driver : "";
    mixer.rate = obtained.freq;
    mixer.blockFrames = obtained.samples;
    if (mixer.driver == "dummy") {
        // Two blocks ahead of real time, so that a late call does not
        // hold the clock back.
        mixer.kind = OutputKind::SilentStandIn;
        mixer.latencyFrames = 2 * mixer.blockFrames;
    } else if (mixer.driver == "disk") {
        // The file receives each block as soon as it is mixed.
        mixer.kind = OutputKind::Device;
        mixer.latencyFrames = mixer.blockFrames;
    } else {
        // A sound card plays one buffer while the next is being filled.
        mixer.kind = OutputKind::Device;
        mixer.latencyFrames = 2 * mixer.blockFrames;
    }
    return true;
}

void PrepareMixer(Mixer& mixer) {
    // 1 to 65535: handles of a closed output never name a stream of a later one.
    lastGeneration = lastGeneration % 0xFFFF + 1;
    mixer.generation = lastGeneration;
    mixer.rampFrames = std::max(1, static_cast<int>(mixer.rate * kRampSeconds));
    mixer.mixBuffer.assign(2 * static_cast<size_t>(mixer.blockFrames), 0.0f);
    mixer.streamBuffer.assign(2 * static_cast<size_t>(mixer.blockFrames), 0.0f);
    mixer.spareBuffer.assign(2 * static_cast<size_t>(mixer.blockFrames), 0.0f);
    mixer.fadeFrames =
        std::max(1, static_cast<int>(std::lround(mixer.rate * kJumpCrossfadeSeconds)));
    mixer.fadeIn.resize(static_cast<size_t>(mixer.fadeFrames));
    for (int i = 0; i < mixer.fadeFrames; ++i) {
        // Equal power: the two gains' squares add up to one throughout.
        mixer.fadeIn[i] =
            static_cast<float>(std::sin((i + 0.5) / mixer.fadeFrames * std::numbers::pi / 2));
    }
}

StreamHandle AddStream(std::vector<uint8_t>&& bytes) {
    Mixer* mixer = theMixer.get();
    if (!mixer) return 0;
    const int index = mixer->streamCount.load(std::memory_order_relaxed);
    if (index >= kMaxStreams) return 0;
    auto stream = std::make_unique<Stream>();
    stream->bytes = std::move(bytes);
    stream->decoder = SoundDecoder::Open(stream->bytes);
    if (!stream->decoder) return 0;
    stream->fileChannels = stream->decoder->fileChannels();
    stream->bytesPerSecond = double(stream->decoder->rate()) * stream->fileChannels * 2.0;
    stream->totalFrames = stream->decoder->TotalFrames();
    stream->sound.Init(stream->decoder.get(), mixer->rate);
    Stream* published = stream.get();
    mixer->owned.push_back(std::move(stream));
    mixer->streams[index].store(published, std::memory_order_release);
    mixer->streamCount.store(index + 1, std::memory_order_release);
    return MakeHandle(mixer->generation, index);
}

}  // namespace

bool OpenAudioOutput(int rate) {
    if (theMixer) return theMixer->kind != OutputKind::Offline;
    if (rate < 8000 || rate > 192000) return false;
    auto mixer = std::make_unique<Mixer>();
    SoundSystemMessages messages;
    const bool opened = OpenDevice(*mixer, rate);
    messages.Stop();
    if (!opened) {
        // No sound output here: SDL's silent driver stands in for it.
        const char* error = SDL_GetError();
        mixer->deviceError = error && *error ? error : "no sound device";
        if (!messages.last().empty()) mixer->deviceError += "; " + messages.last();
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        driverHintSet = true;
        if (!OpenDevice(*mixer, rate)) return false;
    }
    PrepareMixer(*mixer);
    theMixer = std::move(mixer);
    return true;
}

bool OpenOfflineMixer(int rate) {
    if (theMixer) return false;
    if (rate < 8000 || rate > 192000) return false;
    auto mixer = std::make_unique<Mixer>();
    mixer->kind = OutputKind::Offline;
    mixer->driver = "offline";
    mixer->rate = rate;
    mixer->blockFrames = kOfflineBlockFrames;
    PrepareMixer(*mixer);
    theMixer = std::move(mixer);
    return true;
}

void CloseAudioOutput() {
    if (!theMixer) return;
    if (theMixer->device) {
        // Returns once the callback has finished for good.
        SDL_CloseAudioDevice(theMixer->device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (driverHintSet) {
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        driverHintSet = false;
    }
    theMixer.reset();
}

StreamHandle CreateStreamFromFile(const char* path) {
    if (!theMixer || !path) return 0;
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, &bytes) || bytes.empty()) return 0;
    return AddStream(std::move(bytes));
}

StreamHandle CreateStreamFromMemory(std::span<const uint8_t> bytes) {
    if (!theMixer || bytes.empty()) return 0;
    return AddStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

bool StartAudioOutput() {
    Mixer* mixer = theMixer.get();
    if (!mixer) return false;
    mixer->started = true;
    if (mixer->device) SDL_PauseAudioDevice(mixer->device, 0);
    return true;
}

bool PlayStream(StreamHandle handle, bool restart) {
    Stream* stream = Lookup(handle);
    if (!stream) return false;
    Mixer& mixer = *theMixer;
    ServicePending(mixer);
    for (;;) {
        const uint8_t state = stream->state.load(std::memory_order_acquire);
        switch (state) {
            case kStopped:
                // A restart of one that a seek moved goes back to the beginning.
                if (restart && stream->sound.position() != 0) {
                    PlayFrom(mixer, *stream, 0);
                } else {
                    BeginPlay(*stream);
                }
                return true;
            case kEnded:
            case kReleased:
                PlayFrom(mixer, *stream, 0);
                return true;
            case kStopRequested:
                // A seek that waits plays on from its place; a stop or a
                // restart plays from the beginning.
                if (restart || !stream->pendingPlay) {
                    stream->pendingPlay = true;
                    stream->pendingFrom = 0;
                    stream->playStart = 0;
                    ++stream->currentPlay;
                }
                return true;
            case kPlaying:
                if (!restart) return true;
                if (RequestRelease(mixer, *stream, true, 0)) {
                    ServicePending(mixer);
                    return true;
                }
                break;  // it ended meanwhile: look again
            default:
                return false;
        }
    }
}

bool SeekStream(StreamHandle handle, int64_t bytes) {
    Stream* stream = Lookup(handle);
    if (!stream) return false;
    Mixer& mixer = *theMixer;
    ServicePending(mixer);
    int64_t frame = std::max<int64_t>(0, bytes) / (2 * stream->fileChannels);
    if (stream->totalFrames >= 0) frame = std::min(frame, stream->totalFrames);
    for (;;) {
        const uint8_t state = stream->state.load(std::memory_order_acquire);
        switch (state) {
            case kStopped:
            case kEnded:
            case kReleased:
                // Stays stopped; the position reads the new place at once.
                if (!PositionStream(mixer, *stream, frame)) return false;
                stream->state.store(kStopped, std::memory_order_release);
                stream->playStart = static_cast<int64_t>(stream->sound.position() >> 32);
                ++stream->currentPlay;
                return true;
            case kStopRequested:
                stream->pendingFrom = frame;
                stream->playStart = frame;
                ++stream->currentPlay;
                return true;
            case kPlaying:
                if (RequestRelease(mixer, *stream, true, frame)) {
                    ServicePending(mixer);
                    return true;
                }
                break;  // it ended meanwhile: look again
            default:
                return false;
        }
    }
}

bool StopStream(StreamHandle handle) {
    Stream* stream = Lookup(handle);
    if (!stream) return false;
    Mixer& mixer = *theMixer;
    ServicePending(mixer);
    for (;;) {
        const uint8_t state = stream->state.load(std::memory_order_acquire);
        switch (state) {
            case kStopped:
                // Whatever place a seek gave it, the next play starts afresh.
                stream->state.store(kReleased, std::memory_order_release);
                return true;
            case kEnded:
            case kReleased:
                return true;
            case kStopRequested:
                stream->pendingPlay = false;
                stream->pendingFrom = 0;
                return true;
            case kPlaying:
                if (RequestRelease(mixer, *stream, false, 0)) {
                    ServicePending(mixer);
                    return true;
                }
                break;  // it ended meanwhile: look again
            default:
                return false;
        }
    }
}

bool PauseAudioOutput(bool paused) {
    Mixer* mixer = theMixer.get();
    if (!mixer) return false;
    ServicePending(*mixer);
    mixer->paused.store(paused, std::memory_order_release);
    return true;
}

bool AudioOutputPaused() {
    const Mixer* mixer = theMixer.get();
    return mixer && mixer->paused.load(std::memory_order_relaxed);
}

int64_t StreamLengthBytes(StreamHandle handle) {
    const Stream* stream = Lookup(handle);
    if (!stream || stream->totalFrames < 0) return -1;
    return stream->totalFrames * stream->fileChannels * 2;
}

int64_t StreamSecondsToBytes(StreamHandle handle, double seconds) {
    const Stream* stream = Lookup(handle);
    if (!stream || !(seconds > 0.0)) return 0;
    const double frames = std::floor(seconds * stream->bytesPerSecond / (2 * stream->fileChannels));
    if (frames >= 9.0e15) return std::numeric_limits<int64_t>::max() / 2;
    return static_cast<int64_t>(frames) * stream->fileChannels * 2;
}

bool SetStreamVolume(StreamHandle handle, float volume) {
    Stream* stream = Lookup(handle);
    if (!stream || std::isnan(volume)) return false;
    ServicePending(*theMixer);
    stream->volume.store(std::clamp(volume, 0.0f, 1.0f), std::memory_order_relaxed);
    return true;
}

namespace {

// What the stream's segment says is heard now: the source frame, and the
// jumps of the list in force taken.
struct HeardPlace {
    double sourceFrame;
    uint64_t jumpList;
    uint64_t jumpsTaken;
};

HeardPlace Heard(Mixer& mixer, Stream& stream) {
    const PlaySegment& segment = stream.segment;
    struct Segment {
        uint32_t play;
        int64_t deviceStart;
        int64_t deviceEnd;
        uint64_t sourceStart;
        uint64_t sourceEnd;
        uint64_t jumpList;
        uint64_t jumpsTaken;
        bool byJump;
        int64_t beforeDeviceStart;
        uint64_t beforeSourceStart;
    };
    const Segment now = segment.lock.Snapshot([&] {
        return Segment{segment.play.load(std::memory_order_relaxed),
                       segment.deviceStart.load(std::memory_order_relaxed),
                       segment.deviceEnd.load(std::memory_order_relaxed),
                       segment.sourceStart.load(std::memory_order_relaxed),
                       segment.sourceEnd.load(std::memory_order_relaxed),
                       segment.jumpList.load(std::memory_order_relaxed),
                       segment.jumpsTaken.load(std::memory_order_relaxed),
                       segment.byJump.load(std::memory_order_relaxed),
                       segment.beforeDeviceStart.load(std::memory_order_relaxed),
                       segment.beforeSourceStart.load(std::memory_order_relaxed)};
    });

    // A play not yet begun in the mixer stands where it starts.
    const JumpList* list = stream.jumpLists.empty() ? nullptr : stream.jumpLists.back().get();
    HeardPlace place{double(stream.playStart), list ? list->id : 0,
                     list ? NextJumpOf(stream, *list) : 0};
    if (now.play != stream.currentPlay) return place;
    if (list && now.jumpList == list->id) place.jumpsTaken = now.jumpsTaken;
    const double heard = HeardFrame(mixer);
    const double step = double(stream.sound.step()) / double(kFixedOne);
    if (now.byJump && heard < double(now.deviceStart)) {
        // The jump is not heard yet: the place before it runs on.
        place.sourceFrame = double(now.beforeSourceStart) / double(kFixedOne) +
                            (heard - double(now.beforeDeviceStart)) * step;
        if (place.jumpsTaken > 0 && list && now.jumpList == list->id) --place.jumpsTaken;
    } else if (heard <= double(now.deviceStart)) {
        place.sourceFrame = double(now.sourceStart) / double(kFixedOne);
    } else if (heard >= double(now.deviceEnd)) {
        place.sourceFrame = double(now.sourceEnd) / double(kFixedOne);
    } else {
        place.sourceFrame =
            double(now.sourceStart) / double(kFixedOne) + (heard - double(now.deviceStart)) * step;
    }
    return place;
}

}  // namespace

int64_t StreamBytePosition(StreamHandle handle) {
    Stream* stream = Lookup(handle);
    if (!stream) return 0;
    Mixer& mixer = *theMixer;
    ServicePending(mixer);
    if (stream->currentPlay == 0) return 0;

    const HeardPlace place = Heard(mixer, *stream);
    int64_t bytes = static_cast<int64_t>(std::floor(place.sourceFrame)) * stream->fileChannels * 2;
    // Never back within a play, but for a jump.
    if (stream->reportedPlay != stream->currentPlay || stream->reportedList != place.jumpList ||
        stream->reportedJumps != place.jumpsTaken) {
        stream->reportedPlay = stream->currentPlay;
        stream->reportedList = place.jumpList;
        stream->reportedJumps = place.jumpsTaken;
        stream->reportedBytes = 0;
    }
    stream->reportedBytes = std::max(stream->reportedBytes, bytes);
    return stream->reportedBytes;
}

size_t StreamJumpsTaken(StreamHandle handle) {
    Stream* stream = Lookup(handle);
    if (!stream || stream->jumpLists.empty()) return 0;
    Mixer& mixer = *theMixer;
    ServicePending(mixer);
    return Heard(mixer, *stream).jumpsTaken;
}

bool SetStreamJumps(StreamHandle handle, std::span<const StreamJump> jumps, size_t taken) {
    Stream* stream = Lookup(handle);
    if (!stream) return false;
    Mixer& mixer = *theMixer;
    ServicePending(mixer);
    if (!stream->spareDecoder) {
        stream->spareDecoder = SoundDecoder::Open(stream->bytes);
        if (!stream->spareDecoder) return false;
        stream->spare.Init(stream->spareDecoder.get(), mixer.rate);
    }
    auto list = std::make_unique<JumpList>();
    list->id = ++mixer.lastJumpList;
    const int frameBytes = 2 * stream->fileChannels;
    auto frameOf = [&](int64_t bytes) {
        int64_t frame = std::max<int64_t>(0, bytes) / frameBytes;
        return stream->totalFrames >= 0 ? std::min(frame, stream->totalFrames) : frame;
    };
    for (const StreamJump& jump : jumps)
        list->places.push_back({frameOf(jump.fromBytes), frameOf(jump.toBytes)});
    list->first = std::min(taken, list->places.size());
    stream->jumpList.store(list.get(), std::memory_order_release);
    stream->jumpLists.push_back(std::move(list));
    ServicePending(mixer);
    return true;
}

bool StreamEnded(StreamHandle handle) {
    Stream* stream = Lookup(handle);
    if (!stream) return false;
    ServicePending(*theMixer);
    return stream->state.load(std::memory_order_acquire) == kEnded && !stream->pending;
}

double StreamBytesToSeconds(StreamHandle handle, int64_t bytes) {
    Stream* stream = Lookup(handle);
    if (!stream) return 0.0;
    return double(bytes) / stream->bytesPerSecond;
}

void MixOffline(int16_t* out, int frames) {
    Mixer* mixer = theMixer.get();
    if (!out || frames <= 0) return;
    if (!mixer || mixer->kind != OutputKind::Offline || !mixer->started) {
        std::memset(out, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames));
        return;
    }
    for (int done = 0; done < frames;) {
        // The caller is the main thread: a jump's spare is made ready here.
        ServicePending(*mixer);
        const int chunk = std::min(frames - done, mixer->blockFrames);
        MixBlock(*mixer, chunk);
        ToSigned16(mixer->mixBuffer.data(), out + 2 * done, chunk);
        done += chunk;
    }
}

AudioOutputInfo QueryAudioOutput() {
    AudioOutputInfo info;
    const Mixer* mixer = theMixer.get();
    if (!mixer) return info;
    info.open = true;
    info.offline = mixer->kind == OutputKind::Offline;
    info.silentStandIn = mixer->kind == OutputKind::SilentStandIn;
    info.deviceError = mixer->deviceError.c_str();
    info.driver = mixer->driver.c_str();
    info.rate = mixer->rate;
    info.framesMixed = mixer->handedFrames;
    info.blockFrames = mixer->blockFrames;
    info.latencyFrames = mixer->latencyFrames;
    return info;
}

}  // namespace platform
