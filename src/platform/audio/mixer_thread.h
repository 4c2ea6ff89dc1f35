// What the mixer thread lends the other files: the device's callback, a release, a mix.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/audio/mixer_state.h"

namespace platform::mixing {

// SDL's audio thread. Never allocates, never waits for the main thread.
void DeviceCallback(void* user, Uint8* bytes, int length);

// Hands the stream back to the main thread after a restart request.
void ReleaseStream(Stream& stream, int64_t deviceFrame);

// Adds `frames` of `source` (the stream's channels) to the mix at the
// stream's gain, gliding to a new volume.
void AddToMix(Stream& stream, const float* source, float* mix, int frames);

}  // namespace platform::mixing
