/*
 * Defines glBindTexture, glDrawArrays, glBegin, glClear and glCallLists with C linkage, so the
 * program's calls to them land here first. While logging is on, each one appends a GlCall, then
 * forwards to the driver's function of the same name. OpenGlCallLog clears the records and starts
 * logging. CloseGlCallLog stops logging and hands the records over. All wrappers share the two
 * file-scope variables below.
 */
#include "support/gl_call_log.h"

#include <dlfcn.h>

namespace {

// Whether wrappers record. Off until OpenGlCallLog.
bool logging = false;
std::vector<GlCall> calls;

// The driver's own entry point of the same name.
template <typename Fn>
Fn Real(const char* name) {
    // RTLD_NEXT looks the name up in the objects loaded after this one, skipping these wrappers.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

void OpenGlCallLog() {
    calls.clear();
    logging = true;
}

std::vector<GlCall> CloseGlCallLog() {
    logging = false;
    // The moved-from vector is left valid but unspecified; the next OpenGlCallLog clears it before
    // use.
    return std::move(calls);
}

extern "C" {

void glBindTexture(GLenum target, GLuint texture) {
    // A function-local static, so the lookup happens once, on the first call.
    static const auto real = Real<void (*)(GLenum, GLuint)>("glBindTexture");
    if (logging) {
        GlCall call{};
        call.kind = GlCall::Bind;
        call.texture = texture;
        calls.push_back(call);
    }
    real(target, texture);
}

// A draw records the state it draws with: the bound 2D texture, the vertex array pointer, whether
// blending, lighting and 2D texturing are enabled, and the current colour.
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static const auto real = Real<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    if (logging) {
        GlCall call{};
        call.kind = GlCall::Draw;
        call.mode = mode;
        call.count = count;
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        call.texture = static_cast<GLuint>(bound);
        void* vertices = nullptr;
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &vertices);
        call.vertices = vertices;
        call.blend = glIsEnabled(GL_BLEND);
        call.lighting = glIsEnabled(GL_LIGHTING);
        call.texturing = glIsEnabled(GL_TEXTURE_2D);
        glGetFloatv(GL_CURRENT_COLOR, call.colour.data());
        calls.push_back(call);
    }
    // Forwarded after recording, so the record shows the state as it was when the draw was issued.
    real(mode, first, count);
}

void glBegin(GLenum mode) {
    static const auto real = Real<void (*)(GLenum)>("glBegin");
    if (logging) {
        GlCall call{};
        call.kind = GlCall::Begin;
        call.mode = mode;
        calls.push_back(call);
    }
    real(mode);
}

void glClear(GLbitfield buffers) {
    static const auto real = Real<void (*)(GLbitfield)>("glClear");
    if (logging) {
        GlCall call{};
        call.kind = GlCall::Clear;
        call.buffers = buffers;
        calls.push_back(call);
    }
    real(buffers);
}

void glCallLists(GLsizei n, GLenum type, const GLvoid* lists) {
    static const auto real = Real<void (*)(GLsizei, GLenum, const GLvoid*)>("glCallLists");
    // Only byte and short list names are recorded, and only when n is positive. Other types are
    // forwarded unrecorded.
    if (logging && (type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT) && n > 0) {
        GlCall call{};
        call.kind = GlCall::Text;
        if (type == GL_UNSIGNED_BYTE) {
            // Byte lists are copied as n characters as they stand.
            call.text.assign(static_cast<const char*>(lists), static_cast<size_t>(n));
        } else {
            // Glyphs beyond the code page are logged as the stand-in's byte.
            const auto* glyphs = static_cast<const GLushort*>(lists);
            // For example, glyph 65 is logged as 'A', and any glyph of 256 or more becomes 0x1A.
            for (GLsizei i = 0; i < n; ++i)
                call.text.push_back(static_cast<char>(glyphs[i] < 256 ? glyphs[i] : 0x1A));
        }
        calls.push_back(call);
    }
    real(n, type, lists);
}

}  // extern "C"
