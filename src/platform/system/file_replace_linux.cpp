/*
 * Linux side of putting files in place: looking at a path without following a final link, creating
 * a new file flushed to the disk, adding a hard link, and renaming over an old file. Creating and
 * linking report NameTaken apart from other failures, so a caller can try another name; reasons
 * carry the system's text without the path.
 */
#include "platform/system/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

const char kPathSeparators[] = "/";

bool InspectPath(const char* path, PathKind* kind, uint32_t* permissions, std::string* error) {
    struct stat info = {};
    *permissions = 0;
    if (::lstat(path, &info) != 0) {
        *kind = PathKind::Missing;
        // A missing path is an answer, not a failure.
        if (errno == ENOENT) return true;
        *error = std::strerror(errno);
        return false;
    }
    *kind = S_ISREG(info.st_mode)   ? PathKind::RegularFile
            : S_ISDIR(info.st_mode) ? PathKind::Directory
                                    : PathKind::Other;
    *permissions = info.st_mode & 07777;
    return true;
}

Created CreateNewFile(const char* path, std::string_view bytes, uint32_t permissions,
                      std::string* error) {
    // 0666 is cut by the umask; the requested permissions are set afterwards with fchmod, which
    // the umask does not touch, so they come out exactly.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return Created::NameTaken;
        *error = std::strerror(errno);
        return Created::Failed;
    }
    bool ok = permissions == 0 || ::fchmod(fd, permissions) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            // A write of zero bytes gets EIO so that the reason says something.
            if (wrote == 0) errno = EIO;
            ok = false;
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    ok = ok && ::fsync(fd) == 0;
    // errno is saved before close can change it; when it is 0, the reason comes from close's own
    // errno.
    const int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok) return Created::Yes;
    ::unlink(path);
    *error = std::strerror(saved ? saved : errno);
    return Created::Failed;
}

Created LinkFile(const char* path, const char* link, std::string* error) {
    if (::link(path, link) == 0) return Created::Yes;
    if (errno == EEXIST) return Created::NameTaken;
    *error = std::strerror(errno);
    return Created::Failed;
}

bool MoveIntoPlace(const char* from, const char* to, std::string* error) {
    // rename replaces to in one step, within one file system.
    if (std::rename(from, to) == 0) return true;
    *error = std::strerror(errno);
    return false;
}

long ProcessId() {
    return static_cast<long>(::getpid());
}

}  // namespace platform
