// Track files written by the tests into a private res/ under a fresh
// temporary directory, which is the current directory while a test runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/temporary_folder.h"
#include "timeline/key_track.h"

struct FileKey {
    int32_t row;
    float value;
    uint8_t type;
};

// The file image: the count (the number of keys unless given), then the keys.
std::string TrackFileBytes(const std::vector<FileKey>& keys);
std::string TrackFileBytes(int32_t count, const std::vector<FileKey>& keys);
void WriteFile(const std::string& path, const std::string& bytes);

// Makes a temporary directory with an empty res/ and enters it; leaves and
// removes it again at the end of the scope.
class TemporaryResDirectory {
public:
    TemporaryResDirectory();
    ~TemporaryResDirectory();
    TemporaryResDirectory(const TemporaryResDirectory&) = delete;
    TemporaryResDirectory& operator=(const TemporaryResDirectory&) = delete;

private:
    TemporaryFolder folder_{"tracks"};
    std::string previous_;
};

// A track loaded from a file by LoadKeyTrackFile, freed at the end of the scope.
struct LoadedTrack {
    explicit LoadedTrack(const char* path);
    ~LoadedTrack();
    LoadedTrack(const LoadedTrack&) = delete;
    LoadedTrack& operator=(const LoadedTrack&) = delete;
    KeyTrack track{};
    int32_t result;
};
