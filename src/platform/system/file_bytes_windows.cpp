/*
 * Windows side of whole-file reading and writing, through the wide Win32 calls with UTF-8 paths
 * widened first. Fail puts the path before the reason and leaves error untouched when it is null,
 * and system error codes become text through SystemErrorText. Reads and writes go in pieces of at
 * most 1 GiB because ReadFile and WriteFile take a 32-bit count.
 */
#include "platform/system/file_bytes.h"

// sddl.h is declared with windows.h's macros: a block of its own after it.
#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <new>

#include "platform/system/wide_text_windows.h"

namespace platform {

namespace {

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
    // A folder is told apart before opening, so it gets a clear reason rather than the open's own
    // error.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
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
        const DWORD code = GetLastError();
        CloseHandle(file);
        return Fail(path, SystemErrorText(code), error);
    }
    // The size limit is checked before any memory is taken.
    if (size.QuadPart > maxBytes) {
        CloseHandle(file);
        return Fail(path, "file too large", error);
    }
    try {
        // A size the allocator refuses becomes a failure rather than an exception.
        bytes->resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        CloseHandle(file);
        return Fail(path, "out of memory", error);
    }
    size_t done = 0;
    while (done < bytes->size()) {
        // Each read asks for at most 1u << 30 bytes, which fits a DWORD: a 3 GiB file, were the
        // limit raised that far, would take three reads.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes->size() - done, 1u << 30));
        DWORD got = 0;
        // A failed read or one of zero bytes ends the loop; what was read is kept and the call
        // returns true, so a file that shrank gives its shorter contents.
        if (!ReadFile(file, bytes->data() + done, want, &got, nullptr) || got == 0) break;
        done += got;
    }
    CloseHandle(file);
    bytes->resize(done);
    return true;
}

bool WriteFileBytes(const char* path, std::span<const uint8_t> bytes, std::string* error) {
    // CREATE_ALWAYS makes the file or empties one that is there; others may read it meanwhile but
    // not write it.
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail(path, SystemErrorText(GetLastError()), error);
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        // A write that takes no bytes counts as a failure so the loop cannot spin; done still
        // moves on by whatever was written.
        ok = WriteFile(file, bytes.data() + done, want, &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    // The handle is closed even after a failed write, and a failed close fails the call too.
    ok = CloseHandle(file) && ok;
    return ok ? true : Fail(path, "write failed", error);
}

bool CreatePrivateFile(const char* path, std::span<const uint8_t> bytes, std::string* error) {
    // A protected access list with one entry: full access for the file's
    // owner; nothing inherited from the folder.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return Fail(path, SystemErrorText(GetLastError()), error);
    }
    SECURITY_ATTRIBUTES security = {sizeof security, descriptor, FALSE};
    // CREATE_NEW fails when anything is at path, so nothing is replaced, and a share mode of 0
    // keeps others out while it is written.
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // The open's error is saved before LocalFree, which may change the last error; the descriptor
    // is needed only while the file is made.
    const DWORD opened = GetLastError();
    LocalFree(descriptor);
    if (file == INVALID_HANDLE_VALUE) return Fail(path, SystemErrorText(opened), error);
    DWORD wrote = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
              wrote == bytes.size();
    ok = CloseHandle(file) && ok;
    // Only the file made here is removed, since CREATE_NEW guarantees it was new.
    if (!ok) DeleteFileW(Widen(path).c_str());
    return ok ? true : Fail(path, "write failed", error);
}

bool PathExists(const char* path) {
    return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RemoveFile(const char* path) {
    return DeleteFileW(Widen(path).c_str()) != 0;
}

bool CheckWritable(const char* path, std::string* error) {
    auto cannot = [&](DWORD why) {
        *error = std::string(path) + ": cannot be written (" + SystemErrorText(why) + ")";
        return false;
    };
    const std::wstring wide = Widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // Nothing at the name: a file is made with CREATE_NEW and deleted at once, testing the folder
    // without touching anything that existed.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD why = GetLastError();
        // Any other reason, such as a missing folder or denied access, is reported as it is.
        if (why != ERROR_FILE_NOT_FOUND) return cannot(why);
        HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return cannot(GetLastError());
        CloseHandle(file);
        DeleteFileW(wide.c_str());
        return true;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return cannot(ERROR_DIRECTORY);
    // The read-only attribute would refuse the write whatever the access list allows.
    if (attributes & FILE_ATTRIBUTE_READONLY) return cannot(ERROR_ACCESS_DENIED);
    // Opened as it is, neither made nor cut; the folder's rights decide.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD why = GetLastError();
        // A link to a missing file: the write makes it, and says so if it cannot.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && why == ERROR_FILE_NOT_FOUND) {
            return true;
        }
        return cannot(why);
    }
    CloseHandle(file);
    return true;
}

}  // namespace platform
