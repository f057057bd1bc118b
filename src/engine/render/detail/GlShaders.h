// The GL back end's shader sources, written in the common subset of GLSL ES
// 3.00 and GLSL 3.30; GlBackend prepends the version line of the context.
// Internal to the render module.
#pragma once

namespace engine::glsl {

// Per-frame values, uniform block binding 0 (std140, mirrored by FrameBlock).
inline constexpr const char* kFrameBlock = R"(
layout(std140) uniform Frame {
    mat4 uViewProj;
    mat4 uLightViewProj;
    vec4 uCameraPos;      // xyz; w: 1 when the shadow map is valid
    vec4 uLightDir;       // direction the light travels; w: intensity
    vec4 uLightColor;     // rgb; a: shadow strength
    vec4 uAmbientSky;
    vec4 uAmbientGround;
    vec4 uFogColor;       // rgb; a: 1 when fog is on
    vec4 uFogParams;      // start, 1 / (end - start), shadow texel size, 1 for soft shadows
    vec4 uRimColor;
};
)";

// Per-material values, binding 1 (mirrored by MaterialBlock).
inline constexpr const char* kMaterialBlock = R"(
layout(std140) uniform MaterialBlock {
    vec4 uColor;
    vec4 uEmission;
    vec4 uParams;         // rim, glossiness, has main texture, unlit
    vec4 uParams2;        // has emission map, melt line (0 bottom, 1 top), mesh bottom y, 1 / mesh height
};
)";

// The model matrix arrives as four column attributes, so its rows must not be passed instead. The
// cofactor matrix keeps normals upright under uneven scale: scaled by (2, 1, 1), the normal (1, 1,
// 0) becomes (1, 2, 0). Its length is then no longer one, which is why kLitFragment normalises it.
// vHeight is taken from the untransformed position, so the melt line tilts with the object. With
// fog from 20 to 60, a vertex 30 away gets (30 - 20) / 40 = 0.25. MELT has to be defined for both
// stages or neither, and it needs the material block declared first.
inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aM0;
layout(location = 5) in vec4 aM1;
layout(location = 6) in vec4 aM2;
layout(location = 7) in vec4 aM3;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
out vec2 vUv;
out vec3 vShadow;  // shadow map coordinates
out float vFog;
#ifdef MELT
out float vHeight;
#endif
void main() {
    mat4 m = mat4(aM0, aM1, aM2, aM3);
#ifdef MELT
    vHeight = (aPos.y - uParams2.z) * uParams2.w;
#endif
    vec4 world = m * vec4(aPos, 1.0);
    mat3 l = mat3(m);
    // Cofactor: the inverse transpose up to scale; the sign undoes mirroring.
    mat3 nm = mat3(cross(l[1], l[2]), cross(l[2], l[0]), cross(l[0], l[1]));
    float det = dot(l[0], cross(l[1], l[2]));
    vNormal = nm * aNormal * (det < 0.0 ? -1.0 : 1.0);
    vWorld = world.xyz;
    vColor = aColor;
    vUv = aUv;
    // The light's projection is orthographic (w = 1), so the map coordinates
    // are linear across a triangle and need no divide per pixel.
    vShadow = (uLightViewProj * world).xyz * 0.5 + 0.5;
    // Linear fog varies slowly across a triangle; per vertex saves the fragments.
    vFog = uFogColor.a > 0.5 ? clamp((length(world.xyz - uCameraPos.xyz) - uFogParams.x) * uFogParams.y, 0.0, 1.0) : 0.0;
    gl_Position = uViewProj * world;
}
)";

// Compiled per feature set (GlBackend prepends the #defines a material
// needs): the software rasteriser runs both sides of every branch under a
// mask, so features a material lacks must not be in its shader at all.
//   UNLIT, MAIN_TEX, EMISSION_MAP, GLOSS, RIM, SHADOWS, MELT
inline constexpr const char* kLitFragment = R"(
uniform sampler2D uMainTex;
uniform sampler2D uEmissionMap;
uniform sampler2DShadow uShadowMap;
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
in vec2 vUv;
in vec3 vShadow;
in float vFog;
#ifdef MELT
in float vHeight;
#endif
out vec4 fragColor;

#ifdef SHADOWS
// One comparison: with linear filtering the sampler blends four compared
// texels (a soft edge), with nearest it gives the hard one. Each further tap
// would cost a tenth of the frame.
float Shadow(vec3 n, vec3 toLight) {
    vec3 p = vShadow;
    float texel = uFogParams.z;
    float bias = texel * (0.6 + 1.5 * (1.0 - clamp(dot(n, toLight), 0.0, 1.0)));
    float z = p.z - bias;
    float s = texture(uShadowMap, vec3(p.xy, z));
    // Outside the map (or beyond its far plane) nothing is shadowed.
    bool outside = p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0 || p.z >= 1.0;
    return outside ? 1.0 : mix(1.0, s, uLightColor.a);
}
#endif

void main() {
    vec4 base = uColor * vColor;
#ifdef MAIN_TEX
    base *= texture(uMainTex, vUv);
#endif
    vec3 emission = uEmission.rgb;
#ifdef EMISSION_MAP
    emission *= texture(uEmissionMap, vUv).rgb;
#endif
#ifdef UNLIT
    vec3 color = base.rgb + emission;
#else
    vec3 n = normalize(vNormal);
    vec3 toLight = -uLightDir.xyz;
    float ndl = dot(n, toLight);
    // Wrapped diffuse keeps the dark side soft, as phone games like it.
    float wrapped = clamp((ndl + 0.35) / 1.35, 0.0, 1.0);
#ifdef SHADOWS
    float lit = Shadow(n, toLight);
#else
    float lit = 1.0;
#endif
    vec3 ambient = mix(uAmbientGround.rgb, uAmbientSky.rgb, n.y * 0.5 + 0.5);
    vec3 diffuse = uLightColor.rgb * uLightDir.w * wrapped * lit;
    vec3 color = base.rgb * (ambient + diffuse) + emission;
#if defined(GLOSS) || defined(RIM)
    vec3 toEye = normalize(uCameraPos.xyz - vWorld);
#endif
#ifdef GLOSS
    float gloss = uParams.y;
    vec3 h = normalize(toLight + toEye);
    color += uLightColor.rgb * (pow(max(dot(n, h), 0.0), mix(6.0, 80.0, gloss)) * gloss * 0.45 * lit);
#endif
#ifdef RIM
    float f = 1.0 - max(dot(n, toEye), 0.0);
    float rim = f * f * f * uParams.x * (0.45 + 0.55 * wrapped);
    // The rim takes on the surface's own colour, so edges glow rather than fade to white.
    color += uRimColor.rgb * mix(base.rgb, vec3(1.0), 0.4) * rim;
#endif
#endif
#ifdef MELT
    // Above the melt line the block glows hot, yellow at the line cooling to
    // orange towards the top, with a thin bright rim along the line. A whole
    // block (line at the top) shows nothing.
    float line = uParams2.y;
    float melting = step(line, 0.995);
    float above = vHeight - line;
    float heat = 1.0 - clamp(above / 0.6, 0.0, 1.0);
    vec3 hot = mix(vec3(0.95, 0.3, 0.04), vec3(1.0, 0.78, 0.12), heat * heat);
    // A little of the lit surface stays, so the hot part keeps its shape.
    color = mix(color, hot * (0.75 + 0.35 * wrapped), step(0.0, above) * melting * 0.92);
    float edge = 1.0 - smoothstep(0.01, 0.05, abs(above));
    color = mix(color, vec3(1.0, 0.97, 0.8), edge * melting);
#endif
    fragColor = vec4(mix(color, uFogColor.rgb, vFog), base.a);
}
)";

// Uses the attribute locations of kLitVertex for position and model matrix, and reaches the
// light's clip space by the same steps: model first, then uLightViewProj. The two must stay in
// step, as kLitVertex compares its vShadow with the depth written here. A clip depth of 0.2, for
// example, is stored as 0.6 under GL's default depth range, and vShadow.z gives 0.2 * 0.5 + 0.5 =
// 0.6 for the same point. A change to how one shader places a vertex, such as bending or waving
// it, belongs in the other too, or shadows come away from their meshes.
inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 aM0;
layout(location = 5) in vec4 aM1;
layout(location = 6) in vec4 aM2;
layout(location = 7) in vec4 aM3;
void main() {
    gl_Position = uLightViewProj * (mat4(aM0, aM1, aM2, aM3) * vec4(aPos, 1.0));
}
)";

// The colour goes nowhere: MakeDepthTarget sets the draw buffer of its framebuffers to GL_NONE, so
// a pass into them keeps just the depth of the triangle, shifted by the polygon offset that
// DrawShadowMap sets. The shader neither discards nor writes gl_FragDepth, which leaves GL free to
// test depth before running it. It samples no texture either, so a caster throws the shadow of its
// full triangles, whatever its texture's alpha holds. It takes no inputs, which is why
// kDepthVertex passes on nothing but the position.
inline constexpr const char* kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Lines, billboards and world text: world-space vertices with a texture that
// is either sampled (sdf.x < 0) or read as a distance field (text).
inline constexpr const char* kSpriteVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aOutline;
layout(location = 4) in vec2 aSdf;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
out vec2 vSdf;
out vec3 vWorld;
void main() {
    vUv = aUv;
    vColor = aColor;
    vOutline = aOutline;
    vSdf = aSdf;
    vWorld = aPos;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kSdfFunction = R"(
vec4 SdfText(float d, vec4 fill, vec4 outline, vec2 edges) {
    float w = max(fwidth(d) * 0.75, 0.004);
    float inner = smoothstep(edges.x - w, edges.x + w, d);
    if (edges.y >= edges.x - 0.001) return vec4(fill.rgb, fill.a * inner);
    float outer = smoothstep(edges.y - w, edges.y + w, d);
    return vec4(mix(outline.rgb, fill.rgb, inner), mix(outline.a * outer, fill.a, inner));
}
)";

// The choice between picture and text travels in the vertices: PushQuad gives all the corners of a
// quad the same sdf, -1 for lines and billboards and 0.5 upwards as the fill edge for text, so
// interpolation cannot change it inside a quad. The texture is read before the choice because its
// mip level comes from derivatives, which GLSL leaves undefined in branches that differ between
// neighbouring pixels. For text just its alpha counts, as the distance. Fog shifts the colour and
// leaves alpha alone: fog of 0.5 with uFogAmount 0.5 mixes in a quarter of the fog colour.
inline constexpr const char* kSpriteFragment = R"(
uniform sampler2D uTex;
uniform float uFogAmount;
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
in vec2 vSdf;
in vec3 vWorld;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    vec4 c = vSdf.x < 0.0 ? vColor * t : SdfText(t.a, vColor, vOutline, vSdf);
    if (c.a <= 0.002) discard;
    if (uFogColor.a > 0.5) {
        float f = clamp((length(vWorld - uCameraPos.xyz) - uFogParams.x) * uFogParams.y, 0.0, 1.0) * uFogAmount;
        c.rgb = mix(c.rgb, uFogColor.rgb, f);
    }
    fragColor = c;
}
)";

// The UI: screen pixels, top-left origin. Shapes are rounded rectangles or
// ellipses by distance to their edge (for anti-aliased corners and
// outlines); kind 2 is text from the glyph atlas.
inline constexpr const char* kUiVertex = R"(
uniform vec2 uScreen;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aHalf;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aOutline;
layout(location = 6) in vec4 aShape;
layout(location = 7) in vec4 aFill;
out vec2 vLocal;
out vec2 vHalf;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
out vec4 vShape;
out vec4 vFill;
void main() {
    vLocal = aLocal;
    vHalf = aHalf;
    vUv = aUv;
    vColor = aColor;
    vOutline = aOutline;
    vShape = aShape;
    vFill = aFill;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Large plain rectangles (a screen's dimming veil, flat panels): colour times
// texture (white when untextured) and nothing else. The software rasteriser
// runs every branch of kUiFragment under a mask, so a big quad through it
// pays for text, radial fills and rounded edges on every pixel.
inline constexpr const char* kUiPlainFragment = R"(
uniform sampler2D uTex;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uTex, vUv);
    if (fragColor.a <= 0.002) discard;
}
)";

// Kinds are 0 rectangle, 1 ellipse and 2 text, tested halfway between the numbers. The radial cut
// flips y so that angles grow upwards: from origin pi/2 (the top) with direction 1, a pixel on the
// right is a quarter turn along, so an amount of 0.25 fills from top to right. The distance is
// negative inside and zero on the edge: with half size (50, 20) and radius 10, the point (50, 0)
// gives p = (10, -10) and 10 + 0 - 10 = 0, half covered. The outline lies inward from that edge,
// so it does not enlarge the shape.
inline constexpr const char* kUiFragment = R"(
uniform sampler2D uTex;
uniform sampler2D uAtlas;
in vec2 vLocal;
in vec2 vHalf;
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
in vec4 vShape;   // radius (or text edge), outline width (or text outline edge), kind, textured
in vec4 vFill;    // amount, origin angle, direction, radial on
out vec4 fragColor;
const float kTau = 6.28318530718;
void main() {
    if (vShape.z > 1.5) {
        fragColor = SdfText(texture(uAtlas, vUv).a, vColor, vOutline, vShape.xy);
        if (fragColor.a <= 0.002) discard;
        return;
    }
    if (vFill.w > 0.5) {
        float a = atan(-vLocal.y, vLocal.x);
        float d = mod((vFill.y - a) * vFill.z, kTau);
        if (d > vFill.x * kTau) discard;
    }
    vec4 fill = vColor;
    if (vShape.w > 0.5) fill *= texture(uTex, vUv);
    float radius = vShape.x;
    float outline = vShape.y;
    bool circle = vShape.z > 0.5;
    if (!circle && radius <= 0.0 && outline <= 0.0) {
        fragColor = fill;
        return;
    }
    float dist;
    if (circle) {
        vec2 q = vLocal / max(vHalf, vec2(0.0001));
        float len = length(q);
        // Distance to the ellipse in pixels, by its gradient.
        vec2 grad = q / max(vHalf, vec2(0.0001)) / max(len, 0.0001);
        dist = (len - 1.0) / max(length(grad), 0.0001);
    } else {
        float r = min(radius, min(vHalf.x, vHalf.y));
        vec2 p = abs(vLocal) - vHalf + vec2(r);
        dist = length(max(p, 0.0)) + min(max(p.x, p.y), 0.0) - r;
    }
    float aa = max(fwidth(dist), 0.0001);
    float shape = clamp(0.5 - dist / aa, 0.0, 1.0);
    vec4 c = fill;
    if (outline > 0.0) {
        float inner = clamp(0.5 - (dist + outline) / aa, 0.0, 1.0);
        c = mix(vOutline, fill, inner);
    }
    fragColor = vec4(c.rgb, c.a * shape);
    if (fragColor.a <= 0.002) discard;
}
)";

}  // namespace engine::glsl
