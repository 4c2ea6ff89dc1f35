/*
 * Writes start-up problems to standard error, one line each: sounds that did not load, track files
 * that are missing, unreadable, miscounted or holding non-finite values, and the problems the
 * texture loader, show texts and break voice have collected. It only reads state that other parts
 * left behind, so it is called after sound, tracks and textures have finished opening.
 */
#include "director/startup_report.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/texture_loader.h"
#include "platform/system/file_bytes.h"
#include "render/show_texts.h"
#include "timeline/break_voice.h"
#include "timeline/show_sound.h"
#include "timeline/show_tracks.h"

namespace {

// A sound whose handle is still 0 failed to load; whether its path exists tells a missing file
// from one that would not play, and a failed music stream is reported as a silent clock.
void ReportSounds() {
    for (const ShowSound& sound : kShowSounds) {
        if (*sound.handle != 0) continue;
        const bool music = sound.handle == &musicStream;
        std::fprintf(
            stderr, "interlude: %s: %s; %s\n", sound.path,
            platform::PathExists(sound.path) ? "not a sound that can be played" : "missing",
            music ? "the show runs on a silent clock" : "that line stays silent");
    }
}

// A track file whose count does not match the keys the show could keep, or
// whose keys hold values that are no number (the show reads them all the
// same).
void ReportTrack(const KeyTrack* track, const char* path) {
    if (!platform::PathExists(path)) {
        std::fprintf(stderr, "interlude: %s: missing; the track reads 0\n", path);
        return;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!platform::ReadFileBytes(path, &bytes, &error)) {
        std::fprintf(stderr, "interlude: %s; the track reads 0\n", error.c_str());
        return;
    }
    // The first four bytes are a little-endian count, e.g. 05 00 00 00 gives 5; memcpy
    // reinterprets it as signed, so a file shorter than four bytes keeps -1, which never equals a
    // count of zero or more.
    int32_t declared = -1;  // too short for a count
    if (bytes.size() >= 4) {
        const uint32_t count = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                               uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
        std::memcpy(&declared, &count, sizeof declared);
    }
    const int32_t kept = track ? track->keyCount : 0;
    int32_t notFinite = 0;
    // Counts keys whose value is NaN or infinite.
    for (int32_t i = 0; i < kept; ++i) notFinite += !std::isfinite(track->keys[i].value);
    std::string problems;
    if (declared != kept) problems = "damaged; " + std::to_string(kept) + " of its keys are kept";
    if (notFinite > 0) {
        problems += (problems.empty() ? "" : "; ") + std::to_string(notFinite) +
                    " of its keys hold no finite value (NaN or infinity), read as they are";
    }
    if (!problems.empty()) std::fprintf(stderr, "interlude: %s: %s\n", path, problems.c_str());
}

void ReportTracks() {
    for (int i = 0; i < kShowTrackCount; ++i) {
        const std::string path =
            std::string("res/") + kShowTrackSetName + "_" + kShowTrackNames[i] + ".track";
        // A rehearsal's own tracks come from its source, not these files.
        if (showTrackFromFile[i]) ReportTrack(showTracks[i], path.c_str());
    }
}

}  // namespace

void ReportStartupProblems(bool soundOpened) {
    // With no output at all, this single line stands for every sound, so the per-sound lines are
    // skipped.
    if (!soundOpened) {
        std::fprintf(stderr,
                     "interlude: no sound output at all; the show runs silent on "
                     "its own clock\n");
    } else {
        ReportSounds();
    }
    ReportTracks();
    for (const std::string& problem : TextureLoadProblems()) {
        std::fprintf(stderr, "interlude: %s; its texture stays empty\n", problem.c_str());
    }
    for (const std::string& problem : ShowTextProblems()) {
        std::fprintf(stderr, "interlude: %s\n", problem.c_str());
    }
    // An empty string means the break voice had no problem.
    if (!BreakVoiceProblem().empty()) {
        std::fprintf(stderr, "interlude: %s\n", BreakVoiceProblem().c_str());
    }
}
