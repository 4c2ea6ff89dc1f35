/*
 * Windows side of putting files in place, through the wide Win32 calls with paths widened first.
 * No permission bits are kept here: InspectPath reports 0 and CreateNewFile ignores the ones asked
 * for. Both slash and backslash end a folder's name.
 */
#include "platform/system/file_replace.h"

#include <windows.h>

#include <algorithm>

#include "platform/system/wide_text_windows.h"

namespace platform {

const char kPathSeparators[] = "/\\";

bool InspectPath(const char* path, PathKind* kind, uint32_t* permissions, std::string* error) {
    *permissions = 0;
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *kind = PathKind::Missing;
        const DWORD code = GetLastError();
        // A missing folder on the way counts as missing, like a missing file.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
        *error = SystemErrorText(code);
        return false;
    }
    *kind = (attributes & FILE_ATTRIBUTE_DIRECTORY)       ? PathKind::Directory
            : (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? PathKind::Other
                                                          : PathKind::RegularFile;
    return true;
}

Created CreateNewFile(const char* path, std::string_view bytes, uint32_t, std::string* error) {
    const std::wstring wide = Widen(path);
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Either code means the name is in use.
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return Created::NameTaken;
        *error = SystemErrorText(code);
        return Created::Failed;
    }
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        ok = WriteFile(file, bytes.data() + done, want, &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    ok = ok && FlushFileBuffers(file);
    // The last error is taken before CloseHandle, which may change it.
    const DWORD code = GetLastError();
    ok = CloseHandle(file) && ok;
    if (ok) return Created::Yes;
    DeleteFileW(wide.c_str());
    *error = SystemErrorText(code);
    return Created::Failed;
}

Created LinkFile(const char* path, const char* link, std::string* error) {
    // CreateHardLinkW takes the new name first and the existing file second, the reverse of
    // link(); it fails where the file system has no hard links.
    if (CreateHardLinkW(Widen(link).c_str(), Widen(path).c_str(), nullptr)) return Created::Yes;
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return Created::NameTaken;
    *error = SystemErrorText(code);
    return Created::Failed;
}

bool MoveIntoPlace(const char* from, const char* to, std::string* error) {
    // REPLACE_EXISTING lets the move go over an old file; WRITE_THROUGH returns only once the move
    // has reached the disk.
    if (MoveFileExW(Widen(from).c_str(), Widen(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    *error = SystemErrorText(GetLastError());
    return false;
}

long ProcessId() {
    return static_cast<long>(GetCurrentProcessId());
}

}  // namespace platform
