// A fresh folder under the system's temporary folder, on Linux and Windows.
#pragma once

#include <string>

// "<temp>/<prefix>-<n>", made empty; its path with '/' between folders.
std::string MakeTemporaryFolder(const std::string& prefix);
