// Arbitrary bytes as a sound file: stream creation, playing through the
// offline mixer, a restart and the position must hold up against any of them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::OpenOfflineMixer();
    platform::StartAudioOutput();
    platform::StreamHandle stream = platform::CreateStreamFromMemory({data, size});
    if (stream) {
        // A little of it, a restart, then a long stretch in one call: a
        // file of a few kilobytes has played to its end by then.
        std::vector<int16_t> block(2 * 32768);
        platform::PlayStream(stream, false);
        platform::MixOffline(block.data(), 1024);
        platform::PlayStream(stream, true);
        platform::SetStreamVolume(stream, 0.5f);
        platform::MixOffline(block.data(), 32768);
        platform::StreamBytesToSeconds(stream, platform::StreamBytePosition(stream));
        // Asked for again after its end.
        platform::PlayStream(stream, false);
        platform::MixOffline(block.data(), 1024);
    }
    platform::CloseAudioOutput();
    return 0;
}
