// Text laid out for a terminal of 80 columns, as --help is.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t kUsageWidth = 80;

// The words of a text.
std::vector<std::string> Words(const std::string& text);

// Pieces that are not to be broken, in lines of at most kUsageWidth
// columns: the first line starts at column `start`, every further one
// after `indent` spaces.
std::string Wrap(const std::vector<std::string>& pieces, size_t start, size_t indent);
