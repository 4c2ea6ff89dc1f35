/*
 * Holds the show's stream handles and its music clock. OpenAudio opens the device or the offline
 * mixer, as SetSoundOutput chose, and loads every sound in kShowSounds into its handle; StartMusic
 * then starts the music and resets the clock's state. MusicSeconds reads the music stream's
 * position or, when its handle is 0, a silent clock: the output's time plus an offset, held while
 * paused and moved by seeks and by the jumps SetMusicJumps gives. MusicOver counts how long the
 * ended stream has been over on the output's clock, leaving paused time out.
 */
#include "timeline/audio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

platform::StreamHandle musicStream = 0;
platform::StreamHandle voiceAttention = 0;
platform::StreamHandle voiceTunnel = 0;
platform::StreamHandle voiceSevenMinutes = 0;
platform::StreamHandle voiceInquisition = 0;
platform::StreamHandle voiceDoneOnC64 = 0;
platform::StreamHandle voiceBooze = 0;
platform::StreamHandle voiceC64 = 0;
platform::StreamHandle voiceAccessDenied = 0;
platform::StreamHandle voicePantsOff = 0;

// Each path is paired with the handle OpenAudio fills; a handle of 0 is a sound that is not
// loaded, and a 0 music handle switches MusicSeconds to the silent clock.
const ShowSound kShowSounds[kShowSoundCount] = {
    {"res/bandesonore.ogg", &musicStream},
    {"res/attention_humans_this_is_the_mid_compo_break.mp3", &voiceAttention},
    {"res/go_into_the_tunnel_and_pee_then_come_back_with_a_beer.mp3", &voiceTunnel},
    {"res/you_have_7_minutes.mp3", &voiceSevenMinutes},
    {"res/nobody_expects_the_spanish_inquisition.mp3", &voiceInquisition},
    {"res/this_can_be_done_on_a_c64.mp3", &voiceDoneOnC64},
    {"res/booze.mp3", &voiceBooze},
    {"res/c64.mp3", &voiceC64},
    {"res/access_denied.mp3", &voiceAccessDenied},
    {"res/pants_off.mp3", &voicePantsOff},
};

namespace {

SoundOutput soundOutput = SoundOutput::Device;
bool musicStarted = false;
std::chrono::steady_clock::time_point musicStartTime;
// The clock without music: its own time since StartMusic, moved by seeks
// and held while paused.
double silentClockOffset = 0.0;
bool silentClockHeld = false;
double silentClockHeldAt = 0.0;
// The jumps given, which the silent clock takes itself, and where it read
// last: a jump is taken as the clock passes its place.
std::vector<MusicJump> musicJumps;
size_t silentJumpsTaken = 0;
double silentClockLast = 0.0;
// How long the music has been over, on the output's clock, and where that
// clock stood when last looked at; negative while the music plays.
double musicOverFor = -1.0;
double musicOverLookedAt = 0.0;

// The output's own time since StartMusic.
double OutputSeconds() {
    const platform::AudioOutputInfo output = platform::QueryAudioOutput();
    // Offline, time is frames mixed over the rate, e.g. 96000 frames at 48000 Hz is 2.0 s; on a
    // device it is steady-clock time since StartMusic.
    if (output.offline) return double(output.framesMixed) / output.rate;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - musicStartTime).count();
}

// The silent clock's time: the output's, moved by seeks and jumps, held
// while paused.
double SilentClock() {
    double position = silentClockHeld ? silentClockHeldAt : OutputSeconds() + silentClockOffset;
    while (silentJumpsTaken < musicJumps.size()) {
        const MusicJump& jump = musicJumps[silentJumpsTaken];
        // Jumps are taken in order, each once, and only when the clock crossed its from point
        // since the last reading. Example: jump 60 to 30, last 59.9, now 60.05: the offset drops
        // by 30 and the reading is 30.05.
        if (!(silentClockLast < jump.fromSeconds && position >= jump.fromSeconds)) break;
        const double shift = jump.toSeconds - jump.fromSeconds;
        (silentClockHeld ? silentClockHeldAt : silentClockOffset) += shift;
        position += shift;
        silentClockLast = jump.toSeconds;
        ++silentJumpsTaken;
    }
    silentClockLast = position;
    return position;
}

}  // namespace

void SetSoundOutput(SoundOutput output) {
    soundOutput = output;
}

bool OpenAudio() {
    musicStarted = false;
    // Handles are zeroed first, so after a failed open every sound reads as not loaded.
    for (const ShowSound& sound : kShowSounds) *sound.handle = 0;
    const bool open = soundOutput == SoundOutput::Offline ? platform::OpenOfflineMixer()
                                                          : platform::OpenAudioOutput();
    if (!open) return false;
    // A crew setting up wants to know why the hall stays quiet.
    const platform::AudioOutputInfo output = platform::QueryAudioOutput();
    // A non-empty device error is reported but the open still succeeds, and the sounds are loaded.
    if (*output.deviceError)
        std::fprintf(stderr, "interlude: no sound output (%s); the show runs silent\n",
                     output.deviceError);
    for (const ShowSound& sound : kShowSounds)
        *sound.handle = platform::CreateStreamFromFile(sound.path);
    return true;
}

void StartMusic() {
    platform::StartAudioOutput();
    platform::PlayStream(musicStream, false);
    platform::SetStreamVolume(musicStream, 1.0f);
    musicStarted = true;
    musicStartTime = std::chrono::steady_clock::now();
    // Starting resets the silent clock's offset, hold and last reading and the over count.
    silentClockOffset = 0.0;
    silentClockHeld = false;
    silentClockLast = 0.0;
    musicOverFor = -1.0;
}

double MusicSeconds() {
    if (!musicStarted) return 0.0;
    if (musicStream == 0) return SilentClock();
    return platform::StreamBytesToSeconds(musicStream, platform::StreamBytePosition(musicStream));
}

bool MusicOver() {
    // Not started, no music stream, or still playing: the over count goes back to negative.
    if (!musicStarted || musicStream == 0 || !platform::StreamEnded(musicStream)) {
        musicOverFor = -1.0;
        return false;
    }
    const double now = OutputSeconds();
    // The first call after the end starts the count at 0; later calls add the output time since
    // the last call, except while paused, so paused time never counts.
    if (musicOverFor < 0.0) {
        musicOverFor = 0.0;
    } else if (!silentClockHeld) {
        musicOverFor += now - musicOverLookedAt;
    }
    musicOverLookedAt = now;
    return musicOverFor >= kShowEndAfterMusicSeconds;
}

void PauseMusic(bool paused) {
    platform::PauseAudioOutput(paused);
    // An unchanged state returns early, so a second pause keeps the held value.
    if (paused == silentClockHeld) return;
    if (paused) {
        silentClockHeldAt = OutputSeconds() + silentClockOffset;
    } else {
        // Example: held at 12.0 s with the output at 50.0 s on resuming gives an offset of -38.0,
        // so the clock goes on from 12.0.
        silentClockOffset = silentClockHeldAt - OutputSeconds();
    }
    silentClockHeld = paused;
}

bool MusicPaused() {
    return silentClockHeld;
}

void SeekMusic(double seconds) {
    const double length = MusicLengthSeconds();
    // NaN and negative times become 0; times past the length, when the length is known, become the
    // length.
    if (!(seconds > 0.0)) seconds = 0.0;
    if (length > 0.0 && seconds > length) seconds = length;
    if (musicStream != 0) {
        platform::SeekStream(musicStream, platform::StreamSecondsToBytes(musicStream, seconds));
        // Music that has played to its end plays again from its new place.
        if (musicStarted) platform::PlayStream(musicStream, false);
    } else if (silentClockHeld) {
        silentClockHeldAt = seconds;
    } else {
        silentClockOffset = seconds - OutputSeconds();
    }
    // The new place becomes the last reading, so only a later crossing of a jump's from point
    // takes it.
    silentClockLast = seconds;
}

double MusicLengthSeconds() {
    const int64_t bytes = platform::StreamLengthBytes(musicStream);
    // A length that is not positive reads as 0, which SeekMusic takes as no upper bound.
    return bytes > 0 ? platform::StreamBytesToSeconds(musicStream, bytes) : 0.0;
}

void StopVoiceLines() {
    for (const ShowSound& sound : kShowSounds) {
        if (sound.handle != &musicStream) platform::StopStream(*sound.handle);
    }
}

void SetMusicJumps(std::span<const MusicJump> jumps, size_t taken) {
    musicJumps.assign(jumps.begin(), jumps.end());
    // The first `taken` jumps count as taken already, at most all of them.
    silentJumpsTaken = std::min(taken, musicJumps.size());
    // Taken from where the clock stands now on.
    if (musicStarted) {
        // The last reading becomes the current place, so jumps the clock is already past are not
        // taken at once.
        silentClockLast = silentClockHeld ? silentClockHeldAt : OutputSeconds() + silentClockOffset;
    }
    if (musicStream == 0) return;
    std::vector<platform::StreamJump> places;
    places.reserve(jumps.size());
    for (const MusicJump& jump : jumps) {
        // With a music stream the jumps go to the platform in bytes, with the same taken count.
        places.push_back({platform::StreamSecondsToBytes(musicStream, jump.fromSeconds),
                          platform::StreamSecondsToBytes(musicStream, jump.toSeconds)});
    }
    platform::SetStreamJumps(musicStream, places, taken);
}

size_t MusicJumpsTaken() {
    if (musicStream != 0) return platform::StreamJumpsTaken(musicStream);
    // Reading the silent clock first takes any jump now due, so the count is current.
    if (musicStarted) SilentClock();
    return silentJumpsTaken;
}
