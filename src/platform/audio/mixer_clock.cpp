// The clock: the mixer's times published and smoothed, and what is heard of each stream.
#include "platform/audio/mixer_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "platform/audio/mixer_jumps.h"
#include "platform/audio/mixer_streams.h"

namespace platform::mixing {
namespace {

// Bandwidth of the loop that smooths the device's callback times: the
// clock follows the device's own pace within a second or two and passes on
// little of the callbacks' jitter.
constexpr double kClockLoopHertz = 1.0;
// A callback this many blocks away from where the loop expects it (the
// device stalled, or woke up in a burst) starts the loop afresh.
constexpr double kClockRestartBlocks = 4.0;

}  // namespace

int64_t NowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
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

namespace {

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
    // The segment counts in the list in force, or in one before a list
    // that goes on with its count.
    const bool counted = list && (now.jumpList == list->id || list->continues);
    if (counted) place.jumpsTaken = std::min<uint64_t>(now.jumpsTaken, list->places.size());
    const double heard = HeardFrame(mixer);
    const double step = double(stream.sound.step()) / double(kFixedOne);
    if (now.byJump && heard < double(now.deviceStart)) {
        // The jump is not heard yet: the place before it runs on.
        place.sourceFrame = double(now.beforeSourceStart) / double(kFixedOne) +
                            (heard - double(now.beforeDeviceStart)) * step;
        if (place.jumpsTaken > 0 && counted) --place.jumpsTaken;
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
}  // namespace platform::mixing

namespace platform {

using namespace mixing;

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

}  // namespace platform
