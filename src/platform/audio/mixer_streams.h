// The main thread's side of the streams, which every call of audio.h brings up to date.
#pragma once

#include "platform/audio/mixer_state.h"

namespace platform::mixing {

// Finishes what waited for the mixer to let go of its stream, and keeps
// its jumps' spare ready.
void ServicePending(Mixer& mixer);

}  // namespace platform::mixing
