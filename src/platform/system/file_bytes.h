// Files read and written whole: pictures, sounds, track files, the track
// compiler's sources and the stills all come and go this way. Paths are UTF-8
// on every system.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Nothing bigger is read unless the caller allows more.
constexpr int64_t kMaxFileBytes = int64_t{512} << 20;

// Reads the whole regular file at `path`, of at most `maxBytes`. Only regular
// files: a FIFO or a device could block or never end. A file that shrinks
// while it is read is taken as far as it went. On failure returns false,
// leaves *bytes empty and, when `error` is given, says why in one line that
// starts with the path.
bool ReadFileBytes(const char* path, std::vector<uint8_t>* bytes, std::string* error = nullptr,
                   int64_t maxBytes = kMaxFileBytes);

// Writes `bytes` as the whole file at `path`. False, with a one-line reason
// that starts with the path, when the file cannot be written or the disk
// takes less than all of it.
bool WriteFileBytes(const char* path, std::span<const uint8_t> bytes, std::string* error = nullptr);

// Makes a new file at `path` that only its owner can read or write (Linux:
// mode 0600; Windows: an access list naming the owner alone) and writes
// `bytes` to it. Never replaces what is there: false, with a one-line reason
// that starts with the path, when anything is, or when the write fails (the
// part-written file is removed then).
bool CreatePrivateFile(const char* path, std::span<const uint8_t> bytes, std::string* error);

// Whether something, file or folder, is at `path`.
bool PathExists(const char* path);

// Removes the file at `path`; false when there was none or it stays.
bool RemoveFile(const char* path);

// Whether a file can be written at `path`, before minutes of work go into it.
// It never waits and changes nothing there: what is there (a file, a FIFO, a
// device) is asked, not opened; a name with nothing there is made and removed
// again; a link to a missing file, which the write will make, has the folder
// of that file asked.
bool CheckWritable(const char* path, std::string* error);

}  // namespace platform
