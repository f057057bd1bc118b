// The GL back end's programs (GlBackendImpl.h): each shader stage compiled
// with the context's version line (GLSL ES 3.00 or GLSL 3.30) before the
// sources of GlShaders.h, the uniform blocks and samplers bound to fixed
// points and units, the lit shader built per material feature set on first
// use, and the frame slots' stream buffers and vertex arrays. A stage that
// fails to build is logged and clears `ok`; a lit variant that fails falls
// back to the plain one.
//
// [SECTION] index: Programs, Lit variants, Setup.

#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/detail/GlBackendImpl.h"
#include "engine/render/detail/GlShaders.h"

namespace engine {

using namespace gl;

// [SECTION] Programs

GLuint GlBackend::Impl::CompileStage(GLenum stage, const std::string& source, const char* what) {
    // The shader's name is returned even when compiling fails. Program still attaches it, so one
    // broken stage is usually logged twice, here and again as a link failure.
    GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint okStatus = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &okStatus);
    if (!okStatus) {
        // A log longer than the buffer is cut to 2047 characters plus the terminator, and the zero
        // fill keeps it a valid string if GL writes nothing.
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error("render", "SHADER: {0} failed to compile: {1}", what, log);
        ok = false;
    }
    return s;
}

GLuint GlBackend::Impl::Program(const char* what, std::string vs, std::string fs, const std::string& defines) {
    // GLSL wants #version ahead of everything but blanks and comments, so it leads the string. The
    // defines follow it and precede the source that tests them.
    std::string version = (gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                : "#version 330 core\n") + defines;
    // GLSL ES gives shadow samplers no default precision, so a fragment stage that declares one
    // without this line would not compile.
    std::string fsVersion = gles ? version + "precision highp sampler2DShadow;\n" : version;
    GLuint v = CompileStage(GL_VERTEX_SHADER, version + vs, what);
    GLuint f = CompileStage(GL_FRAGMENT_SHADER, fsVersion + fs, what);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it. GL frees it together with the program, so
    // LitProgram has just the program to delete.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint linked = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error("render", "SHADER: {0} failed to link: {1}", what, log);
        ok = false;
    }
    // A block the program lacks, or that the linker dropped as unused, has no index and is
    // skipped, so one list serves all programs.
    auto bindBlock = [&](const char* block, GLuint point) {
        GLuint index = glGetUniformBlockIndex(p, block);
        if (index != GL_INVALID_INDEX) glUniformBlockBinding(p, index, point);
    };
    bindBlock("Frame", 0);
    bindBlock("MaterialBlock", 1);
    // glUniform1i writes to the program in use, so this must come before the sampler units are
    // set. The program stays bound on return.
    glUseProgram(p);
    auto unit = [&](const char* sampler, int u) {
        GLint loc = glGetUniformLocation(p, sampler);
        if (loc >= 0) glUniform1i(loc, u);
    };
    unit("uMainTex", 0);
    unit("uTex", 0);
    // Units 0 and 1 are the ones BindMaterial fills with _MainTex and _EmissionMap.
    unit("uEmissionMap", 1);
    unit("uAtlas", 1);
    unit("uShadowMap", 2);
    return p;
}

// [SECTION] Lit variants

GLuint GlBackend::Impl::LitProgram(unsigned key) {
    auto it = litPrograms.find(key);
    if (it != litPrograms.end()) return it->second;
    static const std::pair<unsigned, const char*> names[] = {
        {kUnlit, "#define UNLIT\n"}, {kMainTex, "#define MAIN_TEX\n"}, {kEmissionMap, "#define EMISSION_MAP\n"},
        {kGloss, "#define GLOSS\n"}, {kRim, "#define RIM\n"},       {kShadows, "#define SHADOWS\n"},
        {kMelt, "#define MELT\n"}};
    // A key of kMainTex | kGloss gives "#define MAIN_TEX\n#define GLOSS\n", and key 0 gives no
    // defines, the plain shader.
    std::string defines;
    for (const auto& [bit, line] : names)
        if (key & bit) defines += line;
    using namespace glsl;
    std::string block = kFrameBlock, material = kMaterialBlock;
    bool wasOk = ok;
    GLuint p = Program("lit", block + material + kLitVertex, block + material + kLitFragment, defines);
    // Key 0 has nothing simpler to fall back to, and testing for it ends the recursion. Restoring
    // `ok` keeps a failed variant from counting as a failure of the back end.
    if (!ok && key != 0) {
        glDeleteProgram(p);
        ok = wasOk;
        p = LitProgram(0);
    }
    // After a fallback the plain program is stored under the failed key too, so the variant is not
    // compiled again on each use. Several keys may then share one program name, which matters to
    // code that deletes them.
    litPrograms[key] = p;
    return p;
}

unsigned GlBackend::Impl::LitKey(const Material& m, unsigned shadowBits) const {
    // Scenery nothing casts onto skips the shadow lookup, a fifth of a lit pixel.
    unsigned key = m.shader() == "unlit"              ? unsigned(kUnlit)
                   : m.GetFloat("_ReceiveShadows") > 0 ? shadowBits
                                                       : 0u;
    if (m.GetTexture("_MainTex")) key |= kMainTex;
    if (m.GetTexture("_EmissionMap")) key |= kEmissionMap;
    // Unlit materials keep their texture bits but leave before gloss, rim and melt, so fewer
    // variants are built. One with _MainTex and _Glossiness 0.5 gets kUnlit | kMainTex.
    if (key & kUnlit) return key;
    if (m.GetFloat("_Glossiness") > 0) key |= kGloss;
    if (m.GetFloat("_Rim") != 0) key |= kRim;
    // Having the property is enough, even at 0. MaterialBlockFor and Mergeable test the same way,
    // so the three must change together.
    if (m.HasProperty("_ManualControl")) key |= kMelt;
    return key;
}

// [SECTION] Setup

void GlBackend::Impl::Setup() {
    using namespace glsl;
    std::string block = kFrameBlock, material = kMaterialBlock;
    // Built first, so the fallback for later variants is already in the cache.
    litProgram = LitProgram(0);
    depthProgram = Program("shadow", block + kDepthVertex, kDepthFragment);
    spriteProgram = Program("sprite", block + kSpriteVertex, block + kSdfFunction + kSpriteFragment);
    uiProgram = Program("ui", kUiVertex, std::string(kSdfFunction) + kUiFragment);
    spriteFog = glGetUniformLocation(spriteProgram, "uFogAmount");
    uiScreen = glGetUniformLocation(uiProgram, "uScreen");
    uiPlainProgram = Program("ui plain", kUiVertex, kUiPlainFragment);
    uiPlainScreen = glGetUniformLocation(uiPlainProgram, "uScreen");

    GLint align = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
    // AppendUniforms rounds offsets up to this and divides by it, so it must not be zero. With
    // 256, a block that would start at byte 300 goes to 512.
    uniformAlign = std::max<GLintptr>(GLintptr(sizeof(Vec4)), align);
    for (FrameSlot& f : slots) {
        // Names 0 to 2 are sprites, UI and uniforms, 3 to 5 the scene's geometry and 6 to 8 the
        // shadow casters'. They have no storage until Upload first sends data.
        GLuint buffers[9];
        glGenBuffers(9, buffers);
        f.sprites.id = buffers[0];
        f.ui.id = buffers[1];
        f.uniforms.id = buffers[2];
        for (GeometryBuffers* g : {&f.scene, &f.shadow}) {
            GLuint* ids = g == &f.scene ? buffers + 3 : buffers + 6;
            g->instances.id = ids[0];
            g->vertices.id = ids[1];
            g->indices.id = ids[2];
            // Merged meshes are in world space: the instance matrix
            // attributes stay off and read as the identity (set per draw).
            glGenVertexArrays(1, &g->vao);
            glBindVertexArray(g->vao);
            // An attribute pointer records the buffer bound when it is set, so the binding must
            // come first. Upload later regrows storage under the same name, which leaves these
            // arrays valid.
            glBindBuffer(GL_ARRAY_BUFFER, g->vertices.id);
            MeshAttributes();
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->indices.id);
        }

        glGenVertexArrays(1, &f.spriteVao);
        glBindVertexArray(f.spriteVao);
        glBindBuffer(GL_ARRAY_BUFFER, f.sprites.id);
        FloatAttribute<SpriteVertex>(0, 3, offsetof(SpriteVertex, pos));
        FloatAttribute<SpriteVertex>(1, 2, offsetof(SpriteVertex, uv));
        FloatAttribute<SpriteVertex>(2, 4, offsetof(SpriteVertex, color));
        FloatAttribute<SpriteVertex>(3, 4, offsetof(SpriteVertex, outline));
        FloatAttribute<SpriteVertex>(4, 2, offsetof(SpriteVertex, sdf));

        glGenVertexArrays(1, &f.uiVao);
        glBindVertexArray(f.uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, f.ui.id);
        FloatAttribute<UiVertex>(0, 2, offsetof(UiVertex, pos));
        FloatAttribute<UiVertex>(1, 2, offsetof(UiVertex, local));
        FloatAttribute<UiVertex>(2, 2, offsetof(UiVertex, half));
        FloatAttribute<UiVertex>(3, 2, offsetof(UiVertex, uv));
        FloatAttribute<UiVertex>(4, 4, offsetof(UiVertex, color));
        FloatAttribute<UiVertex>(5, 4, offsetof(UiVertex, outline));
        FloatAttribute<UiVertex>(6, 4, offsetof(UiVertex, shape));
        FloatAttribute<UiVertex>(7, 4, offsetof(UiVertex, fill));
    }
    // Unbinding keeps later index buffer bindings from changing the last slot's UI array.
    glBindVertexArray(0);

    SetupShadowMap();
}

}  // namespace engine
