// GlBlit: a post-effect step on the GPU. It draws one full-target quad into
// `dest` with `source` as the effect's "_MainTex" and `fx`'s "_Color" as its
// tint, through one of the blit passes below, and reads the result back
// into `dest`'s pixels (dest keeps its size; source is sampled to fit it).
//
//   pass 0: source × _Color
//   pass 1: source's luminance (Rec. 709) × _Color, alpha from source × _Color
//
// Needs a current GL context (the GL back end's; offscreen works). Without
// one, or for an unknown pass, nothing is drawn, dest is left alone and the
// reason is logged; the answer is false.
#pragma once

namespace engine {

class Material;
class Texture;

class GlBlit {
public:
    GlBlit() = delete;
    static constexpr int kPassCount = 2;
    static bool Blit(const Texture& source, Texture& dest, const Material& fx, int pass);
};

}  // namespace engine
