#include "file_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_bytes.h"

namespace trackc {

namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

// The n-th name beside `path` for one of this call's own files:
// "<dir>/.<name>.<tag>-<pid>-<n>".
std::string BesideName(const std::string& path, const char* tag, int n) {
    size_t cut = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    return path.substr(0, cut) + "." + path.substr(cut) + "." + tag + "-" +
           std::to_string(getpid()) + "-" + std::to_string(n);
}

constexpr int kNameTries = 1000;

// A file created beside `path` under a name nothing held before, so that it
// is ours to remove. -1 with errno set when none could be made.
int CreateBeside(const std::string& path, const char* tag, std::string* made) {
    for (int n = 0; n < kNameTries; ++n) {
        std::string candidate = BesideName(path, tag, n);
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *made = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Writes `bytes` to a new file beside `path`, flushed to the disk, with the
// permissions of `mode` when it is not 0. False with errno set on failure,
// and no file left behind.
bool WriteBeside(const std::string& path, const char* tag, const std::string& bytes, mode_t mode,
                 std::string* made) {
    int fd = CreateBeside(path, tag, made);
    if (fd < 0) return false;
    bool ok = mode == 0 || ::fchmod(fd, mode) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (wrote == 0) errno = EIO;
            ok = false;
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    ok = ok && ::fsync(fd) == 0;
    int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(made->c_str());
        made->clear();
        errno = saved;
    }
    return ok;
}

// What stands at one place of the set, and what this call made for it.
struct Place {
    const FileContent* file = nullptr;
    bool existed = false;
    mode_t mode = 0;
    std::string fresh;   // the new content, until renamed into place
    std::string backup;  // the old content, while the set may still go back
};

// The old content kept aside: a second link to the file where the file
// system allows one, else a copy.
bool KeepOldContent(Place* place, std::string* error) {
    const std::string& path = place->file->path;
    for (int n = 0; n < kNameTries; ++n) {
        std::string candidate = BesideName(path, "old", n);
        if (::link(path.c_str(), candidate.c_str()) == 0) {
            place->backup = candidate;
            return true;
        }
        if (errno != EEXIST) break;
    }
    std::vector<uint8_t> old;
    std::string readError;
    if (!platform::ReadFileBytes(path.c_str(), &old, &readError)) {
        *error = "cannot keep the old " + readError;
        return false;
    }
    if (!WriteBeside(path, "old", std::string(old.begin(), old.end()), place->mode,
                     &place->backup)) {
        *error = "cannot keep the old " + path + ": " + Reason(errno);
        return false;
    }
    return true;
}

void RemoveMade(const std::string& made) {
    if (!made.empty()) ::unlink(made.c_str());
}

}  // namespace

bool ReplaceFileSetWith(const std::vector<FileContent>& files, std::string* error,
                        int (*renameFile)(const char* from, const char* to)) {
    std::vector<Place> places;
    for (const FileContent& file : files) {
        Place place;
        place.file = &file;
        struct stat info = {};
        if (::lstat(file.path.c_str(), &info) == 0) {
            if (!S_ISREG(info.st_mode)) {
                *error = file.path + " is " +
                         (S_ISDIR(info.st_mode) ? "a directory" : "not a regular file") +
                         ", so it cannot be replaced";
                return false;
            }
            place.existed = true;
            place.mode = info.st_mode & 07777;
        } else if (errno != ENOENT) {
            *error = "cannot write " + file.path + ": " + Reason(errno);
            return false;
        }
        places.push_back(place);
    }

    auto removeAllMade = [&] {
        for (Place& place : places) {
            RemoveMade(place.fresh);
            RemoveMade(place.backup);
        }
    };
    for (Place& place : places) {
        if (!WriteBeside(place.file->path, "new", place.file->bytes, place.mode, &place.fresh)) {
            *error = "cannot write " + place.file->path + ": " + Reason(errno);
            removeAllMade();
            return false;
        }
        if (place.existed && !KeepOldContent(&place, error)) {
            removeAllMade();
            return false;
        }
    }

    for (size_t i = 0; i < places.size(); ++i) {
        if (renameFile(places[i].fresh.c_str(), places[i].file->path.c_str()) == 0) {
            places[i].fresh.clear();
            continue;
        }
        *error = "cannot put " + places[i].file->path + " in place: " + Reason(errno);
        // Back to the old set: what was renamed into place goes again.
        for (size_t j = 0; j < i; ++j) {
            const std::string& path = places[j].file->path;
            bool back = places[j].existed ? renameFile(places[j].backup.c_str(), path.c_str()) == 0
                                          : ::unlink(path.c_str()) == 0;
            if (!back) {
                *error += "; and cannot put the old " + path + " back: " + Reason(errno) +
                          (places[j].existed ? "; it is kept as " + places[j].backup : "");
            }
            // Gone back into place, or kept for the author to restore.
            places[j].backup.clear();
        }
        removeAllMade();
        return false;
    }
    removeAllMade();
    return true;
}

bool ReplaceFileSet(const std::vector<FileContent>& files, std::string* error) {
    return ReplaceFileSetWith(
        files, error, [](const char* from, const char* to) { return std::rename(from, to); });
}

}  // namespace trackc
