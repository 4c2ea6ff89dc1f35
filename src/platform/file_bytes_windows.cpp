/*
 * Windows side of the whole-file helpers: each takes a narrow path and widens it before calling
 * the system, and each failure returns false with a one-line reason that starts with the path.
 * ReadFileBytes refuses directories and non-disk handles, sizes its buffer from the file's size
 * and keeps whatever the reads gave. WriteFileBytes replaces the file. CheckWritable probes by
 * creating or opening the path, deleting only a file it created itself.
 */
#include "platform/file_bytes.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "platform/wide_text_windows.h"

namespace platform {

namespace {

// `error` may be null; the result is always false, so callers can return it directly.
bool Fail(const char* path, const std::string& reason, std::string* error) {
    if (error) *error = std::string(path) + ": " + reason;
    return false;
}

// Opened for reading while others may go on reading, writing, renaming or
// deleting it: an editor saving the file must never find it locked by us.
HANDLE OpenForReading(const char* path) {
    return CreateFileW(Widen(path).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool ReadFileBytes(const char* path, std::vector<uint8_t>* bytes, std::string* error,
                   int64_t maxBytes) {
    bytes->clear();
    const std::wstring wide = Widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // If the attributes cannot be read, the check is skipped and the open below reports the reason
    // instead.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Fail(path, "a directory, not a file", error);
    }
    HANDLE file = OpenForReading(path);
    if (file == INVALID_HANDLE_VALUE) return Fail(path, SystemErrorText(GetLastError()), error);
    // Pipes and devices could block or never end.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return Fail(path, "not a regular file", error);
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file, &size)) {
        // The code is taken before CloseHandle, which may change the last error.
        const DWORD code = GetLastError();
        CloseHandle(file);
        return Fail(path, SystemErrorText(code), error);
    }
    if (size.QuadPart > maxBytes) {
        CloseHandle(file);
        return Fail(path, "file too large", error);
    }
    try {
        // The size is already at most maxBytes here, and a failed allocation becomes a reason
        // rather than an exception.
        bytes->resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        CloseHandle(file);
        return Fail(path, "out of memory", error);
    }
    size_t done = 0;
    while (done < bytes->size()) {
        // Each read asks for at most 1 GiB so the count fits a DWORD; a 3 GiB file allowed by
        // maxBytes takes three reads.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes->size() - done, 1u << 30));
        DWORD got = 0;
        // A failed read, or one that gives nothing because the file shrank, ends the loop, and the
        // bytes read so far are still returned as success.
        if (!ReadFile(file, bytes->data() + done, want, &got, nullptr) || got == 0) break;
        done += got;
    }
    CloseHandle(file);
    bytes->resize(done);
    return true;
}

bool WriteFileBytes(const char* path, std::span<const uint8_t> bytes, std::string* error) {
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail(path, SystemErrorText(GetLastError()), error);
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        // A write that reports zero bytes stops the loop instead of spinning.
        ok = WriteFile(file, bytes.data() + done, want, &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    // CloseHandle runs even after a failed write, and its own failure also counts.
    ok = CloseHandle(file) && ok;
    return ok ? true : Fail(path, "write failed", error);
}

bool PathExists(const char* path) {
    return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RemoveFile(const char* path) {
    return DeleteFileW(Widen(path).c_str()) != 0;
}

bool CheckWritable(const char* path, std::string* error) {
    const std::wstring wide = Widen(path);
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool made = file != INVALID_HANDLE_VALUE;
    // An existing file is reopened without truncation, so its contents are left as they were.
    if (!made && GetLastError() == ERROR_FILE_EXISTS) {
        file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        *error =
            std::string(path) + ": cannot be written (" + SystemErrorText(GetLastError()) + ")";
        return false;
    }
    CloseHandle(file);
    // Only a file this call created is deleted.
    if (made) DeleteFileW(wide.c_str());
    return true;
}

}  // namespace platform
