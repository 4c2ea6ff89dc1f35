#pragma once

#include <cstdint>

// Where the 16:9 picture lands in a window of the given size: the full
// window when its shape is 16:9 (ratio in [1.77, 1.78)), otherwise the full
// width with a 16:9 height centred vertically (negative y crops on wider
// screens).
struct ViewportLayout {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    float aspect = 0.0f;
};

ViewportLayout ComputeViewport(int32_t width, int32_t height);
