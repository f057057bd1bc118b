/*
 * Runs one texture through a tinting shader and brings the result back into another texture's
 * pixels in memory. Each call goes the whole way: refuse unusable input, build a program, note the
 * GL state, upload the source, draw a quad into a temporary framebuffer, read it back, delete the
 * GL objects and restore what was noted. No GL object outlives the call, so each blit pays for a
 * shader build and a readback that waits for the GPU.
 */
#include "engine/render/GlBlit.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// The quad covers the target in clip space: the orthographic projection of
// the unit square, with matching texture coordinates.
constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aCorner;
out vec2 vUv;
void main() {
    vUv = aCorner;
    gl_Position = vec4(aCorner * 2.0 - 1.0, 0.0, 1.0);
}
)";
// Pass 1 turns the colour grey before the tint; other passes just tint. The weights add up to 1,
// so white stays white, while pure red becomes 0.2126 in all three channels. Alpha skips the grey
// step but is still multiplied by the tint's alpha.
constexpr const char* kFragment = R"(
precision mediump float;
in vec2 vUv;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform int uPass;
out vec4 oColor;
void main() {
    vec4 c = texture(_MainTex, vUv);
    if (uPass == 1) c.rgb = vec3(dot(c.rgb, vec3(0.2126, 0.7152, 0.0722)));
    oColor = c * _Color;
}
)";

// Returns a shader the caller must delete, or 0 once the error is logged and the failed shader is
// gone.
GLuint Compile(GLenum kind, const std::string& source) {
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error("render", "blit shader: {0}", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Built for each blit: blits are rare, and a program kept would belong to
// one context while the next blit may run in another.
GLuint Program() {
    GLuint program = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const bool es = version && std::strstr(version, "OpenGL ES");
    // GLSL wants the version directive ahead of the code, so it is prepended here and the shared
    // sources carry none.
    const std::string header = es ? "#version 300 es\n" : "#version 330 core\n";
    GLuint vs = Compile(GL_VERTEX_SHADER, header + kVertex);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, header + kFragment);
    if (vs && fs) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            Log::Error("render", "blit shader: does not link");
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A shader attached to a program is just flagged here and goes away with the program; if its
    // partner failed to compile, it is freed at once.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return program;
}

// Asked of SDL, which made the context: a GL call without one is not safe.
bool HasContext() {
    return SDL_GL_GetCurrentContext() != nullptr;
}

// The caller owns the returned texture, which stays bound on the active unit, so Blit saves that
// binding first.
GLuint Upload(const Texture& t) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (t.alphaOnly()) {
        // One byte a texel: white with that alpha, as the UI reads such textures.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(t.width() * t.height()) * 4, 255);
        // The buffer starts out all 255, so only every fourth byte is written: a stored 128
        // becomes 255, 255, 255, 128.
        for (std::size_t i = 0; i < t.pixels().size(); ++i) rgba[i * 4 + 3] = t.pixels()[i];
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, rgba.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, t.pixels().data());
    }
    // The minifying filter has to be set: GL's default expects mipmaps, and with level 0 alone the
    // texture would be incomplete and not sample properly.
    const GLint filter = t.linearFilter ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

}  // namespace

// True means dest's pixels were overwritten at its existing size; on false they are untouched.
// Source and dest may be the same texture, because the source is copied to the GPU before dest is
// written.
bool GlBlit::Blit(const Texture& source, Texture& dest, const Material& fx, int pass) {
    if (pass < 0 || pass >= kPassCount) {
        Log::Warning("render", "blit: no pass {0} (there are {1})", pass, kPassCount);
        return false;
    }
    // The readback writes four bytes a texel, while an alpha-only texture holds one.
    if (dest.alphaOnly()) {
        Log::Warning("render", "blit: the target keeps alpha only; it needs colour");
        return false;
    }
    if (!HasContext()) {
        Log::Warning("render", "blit: no GL context (headless); nothing drawn");
        return false;
    }
    const GLuint program = Program();
    if (!program) return false;

    // What the frame had bound is put back afterwards: the blit may run
    // between the back end's own draws.
    GLint oldFbo = 0, oldProgram = 0, oldTexture = 0, oldVao = 0, oldActive = 0;
    GLint oldViewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFbo);
    glGetIntegerv(GL_CURRENT_PROGRAM, &oldProgram);
    // The order matters: the active unit is read before switching to unit 0, and the texture
    // binding after, since that query answers for the active unit.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &oldActive);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTexture);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &oldVao);
    glGetIntegerv(GL_VIEWPORT, oldViewport);
    const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST),
                    cull = glIsEnabled(GL_CULL_FACE), scissor = glIsEnabled(GL_SCISSOR_TEST);

    const GLuint src = Upload(source);
    GLuint target = 0, fbo = 0, vao = 0, vbo = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, dest.width(), dest.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        glViewport(0, 0, dest.width(), dest.height());
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        // Two triangles over the unit square; the shader maps corner (0,0) to (-1,-1) and (1,1) to
        // (1,1). They cover every target pixel, so the uninitialised target needs no clear, and
        // row 0 of the source lands in row 0 of dest.
        const float corners[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, src);
        glUniform1i(glGetUniformLocation(program, "_MainTex"), 0);
        const Color tint = fx.GetColor("_Color");
        glUniform4f(glGetUniformLocation(program, "_Color"), tint.r, tint.g, tint.b, tint.a);
        glUniform1i(glGetUniformLocation(program, "uPass"), pass);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Reads from the framebuffer bound above, so it must come before the old one is restored.
        glReadPixels(0, 0, dest.width(), dest.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                     dest.pixels().data());
        dest.MarkChanged();
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        Log::Warning("render", "blit: the target cannot be drawn into");
    }
    // If the framebuffer was incomplete, vbo and vao are still 0, which GL ignores when deleting.
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &target);
    glDeleteTextures(1, &src);
    glDeleteProgram(program);

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFbo));
    glUseProgram(static_cast<GLuint>(oldProgram));
    // Unit 0 is still active here, so its texture goes back before the old active unit does.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(oldTexture));
    glActiveTexture(static_cast<GLenum>(oldActive));
    glBindVertexArray(static_cast<GLuint>(oldVao));
    glViewport(oldViewport[0], oldViewport[1], oldViewport[2], oldViewport[3]);
    // The blit only switches these off, so just those that were on need switching back.
    if (blend) glEnable(GL_BLEND);
    if (depth) glEnable(GL_DEPTH_TEST);
    if (cull) glEnable(GL_CULL_FACE);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    return ok;
}

}  // namespace engine
