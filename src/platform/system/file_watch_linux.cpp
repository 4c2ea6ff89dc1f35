/*
 * Reports whether one file was rewritten. It uses inotify on the folder that holds the file, not
 * on the file itself, so a save that renames another file onto it is still seen. Watch splits the
 * path into folder and name and opens a fresh non-blocking descriptor. Changed then drains every
 * queued event and answers true when one names the file or the queue overflowed. Before Watch is
 * called, Changed returns false.
 */
#include "platform/system/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

struct FileWatch::State {
    int fd = -1;
    std::string name;
};

FileWatch::FileWatch() : state_(std::make_unique<State>()) {}

FileWatch::~FileWatch() {
    if (state_->fd >= 0) ::close(state_->fd);
}

bool FileWatch::Watch(const std::string& path, std::string* error) {
    const size_t slash = path.rfind('/');
    // A bare name watches ".", and "/name" watches "/" itself rather than an empty folder.
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    state_->name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (state_->fd >= 0) ::close(state_->fd);
    state_->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state_->fd < 0 ||
        inotify_add_watch(state_->fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        *error = folder + ": cannot watch for changes (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

bool FileWatch::Changed() {
    if (state_->fd < 0) return false;
    bool changed = false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(state_->fd, buffer, sizeof buffer);
        if (got <= 0) break;  // nothing more waiting (EAGAIN), or the watch is gone
        // Each record is a header followed by len bytes of name; the loop stops when a whole
        // header no longer fits in what was read.
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An overflowing queue may have dropped the event that mattered.
            if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && state_->name == event->name))
                changed = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}

}  // namespace platform
