// A frame drawn ahead, unseen. llvmpipe compiles a shader for every
// combination of GL state it meets, the first time it meets it: the show's
// first frame would pay for all of them. Drawn once while the pictures still
// load, it finds them ready. Main thread only.
#pragma once

#include <cstdint>

// Binds the show's texture `number` (assets/texture_numbers.h) to
// GL_TEXTURE_2D; while a frame is drawn ahead, a stand-in for it.
void BindShowTexture(uint32_t number);

// While one lives, what is drawn lands nowhere: the viewport is one pixel and
// the scissor box empty, so neither the colour nor the depth buffer changes.
// The show's textures are bound as stand-ins that sample as they do (format,
// filters, wrap and levels), so that no picture the loader is still
// uploading is touched. At its end every GL state is as before: attributes,
// client arrays and pointers, the three matrix stacks.
class FrameDrawnAhead {
public:
    FrameDrawnAhead();
    ~FrameDrawnAhead();
    FrameDrawnAhead(const FrameDrawnAhead&) = delete;
    FrameDrawnAhead& operator=(const FrameDrawnAhead&) = delete;
};
