// Counts and records, while a log is open, the GL calls that shape a frame:
// texture binds, client-array draws, immediate-mode primitives, clears and
// the text drawn from display lists. The test executable defines these GL
// entry points itself, so every call from our code reaches the log first and
// then the driver's own function.
#pragma once

#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

struct GlCall {
    enum Kind { Bind, Draw, Begin, Clear, Text };
    Kind kind;
    GLuint texture;                   // Bind: the name bound; Draw: the texture bound then
    GLenum mode;                      // Draw and Begin: the primitive
    const void* vertices;             // Draw: the vertex array pointer
    GLsizei count;                    // Draw: vertices drawn
    bool blend, lighting, texturing;  // Draw: state in force
    std::array<float, 4> colour;      // Draw: the current colour
    GLbitfield buffers;               // Clear: the buffers cleared
    std::string text;  // Text: the lists of glCallLists, one byte each (0x1A past 255)
};

void OpenGlCallLog();
std::vector<GlCall> CloseGlCallLog();
