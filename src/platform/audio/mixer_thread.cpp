// The mixer thread: streams mixed block by block, for the device's callback or MixOffline.
#include "platform/audio/mixer_thread.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/audio/mixer_clock.h"
#include "platform/audio/mixer_jumps.h"
#include "platform/audio/mixer_streams.h"

namespace platform::mixing {
namespace {

// The silent stand-in mixes at most this many blocks per call when it has
// fallen behind real time.
constexpr int kCatchUpBlocks = 8;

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

void CloseSegment(Stream& stream, int64_t deviceFrame, uint64_t sourcePosition) {
    PlaySegment& segment = stream.segment;
    segment.lock.BeginWrite();
    segment.deviceEnd.store(deviceFrame, std::memory_order_relaxed);
    segment.sourceEnd.store(sourcePosition, std::memory_order_relaxed);
    segment.lock.EndWrite();
    stream.segmentOpen = false;
}

}  // namespace

void ReleaseStream(Stream& stream, int64_t deviceFrame) {
    if (stream.segmentOpen) CloseSegment(stream, deviceFrame, stream.sound.position());
    DropCrossfade(stream);
    stream.heldByPause = false;  // what follows is a new play
    stream.state.store(kReleased, std::memory_order_release);
}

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

namespace {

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

}  // namespace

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

}  // namespace platform::mixing

namespace platform {

using namespace mixing;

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

}  // namespace platform
