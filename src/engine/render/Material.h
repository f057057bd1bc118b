// Material: a shader name and named properties (colours, floats, ints,
// textures), as the game's code reads and tweens them by name ("_Color",
// "_EmissionColor", "_MainTex", "_StencilComp", ...).
//
// Shaders: "lit" (directional light, ambient, rim, fog, shadows), "unlit"
// (colour and texture only). `transparent` blends and draws after the opaque
// pass without writing depth. The GL back end packs a material into one
// uniform block per batch and refreshes it when `version()` changes.
//
// Shared versus per-renderer: a renderer points at a shared material (from the
// MaterialLibrary); asking a renderer for `material()` copies it once into an
// instance of its own, so tinting one item leaves the others alone.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class Scene;

// The comparison functions of the stencil test, numbered as material data
// gives them in "_StencilComp" (8, Always, is the default: no test).
enum class CompareFunction { Disabled, Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

class Material {
public:
    using Value = std::variant<Color, float, int, std::shared_ptr<const Texture>>;

    explicit Material(std::string shader = "lit");
    // A copy is a new material (own id) with the same shader and properties.
    Material(const Material& other);
    Material& operator=(const Material& other);

    std::string name;
    const std::string& shader() const { return shader_; }
    void SetShader(std::string shader);
    bool transparent() const { return transparent_; }
    void SetTransparent(bool on);

    void SetColor(std::string_view property, Color c);
    void SetFloat(std::string_view property, float v);
    void SetInt(std::string_view property, int v);
    void SetTexture(std::string_view property, std::shared_ptr<const Texture> texture);
    // Missing properties (or ones of another kind) read as white, 0, 0, null.
    Color GetColor(std::string_view property) const;
    float GetFloat(std::string_view property) const;
    int GetInt(std::string_view property) const;
    const Texture* GetTexture(std::string_view property) const;
    bool HasProperty(std::string_view property) const;

    // The main colour, "_Color".
    Color color() const { return GetColor("_Color"); }
    void SetColor(Color c) { SetColor("_Color", c); }

    const std::map<std::string, Value, std::less<>>& properties() const { return properties_; }
    std::uint64_t id() const { return id_; }
    std::uint64_t version() const { return version_; }

private:
    void Set(std::string_view property, Value v);

    std::string shader_;
    bool transparent_ = false;
    std::map<std::string, Value, std::less<>> properties_;
    std::uint64_t id_;
    std::uint64_t version_ = 0;
};

// Named shared materials of a scene. "Default" (white lit) always exists; an
// unknown name logs one warning and gives the default, so a typo in data shows
// as a white object rather than nothing.
class MaterialLibrary {
public:
    explicit MaterialLibrary(Scene&);
    std::shared_ptr<Material> Get(std::string_view name);
    std::shared_ptr<Material> Find(std::string_view name) const;  // null if unknown
    // Adds or replaces; returns the stored material.
    std::shared_ptr<Material> Add(std::string name, Material material);
    std::size_t size() const { return materials_.size(); }

private:
    std::map<std::string, std::shared_ptr<Material>, std::less<>> materials_;
    std::vector<std::string> warned_;
};

// A material as data writes it.
struct MaterialDef {
    std::string name;
    std::string shader = "lit";
    bool transparent = false;
    Color color;
    Color emissionColor{0, 0, 0, 1};
    std::string texture;        // "_MainTex", a path under the data folder
    float rim = 0.25f;          // "_Rim", strength of the rim light
    float smoothness = 0;       // "_Glossiness": 0 matte, up to 1 a small bright highlight
    bool receiveShadows = true; // "_ReceiveShadows" 1 or 0: off for scenery nothing casts onto
    int stencilComp = 8;        // "_StencilComp"
    int stencilRef = 0;         // "_Stencil"

    template <class V>
    void Reflect(V& v) {
        v("name", name, kRequired);
        v("shader", shader);
        v("transparent", transparent);
        v("color", color);
        v("emissionColor", emissionColor);
        v("texture", texture);
        v("rim", rim);
        v("smoothness", smoothness);
        v("receiveShadows", receiveShadows);
        v("stencilComp", stencilComp);
        v("stencilRef", stencilRef);
    }
    Material Build() const;
};

// Registers its materials in the scene's MaterialLibrary when it wakes, so a
// scene file can declare the shared materials its renderers name.
class MaterialCatalog : public Component {
    ENGINE_COMPONENT(MaterialCatalog)
public:
    std::vector<MaterialDef> materials;

    template <class V>
    void Reflect(V& v) {
        v("materials", materials);
    }

protected:
    void Awake() override;
};

}  // namespace engine
