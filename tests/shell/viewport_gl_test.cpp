/*
 * Runs SetupViewport on a real GL context opened by GlTestWindow. It then reads back the viewport,
 * the selected matrix mode, and the projection and model-view matrices. theApp.displayMode
 * supplies the desktop size when the width passed is 0.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/app_context.h"
#include "shell/viewport.h"
#include "support/gl_test_window.h"

namespace {

// gluPerspective(45, aspect, 0.1f, 100) written out, column-major.
void ExpectProjection(const GLfloat m[16], double aspect) {
    // The near plane is the float 0.1f widened to double, so the expected value matches a float
    // argument to within the 1e-5 tolerance.
    const double nearPlane = static_cast<double>(0.1f);
    const double farPlane = 100.0;
    // f is the cotangent of half the 45 degree field of view, about 2.4142.
    const double f = 1.0 / std::tan(45.0 / 2.0 * std::numbers::pi / 180.0);
    const double expect[16] = {f / aspect,
                               0,
                               0,
                               0,
                               0,
                               f,
                               0,
                               0,
                               0,
                               0,
                               (farPlane + nearPlane) / (nearPlane - farPlane),
                               -1,
                               0,
                               0,
                               2 * farPlane * nearPlane / (nearPlane - farPlane),
                               0};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expect[i], 1e-5) << "element " << i;
}

TEST(SetupViewport, SetsViewportAndMatricesOnARealContext) {
    GlTestWindow gl(320, 200);
    ASSERT_TRUE(gl.ok());

    // The expected viewports are the 16:9 layout. For 2560x1080 the height is 2560*9/16 = 1440, so
    // y = (1080-1440)/2 = -180.
    struct {
        int32_t width, height;
        GLint viewport[4];
        double aspect;
    } cases[] = {
        {0, 0, {0, 96, 1024, 576}, 1.77777f},  // width 0: the desktop mode (1024 x 768)
        {1920, 1080, {0, 0, 1920, 1080}, 1920.0f / 1080.0f},
        {2560, 1080, {0, -180, 2560, 1440}, 1.77777f},
    };
    // Set before the loop because the width-0 case takes its size from it.
    theApp.displayMode = {1024, 768, 24};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Any mode other than model-view is selected beforehand, so a SetupViewport that left the
        // mode untouched would fail the check below.
        glMatrixMode(GL_TEXTURE);  // SetupViewport must leave model-view selected
        SetupViewport(c.width, c.height);

        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(viewport[i], c.viewport[i]);

        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);

        GLfloat projection[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        ExpectProjection(projection, c.aspect);

        GLfloat modelview[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        // In a column-major 4x4 matrix the diagonal sits at indices 0, 5, 10 and 15, so i % 5 == 0
        // picks out the identity's ones.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(modelview[i], (i % 5 == 0) ? 1.0f : 0.0f);
    }
}

}  // namespace
