// The jumps and crossfades: taken as a play reaches them, into a spare sound made ready.
#include "platform/audio/mixer_jumps.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/audio/mixer_streams.h"
#include "platform/audio/mixer_thread.h"

namespace platform::mixing {

// ---- The mixer thread ------------------------------------------------------

namespace {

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
    const JumpList::Place* jump = NextJump(stream);
    if (!jump || stream.spareTo.load(std::memory_order_relaxed) != jump->to) return false;
    uint8_t expected = kSpareReady;
    return stream.spareState.compare_exchange_strong(expected, kSpareInUse,
                                                     std::memory_order_acq_rel);
}

}  // namespace

void DropCrossfade(Stream& stream) {
    if (stream.fadeDone >= 0) stream.spareState.store(kSpareFree, std::memory_order_release);
    stream.fadeDone = -1;
    stream.jumpDue = false;
}

void FollowJumpList(Stream& stream) {
    if (stream.fadeDone >= 0) return;
    const JumpList* list = stream.jumpList.load(std::memory_order_acquire);
    const uint64_t id = list ? list->id : 0;
    if (id == stream.activeListId) return;
    stream.activeList = list;
    stream.activeListId = id;
    const bool continues = list && list->continues;
    if (continues) {
        // The jumps shared with the list before are counted on; a play that
        // has reached the next one's crossfade still takes it.
        stream.nextJump = std::min(stream.nextJump, list->first);
        if (stream.nextJump >= list->first) stream.jumpDue = false;
    } else {
        stream.nextJump = list ? list->first : 0;
        stream.jumpDue = false;
    }
    stream.mixerNextJump.store(stream.nextJump, std::memory_order_relaxed);
    stream.mixerList.store(stream.activeListId, std::memory_order_release);
    if (stream.segmentOpen) {
        PlaySegment& segment = stream.segment;
        segment.lock.BeginWrite();
        segment.jumpList.store(stream.activeListId, std::memory_order_relaxed);
        segment.jumpsTaken.store(stream.nextJump, std::memory_order_relaxed);
        // A jump not heard yet stays so when the count goes on.
        if (!continues) segment.byJump.store(false, std::memory_order_relaxed);
        segment.lock.EndWrite();
    }
}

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

// ---- The main thread -------------------------------------------------------

size_t NextJumpOf(const Stream& stream, const JumpList& list) {
    const size_t mixerNext = stream.mixerNextJump.load(std::memory_order_acquire);
    if (stream.mixerList.load(std::memory_order_acquire) == list.id) return mixerNext;
    return list.continues ? std::min(mixerNext, list.first) : list.first;
}

namespace {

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
        if (stream.spareTo.load(std::memory_order_relaxed) == list.places[next].to) return;
        uint8_t expected = kSpareReady;
        if (!stream.spareState.compare_exchange_strong(expected, kSpareFree,
                                                       std::memory_order_acq_rel))
            return;  // the mixer has just taken it
    }
    const double span = double(mixer.fadeFrames) * double(stream.spare.step()) / double(kFixedOne);
    const int64_t start = std::max<int64_t>(0, list.places[next].to - std::llround(span));
    if (!stream.spare.StartAt(start)) {
        // A decoder that cannot get there is opened afresh, as a seek does.
        stream.spareDecoder = OpenDecoder(stream);
        if (!stream.spareDecoder) return;
        stream.spare.Init(stream.spareDecoder.get(), mixer.rate);
        if (!stream.spare.StartAt(start)) return;
    }
    stream.spareTo.store(list.places[next].to, std::memory_order_relaxed);
    stream.spareState.store(kSpareReady, std::memory_order_release);
}

}  // namespace

void KeepJumpsReady(Mixer& mixer, Stream& stream) {
    FreeOldJumpLists(stream);
    PrepareSpare(mixer, stream);
}

}  // namespace platform::mixing

namespace platform {

using namespace mixing;

namespace {

bool GiveJumpList(StreamHandle handle, std::span<const StreamJump> jumps, size_t first,
                  bool continues) {
    Stream* stream = Lookup(handle);
    if (!stream) return false;
    Mixer& mixer = *theMixer;
    ServicePending(mixer);
    if (!stream->spareDecoder) {
        stream->spareDecoder = OpenDecoder(*stream);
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
    list->first = std::min(first, list->places.size());
    list->continues = continues;
    if (continues && !stream->jumpLists.empty()) {
        // A count set by the list before, which the mixer has not taken up
        // yet, is where it will count from.
        const JumpList& before = *stream->jumpLists.back();
        if (!before.continues && stream->mixerList.load(std::memory_order_acquire) != before.id) {
            list->continues = false;
            list->first = std::min(list->first, before.first);
        }
    }
    stream->jumpList.store(list.get(), std::memory_order_release);
    stream->jumpLists.push_back(std::move(list));
    ServicePending(mixer);
    return true;
}

}  // namespace

bool SetStreamJumps(StreamHandle handle, std::span<const StreamJump> jumps, size_t taken) {
    return GiveJumpList(handle, jumps, taken, false);
}

bool ReplaceStreamJumpsToCome(StreamHandle handle, std::span<const StreamJump> jumps, size_t kept) {
    return GiveJumpList(handle, jumps, kept, true);
}

}  // namespace platform
