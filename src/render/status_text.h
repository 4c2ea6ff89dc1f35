// Small lines of text along the top of the picture, over a dark band: a
// rehearsal's status and error lines, drawn over a finished frame. They
// leave every GL state as they found it, so the show's next frame is the
// same with them or without. Main thread only.
#pragma once

#include <span>
#include <string>

struct StatusLine {
    std::string text;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
};

// Draws the lines top down in font A, an em a 33rd of the picture's height
// (at least 18 pixels); a line too long for the picture's width smaller.
void DrawStatusLines(std::span<const StatusLine> lines);
