#include "render/frame_ahead.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "app/app_context.h"
#include "assets/texture_loader.h"
#include "assets/texture_numbers.h"

namespace {

bool drawingAhead = false;

// A 2 x 2 picture in the loader's format, with a level below it where the
// loader gives the pictures their levels: the driver chooses its sampling
// by the format, the filters, the wrap and whether there are levels.
void MakeStandIn(uint32_t name, GLint wrap) {
    const uint8_t grey[2 * 2 * 4] = {128, 128, 128, 255, 128, 128, 128, 255,
                                     128, 128, 128, 255, 128, 128, 128, 255};
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (theApp.generateMipmap) {
        glTexImage2D(GL_TEXTURE_2D, 1, kTextureInternalFormat, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     grey);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, kTextureInternalFormat, 2, 2, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 grey);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

}  // namespace

void BindShowTexture(uint32_t number) {
    if (drawingAhead) {
        // Only the embedded picture clamps at its edges.
        number = number == kTextureEmbeddedPicture ? kTextureStandInClamp : kTextureStandInRepeat;
    }
    glBindTexture(GL_TEXTURE_2D, number);
}

FrameDrawnAhead::FrameDrawnAhead() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    MakeStandIn(kTextureStandInRepeat, GL_REPEAT);
    MakeStandIn(kTextureStandInClamp, GL_CLAMP);
    glBindTexture(GL_TEXTURE_2D, 0);
    glViewport(0, 0, 1, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    drawingAhead = true;
}

FrameDrawnAhead::~FrameDrawnAhead() {
    drawingAhead = false;
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();  // the matrix mode too
    const GLuint standIns[2] = {kTextureStandInRepeat, kTextureStandInClamp};
    glDeleteTextures(2, standIns);
}
