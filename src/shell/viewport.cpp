/*
 * Works out where the 16:9 picture sits in a window and sets the viewport and a 45-degree
 * perspective for it; SetupShowContext adds the depth state, and PrepareShowContext adds the
 * global state on top.
 */
#include "shell/viewport.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "app/app_context.h"
#include "render/gl_state.h"

ViewportLayout ComputeViewport(int32_t width, int32_t height) {
    ViewportLayout layout;
    // Single-precision operands divided in double, rounded back to single.
    float aspect = static_cast<float>(static_cast<double>(static_cast<float>(width)) /
                                      static_cast<double>(static_cast<float>(height)));
    // Example: 1280x1024 is not 16:9, so the height is 1280 * 1000 / 1777 = 720 and y is (1024 -
    // 720) / 2 = 152; 2560x1080 gives height 1440 and y -180, cropped.
    if (aspect >= 1.77f && aspect < 1.78f) {
        layout = {0, 0, width, height, aspect};
    } else {
        int32_t pictureHeight = width * 1000 / 1777;
        layout = {0, (height - pictureHeight) / 2, width, pictureHeight, 1.77777f};
    }
    return layout;
}

void SetupViewport(int32_t width, int32_t height) {
    // Width 0 takes both sizes from the desktop mode; the height passed is then ignored.
    if (width == 0) {
        width = theApp.displayMode.width;
        height = theApp.displayMode.height;
    }
    ViewportLayout layout = ComputeViewport(width, height);
    glViewport(layout.x, layout.y, layout.width, layout.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, layout.aspect, 0.1f, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void SetupShowContext(int32_t width, int32_t height) {
    SetupViewport(width, height);
    SetDepthState();
}

void PrepareShowContext(int32_t width, int32_t height) {
    SetupShowContext(width, height);
    SetGlobalGlState();
}
