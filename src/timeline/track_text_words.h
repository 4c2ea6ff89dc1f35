// The words of track text that its parser and its writer share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "timeline/key_track.h"
#include "timeline/show_tracks.h"

namespace trackc {

struct InterpolationName {
    std::string_view name;
    int32_t type;
};

constexpr InterpolationName kInterpolationNames[] = {
    {"hold", INTERP_HOLD},
    {"linear", INTERP_LINEAR},
    {"smooth", INTERP_SMOOTHSTEP},
    {"ease-in", INTERP_EASE_IN},
};
// Any other type byte, which only a binary file can hold, is written
// "raw:<n>"; the show reads it as 0.0 up to the next key.
constexpr std::string_view kRawTypePrefix = "raw:";

// A value's exact bits, for those no decimal number gives (infinities and
// NaNs, which only a binary file can hold): "bits:" and eight hex digits.
constexpr std::string_view kBitsPrefix = "bits:";

// 20 rows a second is 5 hundredths of a second a row.
constexpr int64_t kHundredthsPerRow = 100 / static_cast<int64_t>(ROWS_PER_SECOND);

// The items with `separator` between them.
std::string Join(const std::vector<std::string>& items, std::string_view separator);

}  // namespace trackc
