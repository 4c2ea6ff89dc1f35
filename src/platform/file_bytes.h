// Reading a file whole: pictures, sounds, track files and the track
// compiler's sources all come in this way.
#pragma once

#include <cstdint>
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

}  // namespace platform
