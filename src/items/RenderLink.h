// RenderLink: the few things the items ask of materials, mesh renderers and
// world-space text, as hooks the render module fills in. Items hold their
// renderers and labels as plain components; every call here is a no-op (or
// reads null / black) while its hook is empty, so the items play headless.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {
class Component;
class GameObject;
class Material;
}  // namespace engine

class RenderLink {
public:
    // The renderer's own material instance (made on first use, then the same one).
    static inline std::function<engine::Material*(engine::Component& renderer)> instanceMaterial;
    // The material the renderer draws with now, shared or its own.
    static inline std::function<engine::Material*(engine::Component& renderer)> sharedMaterial;
    static inline std::function<void(engine::Component& renderer, engine::Material*)> setMaterial;
    static inline std::function<engine::Color(engine::Material&, std::string_view)> getColor;
    static inline std::function<void(engine::Material&, std::string_view, engine::Color)> setColor;
    static inline std::function<void(engine::Material&, std::string_view, float)> setFloat;
    // Sets the text of a world-space label.
    static inline std::function<void(engine::Component& label, const std::string&)> setText;
    // The mesh renderer on an object, or null.
    static inline std::function<engine::Component*(engine::GameObject&)> meshRendererOf;

    static engine::Material* InstanceMaterial(engine::Component* renderer) {
        return renderer && instanceMaterial ? instanceMaterial(*renderer) : nullptr;
    }
    static engine::Material* SharedMaterial(engine::Component* renderer) {
        return renderer && sharedMaterial ? sharedMaterial(*renderer) : nullptr;
    }
    static void SetMaterial(engine::Component* renderer, engine::Material* material) {
        if (renderer && material && setMaterial) setMaterial(*renderer, material);
    }
    static engine::Color GetColor(engine::Material* material, std::string_view property) {
        return material && getColor ? getColor(*material, property) : engine::Color(0, 0, 0, 0);
    }
    static void SetColor(engine::Material* material, std::string_view property,
                         engine::Color color) {
        if (material && setColor) setColor(*material, property, color);
    }
    static void SetFloat(engine::Material* material, std::string_view property, float value) {
        if (material && setFloat) setFloat(*material, property, value);
    }
    static void SetText(engine::Component* label, const std::string& text) {
        if (label && setText) setText(*label, text);
    }
    static engine::Component* MeshRendererOf(engine::GameObject& object) {
        return meshRendererOf ? meshRendererOf(object) : nullptr;
    }
    // Empties every hook.
    static void Reset();
};
