// Tells when a file has been written anew, by watching its folder with
// inotify: editors often save by writing a new file and renaming it over the
// old one, which a watch on the file itself would lose. Main thread; never
// blocks.
#pragma once

#include <string>

namespace platform {

class FileWatch {
public:
    FileWatch() = default;
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Starts watching `path`'s folder for that name. False, with a one-line
    // reason, when the folder cannot be watched.
    bool Watch(const std::string& path, std::string* error);
    // True when the file has been written and closed, or moved or renamed
    // into place, since the last call; changes to other names in the folder
    // do not count.
    bool Changed();

private:
    int fd_ = -1;
    std::string name_;
};

}  // namespace platform
