#include "timeline/show_sound.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "timeline/break_voice.h"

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

// Where the show's time comes from: the music, or without it the output's
// own clock; OpenAudio starts it afresh for each show.
struct MusicClock {
    SoundOutput output = SoundOutput::Device;  // chosen before OpenAudio, kept by its reset
    bool started = false;
    std::chrono::steady_clock::time_point startTime;
    // The clock without music: its own time since StartMusic, moved by
    // seeks and held while paused.
    double silentOffset = 0.0;
    bool silentHeld = false;
    double silentHeldAt = 0.0;
    // The jumps given, which the silent clock takes itself, and where it
    // read last: a jump is taken as the clock passes its place.
    std::vector<MusicJump> jumps;
    size_t silentJumpsTaken = 0;
    double silentLast = 0.0;
    // How long the music has been over, on the output's clock, and where
    // that clock stood when last looked at; negative while the music plays.
    double overFor = -1.0;
    double overLookedAt = 0.0;
};
MusicClock musicClock;

// The output's own time since StartMusic.
double OutputSeconds() {
    const platform::AudioOutputInfo output = platform::QueryAudioOutput();
    if (output.offline) return double(output.framesMixed) / output.rate;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - musicClock.startTime)
        .count();
}

// The silent clock's time: the output's, moved by seeks and jumps, held
// while paused.
double SilentClock() {
    double position =
        musicClock.silentHeld ? musicClock.silentHeldAt : OutputSeconds() + musicClock.silentOffset;
    while (musicClock.silentJumpsTaken < musicClock.jumps.size()) {
        const MusicJump& jump = musicClock.jumps[musicClock.silentJumpsTaken];
        if (!(musicClock.silentLast < jump.fromSeconds && position >= jump.fromSeconds)) break;
        const double shift = jump.toSeconds - jump.fromSeconds;
        (musicClock.silentHeld ? musicClock.silentHeldAt : musicClock.silentOffset) += shift;
        position += shift;
        musicClock.silentLast = jump.toSeconds;
        ++musicClock.silentJumpsTaken;
    }
    musicClock.silentLast = position;
    return position;
}

}  // namespace

void SetSoundOutput(SoundOutput output) {
    musicClock.output = output;
}

bool OpenAudio() {
    // A new show's clock; only the output chosen for it stays.
    const SoundOutput chosen = musicClock.output;
    musicClock = {};
    musicClock.output = chosen;
    for (const ShowSound& sound : kShowSounds) *sound.handle = 0;
    ForgetBreakVoice();
    const bool open = musicClock.output == SoundOutput::Offline ? platform::OpenOfflineMixer()
                                                                : platform::OpenAudioOutput();
    if (!open) return false;
    // A crew setting up wants to know why the hall stays quiet.
    const platform::AudioOutputInfo output = platform::QueryAudioOutput();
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
    // The rest of the clock is as OpenAudio left it, but for the jumps given since.
    musicClock.started = true;
    musicClock.startTime = std::chrono::steady_clock::now();
}

double MusicSeconds() {
    if (!musicClock.started) return 0.0;
    if (musicStream == 0) return SilentClock();
    return platform::StreamBytesToSeconds(musicStream, platform::StreamBytePosition(musicStream));
}

bool MusicOver() {
    if (!musicClock.started || musicStream == 0 || !platform::StreamEnded(musicStream)) {
        musicClock.overFor = -1.0;
        return false;
    }
    const double now = OutputSeconds();
    if (musicClock.overFor < 0.0) {
        musicClock.overFor = 0.0;
    } else if (!musicClock.silentHeld) {
        musicClock.overFor += now - musicClock.overLookedAt;
    }
    musicClock.overLookedAt = now;
    return musicClock.overFor >= kShowEndAfterMusicSeconds;
}

void PauseMusic(bool paused) {
    platform::PauseAudioOutput(paused);
    if (paused == musicClock.silentHeld) return;
    if (paused) {
        musicClock.silentHeldAt = OutputSeconds() + musicClock.silentOffset;
    } else {
        musicClock.silentOffset = musicClock.silentHeldAt - OutputSeconds();
    }
    musicClock.silentHeld = paused;
}

bool MusicPaused() {
    return musicClock.silentHeld;
}

void SeekMusic(double seconds) {
    const double length = MusicLengthSeconds();
    if (!(seconds > 0.0)) seconds = 0.0;
    if (length > 0.0 && seconds > length) seconds = length;
    if (musicStream != 0) {
        platform::SeekStream(musicStream, platform::StreamSecondsToBytes(musicStream, seconds));
        // Music that has played to its end plays again from its new place.
        if (musicClock.started) platform::PlayStream(musicStream, false);
    } else if (musicClock.silentHeld) {
        musicClock.silentHeldAt = seconds;
    } else {
        musicClock.silentOffset = seconds - OutputSeconds();
    }
    musicClock.silentLast = seconds;
}

double MusicLengthSeconds() {
    const int64_t bytes = platform::StreamLengthBytes(musicStream);
    return bytes > 0 ? platform::StreamBytesToSeconds(musicStream, bytes) : 0.0;
}

void StopVoiceLines() {
    for (const ShowSound& sound : kShowSounds) {
        if (sound.handle != &musicStream) platform::StopStream(*sound.handle);
    }
    StopBreakVoiceLine();
}

namespace {

std::vector<platform::StreamJump> StreamJumpsOf(std::span<const MusicJump> jumps) {
    std::vector<platform::StreamJump> places;
    places.reserve(jumps.size());
    for (const MusicJump& jump : jumps) {
        places.push_back({platform::StreamSecondsToBytes(musicStream, jump.fromSeconds),
                          platform::StreamSecondsToBytes(musicStream, jump.toSeconds)});
    }
    return places;
}

}  // namespace

void SetMusicJumps(std::span<const MusicJump> jumps, size_t taken) {
    musicClock.jumps.assign(jumps.begin(), jumps.end());
    musicClock.silentJumpsTaken = std::min(taken, musicClock.jumps.size());
    // Taken from where the clock stands now on.
    if (musicClock.started) {
        musicClock.silentLast = musicClock.silentHeld ? musicClock.silentHeldAt
                                                      : OutputSeconds() + musicClock.silentOffset;
    }
    if (musicStream != 0) platform::SetStreamJumps(musicStream, StreamJumpsOf(jumps), taken);
}

void ReplaceMusicJumpsToCome(std::span<const MusicJump> jumps, size_t kept) {
    // The silent clock takes its jumps as it is read, so it has taken no
    // more than have been heard; it goes on from where it stands.
    musicClock.jumps.assign(jumps.begin(), jumps.end());
    musicClock.silentJumpsTaken = std::min(musicClock.silentJumpsTaken, kept);
    if (musicStream != 0) {
        platform::ReplaceStreamJumpsToCome(musicStream, StreamJumpsOf(jumps), kept);
    }
}

size_t MusicJumpsTaken() {
    if (musicStream != 0) return platform::StreamJumpsTaken(musicStream);
    if (musicClock.started) SilentClock();
    return musicClock.silentJumpsTaken;
}

MusicPlace HeardMusicPlace() {
    // A jump comes every bar at most: a second read settles it.
    MusicPlace place;
    for (int tries = 0; tries < 3; ++tries) {
        place.jumpsTaken = MusicJumpsTaken();
        place.seconds = MusicSeconds();
        if (MusicJumpsTaken() == place.jumpsTaken) break;
    }
    return place;
}
