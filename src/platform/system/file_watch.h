// Tells when a file has been written anew. Editors often save by writing a
// new file and renaming it over the old one, which a watch on the file itself
// would lose: Linux watches the file's folder with inotify; Windows looks at
// the file's write time and size a few times a second and waits until no one
// holds it open for writing. Main thread; never blocks.
#pragma once

#include <memory>
#include <string>

namespace platform {

class FileWatch {
public:
    FileWatch();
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
    struct State;  // each system's own
    std::unique_ptr<State> state_;
};

}  // namespace platform
