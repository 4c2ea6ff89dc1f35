#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

std::string MakeTemporaryFolder(const std::string& prefix) {
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    std::mt19937_64 random(
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder = temp / (prefix + "-" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(folder, error)) return folder.generic_string();
    }
    ADD_FAILURE() << "no temporary folder could be made under " << temp;
    return {};
}
