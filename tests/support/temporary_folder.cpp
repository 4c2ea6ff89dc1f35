/*
 * Makes a uniquely named folder by trying random suffixes until create_directory makes a new one,
 * and removes the whole tree when destroyed. On failure the path stays empty, which both ok() and
 * the destructor check.
 */
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    std::mt19937_64 random(
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder = temp / (prefix + "-" + std::to_string(random()));
        std::error_code error;
        // create_directory returns false for a folder that already exists, so a clash moves on to
        // another number.
        if (std::filesystem::create_directory(folder, error)) {
            path_ = folder.generic_string();
            return;
        }
    }
    ADD_FAILURE() << "no temporary folder could be made under " << temp;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}
