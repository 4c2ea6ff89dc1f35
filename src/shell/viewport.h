// The 16:9 picture in a window of any shape, and a context set up as the
// show's start-up leaves it.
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

// Viewport and projection for the 16:9 picture in a window of that size;
// width 0 takes the desktop mode's size. Leaves the model-view matrix
// selected, at the identity.
void SetupViewport(int32_t width, int32_t height);

// The shell's part of start-up on the show's fresh context: the viewport
// and projection, then the depth state.
void SetupShowContext(int32_t width, int32_t height);

// The current context as start-up leaves it for the first frame: the
// shell's part, then the global state the director's start-up sets. Tools,
// benchmarks and tests call it to draw as the show draws.
void PrepareShowContext(int32_t width, int32_t height);
