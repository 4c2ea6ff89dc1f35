// The jumps and crossfades: taken by the mixer thread, prepared by the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio/mixer_state.h"

namespace platform::mixing {

// ---- The mixer thread ------------------------------------------------------

// A crossfade under way is dropped, its spare handed back unfinished.
void DropCrossfade(Stream& stream);

// Takes up a list the main thread has given since the last block; a
// crossfade under way ends in its jump of the old list first.
void FollowJumpList(Stream& stream);

// How many of the next `frames` play on before a crossfade begins; 0 when
// one begins now. A play reaching the next jump's crossfade makes the jump
// due; it begins once the spare is ready (late, if the main thread was).
int FramesBeforeCrossfade(const Mixer& mixer, Stream& stream, int frames);

// The old place and the new one together, the old fading out as the new
// fades in.
void MixCrossfade(Mixer& mixer, Stream& stream, float* mix, int frames);

// The crossfade is over: the spare plays on as the stream's sound, from the
// jump's new place, and the old sound becomes the spare.
void FinishJump(Mixer& mixer, Stream& stream, int64_t deviceFrame);

// ---- The main thread -------------------------------------------------------

// The jump of `list` the mixer takes next: its own count once it has taken
// the list up. A count read as the list changes may be stale; the mixer
// then refuses the spare until it is made ready again.
size_t NextJumpOf(const Stream& stream, const JumpList& list);

// Frees the jump lists the mixer has let go of, and makes the spare ready
// at the new place of the jump it takes next.
void KeepJumpsReady(Mixer& mixer, Stream& stream);

}  // namespace platform::mixing
