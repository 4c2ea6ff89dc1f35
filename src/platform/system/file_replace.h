// Files put in place whole, for the track compiler: a new file under a
// fresh name, a second name for a file, a rename over an old one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The characters that end a folder's name in a path.
extern const char kPathSeparators[];

enum class PathKind { Missing, RegularFile, Directory, Other };

// What stands at `path` (a final symbolic link is not followed) and its
// permission bits (0 where the system has none). False with a one-line
// reason when that cannot be told.
bool InspectPath(const char* path, PathKind* kind, uint32_t* permissions, std::string* error);

enum class Created { Yes, NameTaken, Failed };

// Creates the file at `path`, which must not exist yet, holding `bytes`,
// flushed to the disk, with `permissions` where not 0. On failure no file is
// left and *error says why, without the path.
Created CreateNewFile(const char* path, std::string_view bytes, uint32_t permissions,
                      std::string* error);

// A second name, `link`, for the file at `path`, where the file system allows
// one.
Created LinkFile(const char* path, const char* link, std::string* error);

// Renames `from` to `to`, replacing a file there in one step. False with a
// reason, without the paths.
bool MoveIntoPlace(const char* from, const char* to, std::string* error);

// This process's id, for names of its own.
long ProcessId();

}  // namespace platform
