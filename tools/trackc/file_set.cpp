#include "file_set.h"

#include <cstdint>
#include <cstring>

#include "platform/system/file_bytes.h"
#include "platform/system/file_replace.h"

namespace trackc {

namespace {

// The n-th name beside `path` for one of this call's own files:
// "<dir>/.<name>.<tag>-<pid>-<n>".
std::string BesideName(const std::string& path, const char* tag, int n) {
    const size_t separator = path.find_last_of(platform::kPathSeparators);
    const size_t cut = separator == std::string::npos ? 0 : separator + 1;
    return path.substr(0, cut) + "." + path.substr(cut) + "." + tag + "-" +
           std::to_string(platform::ProcessId()) + "-" + std::to_string(n);
}

constexpr int kNameTries = 1000;

// Writes `bytes` to a new file beside `path`, under a name nothing held
// before, so that it is ours to remove: flushed to the disk, with the
// permissions of `mode` when it is not 0. False with the reason on failure,
// and no file left behind.
bool WriteBeside(const std::string& path, const char* tag, const std::string& bytes, uint32_t mode,
                 std::string* made, std::string* reason) {
    for (int n = 0; n < kNameTries; ++n) {
        std::string candidate = BesideName(path, tag, n);
        switch (platform::CreateNewFile(candidate.c_str(), bytes, mode, reason)) {
            case platform::Created::Yes:
                *made = candidate;
                return true;
            case platform::Created::NameTaken:
                continue;
            case platform::Created::Failed:
                return false;
        }
    }
    *reason = "no free name beside it";
    return false;
}

// What stands at one place of the set, and what this call made for it.
struct Place {
    const FileContent* file = nullptr;
    bool existed = false;
    uint32_t mode = 0;
    std::string fresh;   // the new content, until renamed into place
    std::string backup;  // the old content, while the set may still go back
};

// The old content kept aside: a second link to the file where the file
// system allows one, else a copy.
bool KeepOldContent(Place* place, std::string* error) {
    const std::string& path = place->file->path;
    std::string reason;
    for (int n = 0; n < kNameTries; ++n) {
        std::string candidate = BesideName(path, "old", n);
        const platform::Created linked =
            platform::LinkFile(path.c_str(), candidate.c_str(), &reason);
        if (linked == platform::Created::Yes) {
            place->backup = candidate;
            return true;
        }
        if (linked == platform::Created::Failed) break;
    }
    std::vector<uint8_t> old;
    std::string readError;
    if (!platform::ReadFileBytes(path.c_str(), &old, &readError)) {
        *error = "cannot keep the old " + readError;
        return false;
    }
    if (!WriteBeside(path, "old", std::string(old.begin(), old.end()), place->mode, &place->backup,
                     &reason)) {
        *error = "cannot keep the old " + path + ": " + reason;
        return false;
    }
    return true;
}

void RemoveMade(const std::string& made) {
    if (!made.empty()) platform::RemoveFile(made.c_str());
}

}  // namespace

bool ReplaceFileSetWith(const std::vector<FileContent>& files, std::string* error,
                        RenameRoutine renameFile) {
    std::vector<Place> places;
    for (const FileContent& file : files) {
        Place place;
        place.file = &file;
        platform::PathKind kind = platform::PathKind::Missing;
        std::string reason;
        if (!platform::InspectPath(file.path.c_str(), &kind, &place.mode, &reason)) {
            *error = "cannot write " + file.path + ": " + reason;
            return false;
        }
        if (kind == platform::PathKind::Directory || kind == platform::PathKind::Other) {
            *error =
                file.path + " is " +
                (kind == platform::PathKind::Directory ? "a directory" : "not a regular file") +
                ", so it cannot be replaced";
            return false;
        }
        place.existed = kind == platform::PathKind::RegularFile;
        places.push_back(place);
    }

    auto removeAllMade = [&] {
        for (Place& place : places) {
            RemoveMade(place.fresh);
            RemoveMade(place.backup);
        }
    };
    for (Place& place : places) {
        std::string reason;
        if (!WriteBeside(place.file->path, "new", place.file->bytes, place.mode, &place.fresh,
                         &reason)) {
            *error = "cannot write " + place.file->path + ": " + reason;
            removeAllMade();
            return false;
        }
        if (place.existed && !KeepOldContent(&place, error)) {
            removeAllMade();
            return false;
        }
    }

    for (size_t i = 0; i < places.size(); ++i) {
        std::string reason;
        if (renameFile(places[i].fresh.c_str(), places[i].file->path.c_str(), &reason)) {
            places[i].fresh.clear();
            continue;
        }
        *error = "cannot put " + places[i].file->path + " in place: " + reason;
        // Back to the old set: what was renamed into place goes again.
        for (size_t j = 0; j < i; ++j) {
            const std::string& path = places[j].file->path;
            std::string backReason = "cannot remove it";
            bool back = places[j].existed
                            ? renameFile(places[j].backup.c_str(), path.c_str(), &backReason)
                            : platform::RemoveFile(path.c_str());
            if (!back) {
                *error += "; and cannot put the old " + path + " back: " + backReason +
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
    return ReplaceFileSetWith(files, error, platform::MoveIntoPlace);
}

}  // namespace trackc
