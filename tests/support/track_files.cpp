/*
 * Writes a track file image in little-endian order: a 32-bit count, then for each key a 32-bit
 * row, the float's raw bits and a one-byte type, nine bytes per key. TemporaryResDirectory moves
 * into a fresh folder and back. LoadedTrack loads a track and frees its keys.
 */
#include "support/track_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

void AppendLittleEndian(std::string* out, uint32_t bits) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(bits >> (8 * i)));
}

}  // namespace

std::string TrackFileBytes(int32_t count, const std::vector<FileKey>& keys) {
    std::string bytes;
    // The count is written as given, so tests can write one that disagrees with the keys that
    // follow.
    AppendLittleEndian(&bytes, static_cast<uint32_t>(count));
    for (const FileKey& key : keys) {
        uint32_t valueBits;
        // memcpy copies the float's bit pattern unchanged.
        std::memcpy(&valueBits, &key.value, sizeof valueBits);
        AppendLittleEndian(&bytes, static_cast<uint32_t>(key.row));
        AppendLittleEndian(&bytes, valueBits);
        bytes.push_back(static_cast<char>(key.type));
    }
    return bytes;
}

std::string TrackFileBytes(const std::vector<FileKey>& keys) {
    return TrackFileBytes(static_cast<int32_t>(keys.size()), keys);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // ASSERT_TRUE returns only from this function, so the calling test carries on after the
    // failure.
    ASSERT_TRUE(out.good()) << path;
}

TemporaryResDirectory::TemporaryResDirectory() {
    previous_ = std::filesystem::current_path().string();
    // previous_ is recorded even when no folder was made, so the destructor's return is harmless.
    if (!folder_.ok()) return;
    std::filesystem::create_directory(folder_ / "res");
    std::filesystem::current_path(folder_.path());
}

TemporaryResDirectory::~TemporaryResDirectory() {
    // This runs before folder_ is destroyed, so the folder is left before it is removed.
    std::filesystem::current_path(previous_);
}

LoadedTrack::LoadedTrack(const char* path) {
    result = LoadKeyTrackFile(path, &track);
}

LoadedTrack::~LoadedTrack() {
    std::free(track.keys);
}
