#include "render/status_text.h"

#include <GL/gl.h>

#include <algorithm>

#include "render/outline_text.h"

namespace {

// Eye-space depth of the text. An em is a 33rd of the picture's height, but
// no less than 18 pixels, where the dot-matrix face stays legible.
constexpr float kDepth = 8.0f;
constexpr float kEmsPerPicture = 33.0f;
constexpr float kSmallestEmPixels = 18.0f;
// Lines are this many ems apart; the band reaches this far past them.
constexpr float kLineEms = 1.25f;
constexpr float kMarginEms = 0.5f;
constexpr float kBandAlpha = 0.6f;

float TextEms(const std::string& text) {
    float width = 0.0f;
    for (const unsigned char c : text) width += outlineFontA.metrics[c].cellIncrementX;
    return width;
}

}  // namespace

void DrawStatusLines(std::span<const StatusLine> lines) {
    if (lines.empty()) return;
    // The picture's edges at the text's depth, from the show's projection.
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    const float halfWidth = kDepth / projection[0];
    const float halfHeight = kDepth / projection[5];

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float unitsPerPixel = 2.0f * halfHeight / static_cast<float>(std::max(viewport[3], 1));
    const float em =
        std::max(2.0f * halfHeight / kEmsPerPicture, kSmallestEmPixels * unitsPerPixel);
    const float left = -halfWidth + kMarginEms * em;
    const float usable = 2.0f * (halfWidth - kMarginEms * em);
    const float bottom = halfHeight - (kLineEms * lines.size() + kMarginEms) * em;

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, kBandAlpha);
    glBegin(GL_QUADS);
    glVertex3f(-halfWidth, bottom, -kDepth);
    glVertex3f(halfWidth, bottom, -kDepth);
    glVertex3f(halfWidth, halfHeight, -kDepth);
    glVertex3f(-halfWidth, halfHeight, -kDepth);
    glEnd();
    glDisable(GL_BLEND);

    for (size_t i = 0; i < lines.size(); ++i) {
        const float baseline = halfHeight - kLineEms * em * static_cast<float>(i + 1);
        glPushMatrix();
        glTranslatef(left, baseline, -kDepth);
        // A line too long for the picture comes out smaller.
        const float width = TextEms(lines[i].text);
        const float size = width * em > usable ? usable / width : em;
        glScalef(size, size, size);
        glColor3f(lines[i].red, lines[i].green, lines[i].blue);
        DrawOutlineText(lines[i].text.c_str(), false, -1);
        glPopMatrix();
    }
    glPopMatrix();
    glPopAttrib();
}
