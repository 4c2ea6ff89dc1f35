// A window whose context is set up as the show's start-up leaves it, for
// tests that draw scenes: the 16:9 viewport and projection for the window's
// size, the depth and global GL state, the outline fonts, and on request the
// show's own textures from the repository's res/.
#pragma once

#include "support/gl_test_window.h"

class ShowGlWindow {
public:
    ShowGlWindow(int width, int height);

    bool ok() const { return gl_.ok(); }
    const std::string& error() const { return gl_.error(); }
    GlTestWindow& gl() { return gl_; }
    const GlTestWindow& gl() const { return gl_; }

private:
    GlTestWindow gl_;
};

// Every texture of the show, loaded on this thread by the loader's own
// routines from the committed pictures (and the embedded one), without mipmaps.
void LoadShowTextures();
