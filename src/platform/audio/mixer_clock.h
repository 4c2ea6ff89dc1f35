// The clock's side that the mixer thread feeds: which output frame is heard when.
#pragma once

#include <cstdint>

#include "platform/audio/mixer_state.h"

namespace platform::mixing {

// The monotonic clock, in nanoseconds.
int64_t NowNanoseconds();

// Output frame `frame` is heard at `time`, and frames follow at `pace` per
// nanosecond, up to the last frame handed over.
void PublishClock(Mixer& mixer, int64_t time, double frame, double pace);

// After a device callback at `now` that handed over `frames`: the frames
// handed so far minus the output latency are being heard now. The loop
// moves that moment to where the callback's steady rhythm puts it, so that
// the wake-up jitter of the callback does not reach the show's clock.
void UpdateDeviceClock(Mixer& mixer, int64_t now, int frames);

}  // namespace platform::mixing
