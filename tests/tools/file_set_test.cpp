// A set of track files goes into place whole or not at all.
#include "file_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/system/file_replace.h"
#include "support/track_files.h"

namespace {

// Every file under res/ with its content.
std::map<std::string, std::string> ResFiles() {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator("res")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        files[entry.path().filename().string()] = content.str();
    }
    return files;
}

// Renames like the system, but fails on the third call.
int calls = 0;
bool FailThirdRename(const char* from, const char* to, std::string* reason) {
    if (++calls == 3) {
        *reason = std::strerror(EXDEV);
        return false;
    }
    return platform::MoveIntoPlace(from, to, reason);
}

const std::vector<trackc::FileContent> kSet = {
    {"res/a.track", "new a"},
    {"res/b.track", "new b"},
    {"res/c.track", "new c"},
};

TEST(FileSet, ReplacesEveryFileAndLeavesNothingElse) {
    TemporaryResDirectory dir;
    WriteFile("res/a.track", "old a");
    chmod("res/a.track", 0640);
    std::string error;
    ASSERT_TRUE(trackc::ReplaceFileSet(kSet, &error)) << error;
    EXPECT_EQ(ResFiles(), (std::map<std::string, std::string>{
                              {"a.track", "new a"}, {"b.track", "new b"}, {"c.track", "new c"}}));
    struct stat info = {};
    ASSERT_EQ(stat("res/a.track", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
}

TEST(FileSet, AFailedRenameTakesBackTheFilesAlreadyInPlace) {
    TemporaryResDirectory dir;
    WriteFile("res/a.track", "old a");
    WriteFile("res/c.track", "old c");
    // Names like those the set uses for its own files are not its to remove.
    const std::string lookalike = "res/.b.track.new-" + std::to_string(getpid()) + "-0";
    WriteFile(lookalike, "someone's");
    const auto before = ResFiles();

    calls = 0;
    std::string error;
    EXPECT_FALSE(trackc::ReplaceFileSetWith(kSet, &error, &FailThirdRename));
    EXPECT_EQ(error, "cannot put res/c.track in place: Invalid cross-device link");
    EXPECT_EQ(ResFiles(), before);
}

TEST(FileSet, AFileThatCannotBeWrittenChangesNothing) {
    TemporaryResDirectory dir;
    WriteFile("res/a.track", "old a");
    // The name beside it would exceed the longest name a directory takes.
    const std::string longName = "res/" + std::string(245, 'x') + ".track";
    const auto before = ResFiles();
    std::string error;
    EXPECT_FALSE(trackc::ReplaceFileSet({{"res/a.track", "new a"}, {longName, "new"}}, &error));
    EXPECT_EQ(error, "cannot write " + longName + ": File name too long");
    EXPECT_EQ(ResFiles(), before);
}

}  // namespace
