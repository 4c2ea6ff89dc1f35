/*
 * These tests exercise the platform window layer on a live X server through GLX. They check the
 * basic pixel format, the 8-sample format, the window system's extension list, a shared context on
 * a second thread, the one-second timer's Tick events, and PostQuit arriving as Quit. Tests that
 * build a GlTestWindow query GL state right after it, so they rely on its context being current.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/window/window.h"
#include "shell/extensions.h"
#include "support/gl_test_window.h"

// Last: Xlib defines macros (None, Bool, Status) that other headers trip on.
#include <GL/glx.h>

namespace {

using namespace std::chrono_literals;

GLint Integer(GLenum name) {
    // Starts at 0, so a query that writes nothing reads as 0 and fails the expectations.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

TEST(WindowLayer, BasicFormatHasAlphaAndADeepDepthBuffer) {
    GlTestWindow gl(64, 64);
    ASSERT_TRUE(gl.ok());
    EXPECT_EQ(Integer(GL_ALPHA_BITS), 8);
    // Only a lower bound, so a deeper depth buffer still passes.
    EXPECT_GE(Integer(GL_DEPTH_BITS), 24);
    EXPECT_EQ(Integer(GL_RED_BITS), 8);
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    EXPECT_TRUE(doubleBuffered);
}

// Whether the X server offers a double-buffered RGBA window format with at
// least 8 samples (Xvfb offers none).
bool ServerOffersEightSamples() {
    // Asks the server over a separate connection, not through the platform layer, so the expected
    // answer does not depend on the code under test; the connection is closed before returning.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const int wanted[] = {GLX_X_RENDERABLE,
                          True,
                          GLX_DRAWABLE_TYPE,
                          GLX_WINDOW_BIT,
                          GLX_RENDER_TYPE,
                          GLX_RGBA_BIT,
                          GLX_DOUBLEBUFFER,
                          True,
                          GLX_SAMPLE_BUFFERS,
                          1,
                          GLX_SAMPLES,
                          8,
                          None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count);
    // Only the count is used; the config list is freed at once.
    if (configs) XFree(configs);
    XCloseDisplay(display);
    return count > 0;
}

TEST(WindowLayer, MultisampleFormatIsRealOrAbsent) {
    std::string error;
    ASSERT_TRUE(platform::OpenWindowSystem(&error)) << error;
    platform::WindowHandle window = platform::CreateGlWindow(platform::SurfaceFormat::Multisample8,
                                                             platform::Placement::Windowed, 64, 64);
    // Absent exactly when the server has no such format: then the show takes
    // its plain path.
    ASSERT_EQ(window != nullptr, ServerOffersEightSamples());
    if (!window) return;
    platform::GlContextHandle context = platform::CreateGlContext(window);
    ASSERT_NE(context, nullptr);
    // Relies on CreateGlContext leaving the new context current, since GL_SAMPLES is read from
    // whatever context is current.
    EXPECT_TRUE(platform::MultisamplingActive());
    EXPECT_GE(Integer(GL_SAMPLES), 8);
    platform::DeleteGlContext(context);
    platform::DestroyWindow(window);
}

TEST(WindowLayer, WindowSystemListsItsExtensions) {
    GlTestWindow gl(16, 16);
    ASSERT_TRUE(gl.ok());
    const char* extensions = platform::WindowSystemExtensions(gl.window());
    ASSERT_NE(extensions, nullptr);  // X11 has GLX
    EXPECT_NE(HasExtension(extensions, "GLX_"), nullptr);
}

TEST(WindowLayer, SharedContextOnAnotherThreadSharesTexturesAndLists) {
    GlTestWindow gl(16, 16);
    ASSERT_TRUE(gl.ok());
    // The list is made in the first context before the shared one exists, so finding it on the
    // other thread shows the two contexts share objects.
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEndList();

    platform::GlContextHandle shared = platform::CreateSharedGlContext(gl.window(), gl.context());
    ASSERT_NE(shared, nullptr);
    bool sawList = false;
    std::thread loader([&] {
        ASSERT_TRUE(platform::MakeGlContextCurrent(gl.window(), shared));
        sawList = glIsList(list) == GL_TRUE;
        const GLubyte texel[4] = {10, 20, 30, 40};
        // Name 77 is bound without glGenTextures, which legacy GL allows; the main context later
        // binds the same name to read the texel back.
        glBindTexture(GL_TEXTURE_2D, 77);
        glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        // Makes sure the upload has completed before the main thread reads it.
        glFinish();
        // Released on the loader thread, so the shared context is current nowhere when it is
        // deleted.
        platform::MakeGlContextCurrent(nullptr, nullptr);
    });
    loader.join();
    platform::DeleteGlContext(shared);

    EXPECT_TRUE(sawList);
    GLubyte readBack[4] = {};
    // The main thread's context is still current here, because the loader only made its own
    // context current on its own thread.
    glBindTexture(GL_TEXTURE_2D, 77);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, readBack);
    EXPECT_EQ(readBack[0], 10);
    EXPECT_EQ(readBack[3], 40);
}

TEST(WindowLayer, SecondTimerQueuesTicks) {
    std::string error;
    ASSERT_TRUE(platform::OpenWindowSystem(&error)) << error;
    ASSERT_TRUE(platform::StartSecondTimer());
    // Two ticks of a one-second timer need about 2 s; the 5 s deadline keeps a missing timer from
    // hanging the test.
    auto deadline = std::chrono::steady_clock::now() + 5s;
    int ticks = 0;
    while (ticks < 2 && std::chrono::steady_clock::now() < deadline) {
        platform::WindowEvent event;
        if (platform::PollEvent(&event)) {
            if (event.kind == platform::EventKind::Tick) ++ticks;
        } else {
            // Waits briefly when the queue is empty instead of spinning.
            std::this_thread::sleep_for(10ms);
        }
    }
    EXPECT_EQ(ticks, 2);
}

TEST(WindowLayer, PostQuitArrivesAsQuit) {
    std::string error;
    ASSERT_TRUE(platform::OpenWindowSystem(&error)) << error;
    platform::PostQuit();
    // An empty poll does not mean an empty queue: SDL ends each round of
    // polling once, and a round begun by another test may still be open.
    platform::WindowEvent event;
    bool quit = false;
    // Bounded at 100 polls, so a Quit that never arrives fails the test instead of looping
    // forever.
    for (int polls = 0; polls < 100 && !quit; ++polls) {
        if (platform::PollEvent(&event)) quit = event.kind == platform::EventKind::Quit;
    }
    EXPECT_TRUE(quit);
}

}  // namespace
