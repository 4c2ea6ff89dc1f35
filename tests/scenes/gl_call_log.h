// Counts and records, while a log is open, the GL calls that shape a frame's
// cost: texture binds, client-array draws and immediate-mode primitives. The
// test executable defines these GL entry points itself, so every call from
// our code reaches the log first and then the driver's own function.
#pragma once

#include <GL/gl.h>

#include <array>
#include <vector>

struct GlCall {
    enum Kind { Bind, Draw, Begin };
    Kind kind;
    GLuint texture;                   // Bind: the name bound; Draw: the texture bound then
    GLenum mode;                      // Draw and Begin: the primitive
    const void* vertices;             // Draw: the vertex array pointer
    GLsizei count;                    // Draw: vertices drawn
    bool blend, lighting, texturing;  // Draw: state in force
    std::array<float, 4> colour;      // Draw: the current colour
};

void OpenGlCallLog();
std::vector<GlCall> CloseGlCallLog();
