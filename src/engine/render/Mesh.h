// Mesh: triangles with positions, normals, vertex colours and texture
// coordinates, and the procedural shapes the game's data builds its models
// from (cube, bevelled box, cylinder, cone, sphere, capsule, plane, quad, and
// meshes merged from several of them).
//
// Triangles are clockwise seen from their front, as in the engine's
// left-handed world; `cross(b - a, c - a)` points out of the surface. A mesh
// made from a description is cached by that description, so every renderer
// naming the same shape shares one mesh, which the GL back end then draws
// instanced. The back end keeps its GPU copy keyed by `id()` and re-uploads
// when `version()` changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine {

enum class MeshShape { Cube, BevelBox, Cylinder, Cone, Sphere, Capsule, Plane, Quad };

template <>
struct EnumNames<MeshShape> {
    static constexpr EnumName<MeshShape> values[] = {
        {MeshShape::Cube, "cube"},       {MeshShape::BevelBox, "bevelBox"}, {MeshShape::Cylinder, "cylinder"},
        {MeshShape::Cone, "cone"},       {MeshShape::Sphere, "sphere"},     {MeshShape::Capsule, "capsule"},
        {MeshShape::Plane, "plane"},     {MeshShape::Quad, "quad"},
    };
};

struct Vertex {
    Vec3 position{0};
    Vec3 normal{0, 1, 0};
    Color color;
    Vec2 uv{0};
};

struct Bounds {
    Vec3 min{0};
    Vec3 max{0};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
};

class Mesh {
public:
    Mesh();
    // A copy is a new mesh with its own id, so editing it leaves GPU copies
    // of the original alone.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    Mesh(Mesh&&) = default;
    Mesh& operator=(Mesh&&) = default;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle

    // Call after editing vertices or indices so GPU copies refresh.
    void MarkChanged() { ++version_; }
    std::uint64_t id() const { return id_; }
    std::uint64_t version() const { return version_; }
    // Cached until the next MarkChanged.
    Bounds bounds() const;
    int triangleCount() const { return static_cast<int>(indices.size() / 3); }

    // Appends another mesh transformed by `m`, its vertex colours tinted.
    void Append(const Mesh& other, const Mat4& m, Color tint = {});

private:
    std::uint64_t id_;
    std::uint64_t version_ = 0;
    mutable Bounds bounds_;
    mutable std::uint64_t boundsVersion_ = ~0ull;
};

// One shape: `size` is the full extent on each axis (a sphere of size 1 has
// radius 0.5; cylinders, cones and capsules stand along y). `segments` is the
// number of sides around, `bevel` the rounded edge of a bevelled box.
struct ShapeDesc {
    MeshShape shape = MeshShape::Cube;
    Vec3 size{1};
    int segments = 16;
    float bevel = 0.1f;

    friend bool operator==(const ShapeDesc&, const ShapeDesc&) = default;
    template <class V>
    void Reflect(V& v) {
        v("shape", shape);
        v("size", size);
        v("segments", segments);
        v("bevel", bevel);
    }
};

// A shape placed inside a merged mesh.
struct MeshPart {
    ShapeDesc shape;
    Vec3 position{0};
    Vec3 rotation{0};  // Euler degrees
    Vec3 scale{1};
    Color color;       // vertex colour, multiplied with the material colour
    friend bool operator==(const MeshPart&, const MeshPart&) = default;

    template <class V>
    void Reflect(V& v) {
        v("shape", shape.shape);
        v("size", shape.size);
        v("segments", shape.segments);
        v("bevel", shape.bevel);
        v("position", position);
        v("rotation", rotation);
        v("scale", scale);
        v("color", color);
    }
};

// What data says about a mesh: one shape, or when `parts` is not empty, the
// parts merged into one mesh (the shape itself is then not drawn).
struct MeshDesc {
    ShapeDesc shape;
    std::vector<MeshPart> parts;
    friend bool operator==(const MeshDesc&, const MeshDesc&) = default;

    template <class V>
    void Reflect(V& v) {
        v("shape", shape.shape);
        v("size", shape.size);
        v("segments", shape.segments);
        v("bevel", shape.bevel);
        v("parts", parts);
    }
    // A text key equal for equal descriptions (the cache's key).
    std::string Key() const;
};

namespace meshes {
Mesh Build(const ShapeDesc& shape);
Mesh Build(const MeshDesc& desc);
// The shared mesh for a description, built on first use and kept for the
// process (meshes are small and the set of shapes in data is bounded).
std::shared_ptr<const Mesh> Shared(const MeshDesc& desc);
// The description with less detail, for what only needs the outline (the
// shadow map): bevelled boxes become plain ones, round shapes get half their
// segments.
MeshDesc Outline(const MeshDesc& desc);
std::size_t SharedCount();
}  // namespace meshes

}  // namespace engine
