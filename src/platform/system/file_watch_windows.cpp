#include "platform/system/file_watch.h"

#include <windows.h>

#include "platform/system/wide_text_windows.h"

namespace platform {

namespace {

// Often enough that a saved edit shows at once, seldom enough to cost nothing.
constexpr ULONGLONG kLookEveryMs = 250;

// What a look at the file finds: its write time and size, or nothing.
struct Stamp {
    bool present = false;
    ULONGLONG writeTime = 0;
    ULONGLONG size = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp Look(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return {};
    }
    Stamp stamp;
    stamp.present = true;
    stamp.writeTime =
        ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32 | data.ftLastWriteTime.dwLowDateTime;
    stamp.size = ULONGLONG{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
    return stamp;
}

// False while anyone still has the file open for writing: an editor in the
// middle of a save. Opening it without sharing write access fails then.
bool NoOneWriting(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

}  // namespace

struct FileWatch::State {
    std::wstring path;
    bool watching = false;
    ULONGLONG lastLook = 0;
    Stamp seen;      // at the last look
    Stamp reported;  // of the content last reported, or as first seen
};

FileWatch::FileWatch() : state_(std::make_unique<State>()) {}

FileWatch::~FileWatch() = default;

bool FileWatch::Watch(const std::string& path, std::string* error) {
    const size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? path.substr(0, 1)
                                                          : path.substr(0, slash);
    const DWORD attributes = GetFileAttributesW(Widen(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *error = folder + ": cannot watch for changes (" + SystemErrorText(GetLastError()) + ")";
        state_->watching = false;
        return false;
    }
    state_->path = Widen(path);
    state_->seen = state_->reported = Look(state_->path);
    state_->lastLook = GetTickCount64();
    state_->watching = true;
    return true;
}

bool FileWatch::Changed() {
    State& s = *state_;
    if (!s.watching) return false;
    const ULONGLONG now = GetTickCount64();
    if (now - s.lastLook < kLookEveryMs) return false;
    s.lastLook = now;
    const Stamp stamp = Look(s.path);
    // A file being written changes from one look to the next; it counts once
    // it has held still for a look and its writer has let it go. A file
    // taken away (a save that renames) counts when the new one is in place.
    const bool settled = stamp == s.seen;
    s.seen = stamp;
    if (!stamp.present || !settled || stamp == s.reported || !NoOneWriting(s.path)) return false;
    s.reported = stamp;
    return true;
}

}  // namespace platform
