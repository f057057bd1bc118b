/*
 * Keeps a material's properties in a map from name to a variant value, and shared materials in a
 * second map by name. Every setter, like assignment, raises the version counter, so a reader that
 * remembers a material's id and version can tell when its copy is stale. MaterialCatalog::Awake
 * turns each definition into a Material through Build and hands it to the library's Add. A Get
 * that comes before that Add returns the Default material itself, and that pointer does not switch
 * over later.
 */
#include "engine/render/Material.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
// Starts at 1, so 0 is not handed out as an id; being atomic, it gives distinct ids to materials
// built on different threads.
std::atomic<std::uint64_t> gNextMaterialId{1};
}

Material::Material(std::string shader) : shader_(std::move(shader)), id_(gNextMaterialId++) {
    // The properties every shader of ours declares.
    properties_.emplace("_Color", Color{1, 1, 1, 1});
    properties_.emplace("_EmissionColor", Color{0, 0, 0, 1});
    properties_.emplace("_MainTex", std::shared_ptr<const Texture>{});
    properties_.emplace("_EmissionMap", std::shared_ptr<const Texture>{});
    properties_.emplace("_Rim", 0.25f);
    properties_.emplace("_Glossiness", 0.0f);
    properties_.emplace("_ReceiveShadows", 1.0f);
    // Cast to int because the variant has no enum alternative; Always is stored as 8.
    properties_.emplace("_StencilComp", int(CompareFunction::Always));
    properties_.emplace("_Stencil", 0);
}

// The version restarts at 0 whatever the source had reached, so versions compare only between
// materials of the same id. Textures are shared with the source, not duplicated.
Material::Material(const Material& other)
    : name(other.name), shader_(other.shader_), transparent_(other.transparent_), properties_(other.properties_),
      id_(gNextMaterialId++) {}

// Keeps this object's id and raises its own version rather than taking the other's, so the change
// shows to whoever tracks this id.
Material& Material::operator=(const Material& other) {
    if (this == &other) return *this;
    name = other.name;
    shader_ = other.shader_;
    transparent_ = other.transparent_;
    properties_ = other.properties_;
    ++version_;
    return *this;
}

void Material::SetShader(std::string shader) {
    shader_ = std::move(shader);
    ++version_;
}

void Material::SetTransparent(bool on) {
    transparent_ = on;
    ++version_;
}

// The new value may be of another kind than the old one: SetInt on "_Rim" turns the float into an
// int, which GetFloat still converts. The version goes up even when the value is the same.
void Material::Set(std::string_view property, Value v) {
    auto it = properties_.find(property);
    if (it == properties_.end())
        properties_.emplace(std::string(property), std::move(v));
    else
        it->second = std::move(v);
    ++version_;
}

void Material::SetColor(std::string_view p, Color c) { Set(p, c); }
void Material::SetFloat(std::string_view p, float v) { Set(p, v); }
void Material::SetInt(std::string_view p, int v) { Set(p, v); }
void Material::SetTexture(std::string_view p, std::shared_ptr<const Texture> t) { Set(p, std::move(t)); }

Color Material::GetColor(std::string_view p) const {
    auto it = properties_.find(p);
    if (it == properties_.end()) return {};
    if (auto* c = std::get_if<Color>(&it->second)) return *c;
    return {};
}

float Material::GetFloat(std::string_view p) const {
    auto it = properties_.find(p);
    if (it == properties_.end()) return 0;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    if (auto* i = std::get_if<int>(&it->second)) return float(*i);
    return 0;
}

// A float is cut toward zero, so 2.9 reads as 2.
int Material::GetInt(std::string_view p) const {
    auto it = properties_.find(p);
    if (it == properties_.end()) return 0;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    if (auto* f = std::get_if<float>(&it->second)) return int(*f);
    return 0;
}

// The pointer is borrowed: it lasts only while this property or another owner holds the texture.
const Texture* Material::GetTexture(std::string_view p) const {
    auto it = properties_.find(p);
    if (it == properties_.end()) return nullptr;
    if (auto* t = std::get_if<std::shared_ptr<const Texture>>(&it->second)) return t->get();
    return nullptr;
}

bool Material::HasProperty(std::string_view p) const { return properties_.find(p) != properties_.end(); }

MaterialLibrary::MaterialLibrary(Scene&) {
    Material def("lit");
    def.name = "Default";
    materials_.emplace("Default", std::make_shared<Material>(std::move(def)));
}

std::shared_ptr<Material> MaterialLibrary::Find(std::string_view name) const {
    auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : it->second;
}

std::shared_ptr<Material> MaterialLibrary::Get(std::string_view name) {
    if (auto m = Find(name)) return m;
    // Each unknown name is remembered, so asking for it every frame logs once.
    if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
        warned_.emplace_back(name);
        Log::Warning("render", "MATERIAL: [{0}] is not defined; using Default", name);
    }
    return materials_.at("Default");
}

std::shared_ptr<Material> MaterialLibrary::Add(std::string name, Material material) {
    material.name = name;
    auto& slot = materials_[name];
    // Assigning into the existing object keeps its address and id and raises its version.
    if (slot)
        *slot = material;  // renderers holding the old one see the new values
    else
        slot = std::make_shared<Material>(std::move(material));
    return slot;
}

Material MaterialDef::Build() const {
    Material m(shader);
    m.name = name;
    m.SetTransparent(transparent);
    m.SetColor("_Color", color);
    m.SetColor("_EmissionColor", emissionColor);
    // With no path, "_MainTex" keeps the null texture set by the constructor.
    if (!texture.empty()) m.SetTexture("_MainTex", Texture::Shared(texture));
    m.SetFloat("_Rim", rim);
    m.SetFloat("_Glossiness", smoothness);
    m.SetFloat("_ReceiveShadows", receiveShadows ? 1.0f : 0.0f);
    m.SetInt("_StencilComp", stencilComp);
    m.SetInt("_Stencil", stencilRef);
    return m;
}

void MaterialCatalog::Awake() {
    auto& library = scene().Service<MaterialLibrary>();
    for (const auto& def : materials) {
        if (def.name.empty()) {
            Log::Warning("render", "MaterialCatalog on '{0}': a material without a name is skipped",
                         gameObject().name);
            continue;
        }
        // A name that appears twice ends up with the later definition's values.
        library.Add(def.name, def.Build());
    }
}

}  // namespace engine
