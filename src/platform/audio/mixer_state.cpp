// The one mixer and the handles that name its streams.
#include "platform/audio/mixer_state.h"

namespace platform::mixing {

std::unique_ptr<Mixer> theMixer;

namespace {
uint32_t lastGeneration = 0;
}  // namespace

uint32_t NextGeneration() {
    // 1 to 65535: handles of a closed output never name a stream of a later one.
    lastGeneration = lastGeneration % 0xFFFF + 1;
    return lastGeneration;
}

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

std::unique_ptr<SoundDecoder> OpenDecoder(const Stream& stream) {
    if (stream.fromSamples) {
        const DecodedSamples& d = stream.decoded;
        return SoundDecoder::OpenSamples(d.samples, d.channels, d.rate);
    }
    return SoundDecoder::Open(stream.bytes);
}

}  // namespace platform::mixing
