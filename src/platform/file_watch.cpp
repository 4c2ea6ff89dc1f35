/*
 * Reports whether one file has been rewritten by watching its folder through a non-blocking
 * inotify descriptor and filtering the folder's events by the file's name. Watch splits the path
 * and opens a fresh descriptor, closing any earlier one. Changed drains every queued event on each
 * call, so Watch must succeed first and each change is reported once.
 */
#include "platform/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

FileWatch::~FileWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileWatch::Watch(const std::string& path, std::string* error) {
    // Split at the last slash: "logs/a.txt" watches "logs" for "a.txt", "/a.txt" watches "/", and
    // a bare "a.txt" watches ".". On failure the reason goes to *error, so error must not be null.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    if (fd_ >= 0) ::close(fd_);
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0 || inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        *error = folder + ": cannot watch for changes (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

bool FileWatch::Changed() {
    if (fd_ < 0) return false;
    bool changed = false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) break;  // nothing more waiting (EAGAIN), or the watch is gone
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An overflowing queue may have dropped the event that mattered.
            if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && name_ == event->name))
                changed = true;
            // Events vary in length: a header, then len bytes of null-padded name. name_ ==
            // event->name therefore compares only up to the first null.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}

}  // namespace platform
