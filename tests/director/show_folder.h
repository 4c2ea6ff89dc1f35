// A folder to run the whole show in: res/ holding links to the repository's
// pictures and, as asked, its sounds, the test tones in their place, or no
// sound at all; and the tracks of a track text, compiled there by trackc.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temporary_folder.h"

enum class ShowSounds { Real, TestTones, None };

class ShowFolder {
public:
    ShowFolder(const std::string& tracksFile, ShowSounds sounds);

    // False, with the reason in error(), when the folder could not be made.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }
    // A file under res/.
    std::filesystem::path Res(const std::string& name) const { return path_ / "res" / name; }

private:
    TemporaryFolder folder_{"interlude-show"};
    std::filesystem::path path_;
    std::string error_;
};

// The walkthrough timeline of this folder's tests.
std::string WalkthroughTracks();

struct ShowResult {
    int code = -1;  // -1: still running when its time ran out
    double seconds = 0.0;
    std::string stdoutText;
    std::string stderrText;
};

// Runs the show's executable with `args` in `folder`, with `env` ("NAME=value")
// added to this process's environment.
ShowResult RunShow(const ShowFolder& folder, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, double timeoutSeconds);

// A capture's sound, decoded again from its file by ffmpeg: one channel
// at `rate` frames a second.
struct CapturedSound {
    int rate = 0;
    std::vector<int16_t> samples;
    // The tone's amplitude in the 10 ms around `seconds`; 0 outside the sound.
    double Level(double hz, double seconds) const;
    // The largest step from one sample to the next in [from, to) seconds.
    int LargestStep(double from, double to) const;
    double seconds() const { return rate > 0 ? double(samples.size()) / rate : 0.0; }
};
// False, with ffmpeg's words in *error, when it cannot be decoded.
bool DecodeCaptureSound(const std::filesystem::path& video, int rate, CapturedSound* sound,
                        std::string* error);

// The lines of a text, without their line ends (LF or CR LF).
std::vector<std::string> Lines(const std::string& text);
