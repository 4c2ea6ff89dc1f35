#include "platform/audio/sound_system_messages.h"

// Windows' sound systems print nothing of their own while SDL opens its
// output: there is nothing to catch.
namespace platform {

SoundSystemMessages::SoundSystemMessages() = default;

SoundSystemMessages::~SoundSystemMessages() {
    Stop();
}

void SoundSystemMessages::Stop() {
    catching_ = false;
}

}  // namespace platform
