// A fresh folder under the system's temporary folder, on Linux and Windows,
// removed with all it holds at the end of its scope.
#pragma once

#include <string>

class TemporaryFolder {
public:
    // "<temp>/<prefix>-<n>", made empty; a test failure when none can be made.
    explicit TemporaryFolder(const std::string& prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    // The folder's path with '/' between folders; empty when it could not be made.
    const std::string& path() const { return path_; }
    // A path inside it.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
