/*
 * Linux side of whole-file reading and writing. Each call opens, works and closes within itself;
 * failures go through Fail, which puts the path before the reason and leaves error untouched when
 * it is null. Reads and writes loop over partial transfers and retry after EINTR.
 */
#include "platform/system/file_bytes.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace platform {

namespace {

bool Fail(const char* path, const std::string& reason, std::string* error) {
    if (error) *error = std::string(path) + ": " + reason;
    return false;
}

}  // namespace

bool ReadFileBytes(const char* path, std::vector<uint8_t>* bytes, std::string* error,
                   int64_t maxBytes) {
    bytes->clear();
    // Non-blocking, or opening a FIFO would wait for a writer; reads of a
    // regular file are not affected by it.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Fail(path, std::strerror(errno), error);
    struct stat info = {};
    // fstat on the open descriptor checks the very file that will be read, not a name that could
    // change in between.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!regular) {
        ::close(fd);
        return Fail(path, S_ISDIR(info.st_mode) ? "a directory, not a file" : "not a regular file",
                    error);
    }
    // The size limit is checked before any memory is taken.
    if (info.st_size > maxBytes) {
        ::close(fd);
        return Fail(path, "file too large", error);
    }
    // A size the allocator refuses becomes an ordinary failure rather than an exception.
    try {
        bytes->resize(static_cast<size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return Fail(path, "out of memory", error);
    }
    size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t got = ::read(fd, bytes->data() + done, bytes->size() - done);
        if (got < 0 && errno == EINTR) continue;
        // End of file or an error ends the loop; the bytes read so far are kept and the call still
        // returns true, so a file that shrank gives its shorter contents.
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    bytes->resize(done);
    return true;
}

bool WriteFileBytes(const char* path, std::span<const uint8_t> bytes, std::string* error) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return Fail(path, std::strerror(errno), error);
    // Both fwrite's count and fclose's result count, since buffered data may reach the file, and
    // fail, only on close.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    return ok ? true : Fail(path, "write failed", error);
}

bool CreatePrivateFile(const char* path, std::span<const uint8_t> bytes, std::string* error) {
    // O_EXCL makes creation fail when anything is at path, a symbolic link included, so nothing
    // existing is opened; 0600 applies as the file is made.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Fail(path, std::strerror(errno), error);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += static_cast<size_t>(wrote);
    }
    const bool ok = ::close(fd) == 0 && done == bytes.size();
    // Only a file this call made is removed, since O_EXCL guarantees it was new.
    if (!ok) ::unlink(path);
    return ok ? true : Fail(path, "write failed", error);
}

bool PathExists(const char* path) {
    struct stat info = {};
    return ::stat(path, &info) == 0;
}

bool RemoveFile(const char* path) {
    return ::unlink(path) == 0;
}

bool CheckWritable(const char* path, std::string* error) {
    auto cannot = [&](int why) {
        *error = std::string(path) + ": cannot be written (" + std::strerror(why) + ")";
        return false;
    };
    struct stat entry {};
    // lstat sees a link as itself; ENOENT means nothing at all is at path.
    if (::lstat(path, &entry) != 0) {
        if (errno != ENOENT) return cannot(errno);
        // Making the file with O_EXCL and removing it at once shows the folder takes new files
        // without touching anything that was there.
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return cannot(errno);
        ::close(fd);
        ::unlink(path);
        return true;
    }
    struct stat target {};
    // stat follows links: a folder behind the name is refused, and anything else is asked with
    // access, which neither opens nor waits.
    if (::stat(path, &target) == 0) {
        if (S_ISDIR(target.st_mode)) return cannot(EISDIR);
        return ::access(path, W_OK) == 0 || cannot(errno);
    }
    // stat failing on a name lstat found counts as a dangling link only when it is a link whose
    // target is missing; any other case reports errno.
    if (!S_ISLNK(entry.st_mode) || errno != ENOENT) return cannot(errno);
    // A link to a missing file: the write will make that file, in its folder.
    std::string linked(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path, linked.data(), linked.size());
    if (length < 0) return cannot(errno);
    linked.resize(static_cast<size_t>(length));
    // A relative target is read from the link's own folder: link out/a.bin pointing at b/c.bin
    // gives out/b/c.bin, whose folder out/b/ is then asked.
    if (linked[0] != '/') {
        const std::string from(path);
        const size_t slash = from.rfind('/');
        if (slash != std::string::npos) linked = from.substr(0, slash + 1) + linked;
    }
    const size_t slash = linked.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : linked.substr(0, slash + 1);
    // Write and search rights on the folder are what creating a file in it needs.
    return ::access(folder.c_str(), W_OK | X_OK) == 0 || cannot(errno);
}

}  // namespace platform
