// The output: a sound device, the silent stand-in or the offline mixer; opened and closed.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "platform/audio/audio.h"
#include "platform/audio/mixer_state.h"
#include "platform/audio/mixer_streams.h"
#include "platform/audio/mixer_thread.h"
#include "platform/audio/sound_system_messages.h"

namespace platform::mixing {
namespace {

// Frames per device buffer we ask for: 23 ms at 44.1 kHz, enough to ride
// out a busy moment of the machine; positions account for it.
constexpr int kDeviceBlockFrames = 1024;
// Volume changes glide over this time, so that muting does not click.
constexpr double kRampSeconds = 0.005;
// The output rates the mixer takes, a device's or the offline mixer's.
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 192000;

// Set while SDL's silent driver is asked for in place of a device that
// would not open; closing the output lets go of the hint.
bool driverHintSet = false;

bool UsableRate(int rate) {
    return rate >= kLowestRate && rate <= kHighestRate;
}

bool OpenDevice(Mixer& mixer, int rate) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kDeviceBlockFrames;
    wanted.callback = &DeviceCallback;
    wanted.userdata = &mixer;
    SDL_AudioSpec obtained{};
    // Where the device runs at another rate the mixer runs at that rate:
    // one resampling step fewer.
    mixer.device =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (mixer.device == 0 || obtained.freq <= 0 || obtained.samples == 0) {
        if (mixer.device) SDL_CloseAudioDevice(mixer.device);
        mixer.device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    mixer.driver = driver ? driver : "";
    mixer.rate = obtained.freq;
    mixer.blockFrames = obtained.samples;
    if (mixer.driver == "dummy") {
        // Two blocks ahead of real time, so that a late call does not
        // hold the clock back.
        mixer.kind = OutputKind::SilentStandIn;
        mixer.latencyFrames = 2 * mixer.blockFrames;
    } else if (mixer.driver == "disk") {
        // The file receives each block as soon as it is mixed.
        mixer.kind = OutputKind::Device;
        mixer.latencyFrames = mixer.blockFrames;
    } else {
        // A sound card plays one buffer while the next is being filled.
        mixer.kind = OutputKind::Device;
        mixer.latencyFrames = 2 * mixer.blockFrames;
    }
    return true;
}

void PrepareMixer(Mixer& mixer) {
    mixer.generation = NextGeneration();
    mixer.rampFrames = std::max(1, static_cast<int>(mixer.rate * kRampSeconds));
    mixer.mixBuffer.assign(2 * static_cast<size_t>(mixer.blockFrames), 0.0f);
    mixer.streamBuffer.assign(2 * static_cast<size_t>(mixer.blockFrames), 0.0f);
    mixer.spareBuffer.assign(2 * static_cast<size_t>(mixer.blockFrames), 0.0f);
    mixer.fadeFrames =
        std::max(1, static_cast<int>(std::lround(mixer.rate * kJumpCrossfadeSeconds)));
    mixer.fadeIn.resize(static_cast<size_t>(mixer.fadeFrames));
    for (int i = 0; i < mixer.fadeFrames; ++i) {
        // Equal power: the two gains' squares add up to one throughout.
        mixer.fadeIn[i] =
            static_cast<float>(std::sin((i + 0.5) / mixer.fadeFrames * std::numbers::pi / 2));
    }
}

}  // namespace
}  // namespace platform::mixing

namespace platform {

using namespace mixing;

bool OpenAudioOutput(int rate) {
    if (theMixer) return theMixer->kind != OutputKind::Offline;
    if (!UsableRate(rate)) return false;
    auto mixer = std::make_unique<Mixer>();
    SoundSystemMessages messages;
    const bool opened = OpenDevice(*mixer, rate);
    messages.Stop();
    if (!opened) {
        // No sound output here: SDL's silent driver stands in for it.
        const char* error = SDL_GetError();
        mixer->deviceError = error && *error ? error : "no sound device";
        if (!messages.last().empty()) mixer->deviceError += "; " + messages.last();
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        driverHintSet = true;
        if (!OpenDevice(*mixer, rate)) return false;
    }
    PrepareMixer(*mixer);
    theMixer = std::move(mixer);
    return true;
}

bool OpenOfflineMixer(int rate) {
    if (theMixer) return false;
    if (!UsableRate(rate)) return false;
    auto mixer = std::make_unique<Mixer>();
    mixer->kind = OutputKind::Offline;
    mixer->driver = "offline";
    mixer->rate = rate;
    mixer->blockFrames = kOfflineBlockFrames;
    PrepareMixer(*mixer);
    theMixer = std::move(mixer);
    return true;
}

void CloseAudioOutput() {
    if (!theMixer) return;
    if (theMixer->device) {
        // Returns once the callback has finished for good.
        SDL_CloseAudioDevice(theMixer->device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (driverHintSet) {
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        driverHintSet = false;
    }
    theMixer.reset();
}

bool StartAudioOutput() {
    Mixer* mixer = theMixer.get();
    if (!mixer) return false;
    mixer->started = true;
    if (mixer->device) SDL_PauseAudioDevice(mixer->device, 0);
    return true;
}

bool PauseAudioOutput(bool paused) {
    Mixer* mixer = theMixer.get();
    if (!mixer) return false;
    ServicePending(*mixer);
    mixer->paused.store(paused, std::memory_order_release);
    return true;
}

bool AudioOutputPaused() {
    const Mixer* mixer = theMixer.get();
    return mixer && mixer->paused.load(std::memory_order_relaxed);
}

AudioOutputInfo QueryAudioOutput() {
    AudioOutputInfo info;
    const Mixer* mixer = theMixer.get();
    if (!mixer) return info;
    info.open = true;
    info.offline = mixer->kind == OutputKind::Offline;
    info.silentStandIn = mixer->kind == OutputKind::SilentStandIn;
    info.deviceError = mixer->deviceError.c_str();
    info.driver = mixer->driver.c_str();
    info.rate = mixer->rate;
    info.framesMixed = mixer->handedFrames;
    info.blockFrames = mixer->blockFrames;
    info.latencyFrames = mixer->latencyFrames;
    return info;
}

}  // namespace platform
