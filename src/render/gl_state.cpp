/*
 * Sets fixed GL state with unconditional calls; the two routines touch separate state, so either
 * may run first.
 */
#include "render/gl_state.h"

#include <GL/gl.h>

void SetDepthState() {
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    // GL_LEQUAL lets a fragment at equal depth pass, so a surface drawn again at the same depth
    // still shows.
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

void SetGlobalGlState() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
}
