// Putting a set of files in place together: either every file of the set is
// replaced, or none changes.
#pragma once

#include <string>
#include <vector>

namespace trackc {

struct FileContent {
    std::string path;
    std::string bytes;
};

// Writes each file beside its place under a fresh name of its own, then
// renames them into place one by one. When a step fails, the files already
// renamed get their old content back (or go again, where there was none)
// and the fresh files are removed, so the set is as it was. Only files this
// call created are ever removed. A place that holds anything but a regular
// file (a directory, say) fails the set before anything is written. False
// with *error saying what failed.
bool ReplaceFileSet(const std::vector<FileContent>& files, std::string* error);

// The same with the rename step given, so that tests can make it fail: it
// renames `from` over `to`, or gives the reason it could not.
using RenameRoutine = bool (*)(const char* from, const char* to, std::string* reason);
bool ReplaceFileSetWith(const std::vector<FileContent>& files, std::string* error,
                        RenameRoutine renameFile);

}  // namespace trackc
