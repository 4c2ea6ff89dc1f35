/*
 * Builds an off-screen framebuffer from renderbuffers, using framebuffer-object entry points
 * looked up in Create from GL 3 core or the ARB extension. Create makes a colour and a depth
 * renderbuffer on one framebuffer. When multisampled, it adds a third, plain colour renderbuffer
 * on a resolve framebuffer, and ReadPixels blits into that one before reading. Create needs a
 * current context and must come before Bind or ReadPixels, which use the loaded entry points.
 */
#include "platform/window/offscreen.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "platform/window/window.h"

namespace platform {

// Entry points for framebuffer objects, filled by Load and null until then.
struct OffscreenTarget::Gl {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;

    // Null when the context is below GL 3 and lacks the extension.
    template <typename T>
    bool Find(T* entry, const char* name) {
        *entry = reinterpret_cast<T>(GlFunctionIfSupported(name, 3, "GL_ARB_framebuffer_object"));
        return *entry != nullptr;
    }
    bool Load() {
        // Stops at the first missing entry point; Create then fails before making any GL object.
        return Find(&genFramebuffers, "glGenFramebuffers") &&
               Find(&deleteFramebuffers, "glDeleteFramebuffers") &&
               Find(&bindFramebuffer, "glBindFramebuffer") &&
               Find(&genRenderbuffers, "glGenRenderbuffers") &&
               Find(&deleteRenderbuffers, "glDeleteRenderbuffers") &&
               Find(&bindRenderbuffer, "glBindRenderbuffer") &&
               Find(&renderbufferStorageMultisample, "glRenderbufferStorageMultisample") &&
               Find(&framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
               Find(&checkFramebufferStatus, "glCheckFramebufferStatus") &&
               Find(&blitFramebuffer, "glBlitFramebuffer");
    }
};

OffscreenTarget::OffscreenTarget() : gl_(std::make_unique<Gl>()) {}

OffscreenTarget::~OffscreenTarget() {
    // Zero when Create never got as far as making a framebuffer. All three renderbuffer names were
    // generated together, including the third when it stayed unused.
    if (!drawFramebuffer_) return;
    gl_->bindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_->deleteRenderbuffers(3, renderbuffers_);
    gl_->deleteFramebuffers(1, &drawFramebuffer_);
    if (resolveFramebuffer_) gl_->deleteFramebuffers(1, &resolveFramebuffer_);
}

bool OffscreenTarget::Create(int width, int height, int samples, std::string* error) {
    if (!gl_->Load()) {
        *error = "this OpenGL has no framebuffer objects";
        return false;
    }
    GLint maxSize = 0;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (width < 1 || height < 1 || width > maxSize || height > maxSize) {
        *error = "a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                 " is beyond this OpenGL (at most " + std::to_string(maxSize) + " a side)";
        return false;
    }
    // A negative count asks for as many samples as the context has, capped at its maximum: -16 on
    // a context with 8 gives 8, and -4 gives 4.
    if (samples < 0) samples = std::min(-samples, static_cast<int>(maxSamples));
    if (samples > maxSamples) {
        *error = std::to_string(samples) + " samples a pixel are beyond this OpenGL (at most " +
                 std::to_string(maxSamples) + ")";
        return false;
    }
    width_ = width;
    height_ = height;
    // One sample is stored as zero, which gives plain, non-multisampled storage; 0, 1 and -1 all
    // end here as 0.
    samples_ = samples > 1 ? samples : 0;

    gl_->genRenderbuffers(3, renderbuffers_);
    // Binds each renderbuffer before giving it storage, since storage goes to whatever
    // renderbuffer is bound.
    auto storage = [&](GLuint renderbuffer, GLsizei count, GLenum format) {
        gl_->bindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        gl_->renderbufferStorageMultisample(GL_RENDERBUFFER, count, format, width, height);
    };
    storage(renderbuffers_[0], samples_, GL_RGBA8);
    storage(renderbuffers_[1], samples_, GL_DEPTH_COMPONENT24);
    gl_->genFramebuffers(1, &drawFramebuffer_);
    gl_->bindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
    gl_->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                 renderbuffers_[0]);
    gl_->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                 renderbuffers_[1]);
    bool complete = gl_->checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The resolve framebuffer is made only when the draw framebuffer is complete.
    if (complete && samples_) {
        // Multisampled pictures are resolved into a plain one to be read.
        storage(renderbuffers_[2], 0, GL_RGBA8);
        gl_->genFramebuffers(1, &resolveFramebuffer_);
        gl_->bindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
        gl_->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                     renderbuffers_[2]);
        complete = gl_->checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    Bind();
    if (!complete) *error = "the off-screen picture cannot be made on this OpenGL";
    return complete;
}

void OffscreenTarget::Bind() {
    gl_->bindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
}

void OffscreenTarget::ReadPixels(std::vector<uint8_t>* rgba) {
    // Four bytes a pixel: 640x480 needs 1,228,800 bytes.
    rgba->resize(static_cast<size_t>(width_) * height_ * 4);
    if (samples_) {
        // Same rectangle on both sides, as a multisample resolve needs.
        gl_->bindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer_);
        gl_->bindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
        gl_->blitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                             GL_NEAREST);
        gl_->bindFramebuffer(GL_READ_FRAMEBUFFER, resolveFramebuffer_);
    }
    // Alignment 1 keeps rows back to back with no padding, matching the size reserved above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    // Rebinds the draw framebuffer for both reading and drawing, replacing the read binding set
    // for the resolve.
    Bind();
}

}  // namespace platform
