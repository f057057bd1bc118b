#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <sstream>

namespace engine {

namespace {
std::atomic<std::uint64_t> gNextMeshId{1};

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Builders emit triangles in any order of corners; this puts each one
// clockwise from the side its vertex normals face and drops slivers.
void AddTriangle(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vertex& va = m.vertices[a];
    const Vertex& vb = m.vertices[b];
    const Vertex& vc = m.vertices[c];
    Vec3 g = glm::cross(vb.position - va.position, vc.position - va.position);
    if (glm::dot(g, g) < 1e-14f) return;
    if (glm::dot(g, va.normal + vb.normal + vc.normal) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

std::uint32_t AddVertex(Mesh& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.vertices.push_back({p, n, Color{}, uv});
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// A grid of rows x columns vertices (row-major) becomes quads.
void AddGrid(Mesh& m, std::uint32_t first, int rows, int cols) {
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c) {
            std::uint32_t i0 = first + std::uint32_t(r * cols + c);
            std::uint32_t i1 = i0 + 1, i2 = i0 + std::uint32_t(cols), i3 = i2 + 1;
            AddTriangle(m, i0, i2, i3);
            AddTriangle(m, i0, i3, i1);
        }
}

// Rescales a unit-sized mesh; normals follow the inverse transpose.
void Scale(Mesh& m, Vec3 s) {
    Vec3 inv{s.x != 0 ? 1 / s.x : 0, s.y != 0 ? 1 / s.y : 0, s.z != 0 ? 1 / s.z : 0};
    for (auto& v : m.vertices) {
        v.position *= s;
        Vec3 n = v.normal * inv;
        float len = glm::length(n);
        v.normal = len > 1e-8f ? n / len : Vec3(0, 1, 0);
    }
}

const Vec3 kFaceNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

void FaceAxes(Vec3 n, Vec3& u, Vec3& v) {
    if (std::abs(n.y) > 0.5f) {
        u = {1, 0, 0};
        v = glm::cross(n, u);
    } else {
        v = {0, 1, 0};
        u = glm::cross(v, n);
    }
}

// A box whose edges are cut by one flat band of width `bevel`: 44 triangles
// on 24 vertices where the rounded grid needs 108 on 96. Each vertex keeps
// its face's normal, so the light still turns smoothly across a band and the
// cut reads as a rounded edge; only the outline is straight.
Mesh ChamferedBox(Vec3 size, float bevel) {
    Mesh m;
    Vec3 h = size * 0.5f;
    Vec3 inner = h - Vec3(std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z})));
    // vertex[face][corner]: the face's point nearest a box corner (corner
    // bits: x, y, z positive); faces are kFaceNormals' order (+x -x +y -y +z -z).
    std::uint32_t vertex[6][8];
    auto sign = [](int corner, int axis) { return (corner >> axis) & 1 ? 1.0f : -1.0f; };
    for (int f = 0; f < 6; ++f) {
        Vec3 n = kFaceNormals[f];
        Vec3 u, v;
        FaceAxes(n, u, v);
        int axis = f / 2;
        for (int c = 0; c < 8; ++c) {
            Vec3 p{sign(c, 0) * inner.x, sign(c, 1) * inner.y, sign(c, 2) * inner.z};
            p[axis] = n[axis] * h[axis];
            float hu = glm::dot(glm::abs(u), h), hv = glm::dot(glm::abs(v), h);
            Vec2 uv{hu > 0 ? glm::dot(u, p) / hu * 0.5f + 0.5f : 0, hv > 0 ? glm::dot(v, p) / hv * 0.5f + 0.5f : 0};
            // A face only meets the corners on its own side.
            vertex[f][c] = sign(c, axis) == n[axis] ? AddVertex(m, p, n, uv) : ~0u;
        }
    }
    auto quad = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        AddTriangle(m, a, b, c);
        AddTriangle(m, a, c, d);
    };
    for (int f = 0; f < 6; ++f) {
        int axis = f / 2, a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
        int side = f % 2 ? 0 : 1 << axis;
        int c00 = side, c10 = side | 1 << a1, c11 = c10 | 1 << a2, c01 = side | 1 << a2;
        quad(vertex[f][c00], vertex[f][c10], vertex[f][c11], vertex[f][c01]);
    }
    // Each box edge joins two corners that differ on one axis; its band runs
    // between the two faces that meet there.
    for (int c = 0; c < 8; ++c)
        for (int axis = 0; axis < 3; ++axis) {
            if ((c >> axis) & 1) continue;
            int d = c | 1 << axis;
            int fa = 2 * ((axis + 1) % 3) + ((c >> ((axis + 1) % 3)) & 1 ? 0 : 1);
            int fb = 2 * ((axis + 2) % 3) + ((c >> ((axis + 2) % 3)) & 1 ? 0 : 1);
            quad(vertex[fa][c], vertex[fa][d], vertex[fb][d], vertex[fb][c]);
        }
    for (int c = 0; c < 8; ++c)
        AddTriangle(m, vertex[(c & 1) ? 0 : 1][c], vertex[(c & 2) ? 2 : 3][c], vertex[(c & 4) ? 4 : 5][c]);
    return m;
}

// Rounded box of full size `size` with edge radius `bevel`: every face is a
// grid whose points are pulled onto the rounded surface around the inner box.
Mesh RoundedBox(Vec3 size, float bevel, int steps) {
    Mesh m;
    Vec3 h = size * 0.5f;
    float b = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}));
    Vec3 hi = h - Vec3(b);
    if (b <= 0) steps = 0;
    for (Vec3 n : kFaceNormals) {
        Vec3 u, v;
        FaceAxes(n, u, v);
        float hu = glm::dot(glm::abs(u), h), hv = glm::dot(glm::abs(v), h), hn = glm::dot(glm::abs(n), h);
        auto coords = [&](float half) {
            std::vector<float> c;
            for (int k = 0; k <= steps; ++k) c.push_back(-half + (steps ? b * float(k) / float(steps) : 0));
            for (int k = steps; k >= 0; --k) c.push_back(half - (steps ? b * float(k) / float(steps) : 0));
            c.erase(std::unique(c.begin(), c.end(), [](float x, float y) { return std::abs(x - y) < 1e-7f; }), c.end());
            return c;
        };
        std::vector<float> cu = coords(hu), cv = coords(hv);
        auto first = static_cast<std::uint32_t>(m.vertices.size());
        for (float a : cv)
            for (float c : cu) {
                Vec3 p = n * hn + u * c + v * a;
                Vec3 q = glm::clamp(p, -hi, hi);
                Vec3 d = p - q;
                float len = glm::length(d);
                Vec3 normal = len > 1e-7f ? d / len : n;
                Vec3 pos = b > 0 ? q + normal * b : p;
                Vec2 uv{hu > 0 ? (c / hu) * 0.5f + 0.5f : 0, hv > 0 ? (a / hv) * 0.5f + 0.5f : 0};
                AddVertex(m, pos, b > 0 ? normal : n, uv);
            }
        AddGrid(m, first, int(cv.size()), int(cu.size()));
    }
    return m;
}

// A surface of revolution about y from a profile of (radius, y, normal in the
// profile plane) points; closed by the profile reaching radius 0.
Mesh Revolve(const std::vector<Vec4>& profile, int segments) {
    Mesh m;
    // Each profile point: x radius, y height, z/w the normal's radial and y parts.
    auto first = static_cast<std::uint32_t>(m.vertices.size());
    for (std::size_t i = 0; i < profile.size(); ++i) {
        const Vec4& p = profile[i];
        for (int s = 0; s <= segments; ++s) {
            float t = float(s) / float(segments);
            float a = t * 2 * math::kPi;
            Vec3 dir{std::cos(a), 0, std::sin(a)};
            Vec3 pos = dir * p.x + Vec3(0, p.y, 0);
            Vec3 n = glm::normalize(dir * p.z + Vec3(0, p.w, 0));
            AddVertex(m, pos, n, {t, profile.size() > 1 ? float(i) / float(profile.size() - 1) : 0});
        }
    }
    AddGrid(m, first, int(profile.size()), segments + 1);
    return m;
}

// A flat disc at height y facing up or down, radius r.
void AddDisc(Mesh& m, float y, float r, bool up, int segments) {
    Vec3 n{0, up ? 1.0f : -1.0f, 0};
    std::uint32_t center = AddVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
    std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        float a = float(s) / float(segments) * 2 * math::kPi;
        AddVertex(m, {std::cos(a) * r, y, std::sin(a) * r}, n, {0.5f + std::cos(a) * 0.5f, 0.5f + std::sin(a) * 0.5f});
    }
    for (int s = 0; s < segments; ++s) AddTriangle(m, center, first + std::uint32_t(s), first + std::uint32_t(s + 1));
}

void Append(Mesh& to, Mesh&& part) {
    auto offset = static_cast<std::uint32_t>(to.vertices.size());
    to.vertices.insert(to.vertices.end(), part.vertices.begin(), part.vertices.end());
    for (auto i : part.indices) to.indices.push_back(i + offset);
}

Mesh Sphere(int segments, float radius, float halfStretch) {
    // Latitudes top to bottom; with a stretch the equator is doubled so the
    // two hemispheres part into a capsule.
    int rings = std::max(4, segments / 2);
    if (rings % 2) ++rings;
    std::vector<Vec4> profile;
    for (int i = 0; i <= rings; ++i) {
        float phi = float(i) / float(rings) * math::kPi;
        float r = std::sin(phi), y = std::cos(phi);
        if (i == rings / 2 && halfStretch > 0) {
            profile.push_back({r * radius, halfStretch, r, 0});
            profile.push_back({r * radius, -halfStretch, r, 0});
            continue;
        }
        float offset = i < rings / 2 ? halfStretch : -halfStretch;
        profile.push_back({r * radius, y * radius + offset, r, y});
    }
    return Revolve(profile, segments);
}

}  // namespace

Mesh::Mesh() : id_(gNextMeshId++) {}
Mesh::Mesh(const Mesh& other)
    : vertices(other.vertices), indices(other.indices), id_(gNextMeshId++), version_(other.version_) {}
Mesh& Mesh::operator=(const Mesh& other) {
    if (this != &other) {
        vertices = other.vertices;
        indices = other.indices;
        ++version_;
    }
    return *this;
}

Bounds Mesh::bounds() const {
    if (boundsVersion_ == version_) return bounds_;
    Bounds b;
    if (!vertices.empty()) b = {vertices[0].position, vertices[0].position};
    for (const auto& v : vertices) {
        b.min = glm::min(b.min, v.position);
        b.max = glm::max(b.max, v.position);
    }
    bounds_ = b;
    boundsVersion_ = version_;
    return b;
}

void Mesh::Append(const Mesh& other, const Mat4& m, Color tint) {
    glm::mat3 linear(m);
    // Cofactor matrix: the inverse transpose up to scale, defined for any scale.
    glm::mat3 normalMatrix(glm::cross(linear[1], linear[2]), glm::cross(linear[2], linear[0]),
                           glm::cross(linear[0], linear[1]));
    bool mirrored = glm::determinant(linear) < 0;
    auto offset = static_cast<std::uint32_t>(vertices.size());
    for (Vertex v : other.vertices) {
        v.position = Vec3(m * Vec4(v.position, 1));
        Vec3 n = normalMatrix * v.normal;
        float len = glm::length(n);
        v.normal = len > 1e-8f ? n / len : Vec3(0, 1, 0);
        if (mirrored) v.normal = -v.normal;
        v.color = Multiply(v.color, tint);
        vertices.push_back(v);
    }
    for (std::size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        std::uint32_t a = other.indices[i] + offset, b = other.indices[i + 1] + offset,
                      c = other.indices[i + 2] + offset;
        // A mirroring transform flips the winding; keep the front outside.
        if (mirrored) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
    ++version_;
}

std::string MeshDesc::Key() const {
    std::ostringstream out;
    auto shapeKey = [&](const ShapeDesc& s) {
        out << int(s.shape) << ':' << s.size.x << ',' << s.size.y << ',' << s.size.z << ':' << s.segments << ':'
            << s.bevel;
    };
    if (parts.empty()) {
        shapeKey(shape);
        return out.str();
    }
    for (const auto& p : parts) {
        out << '[';
        shapeKey(p.shape);
        out << '@' << p.position.x << ',' << p.position.y << ',' << p.position.z << '^' << p.rotation.x << ','
            << p.rotation.y << ',' << p.rotation.z << '*' << p.scale.x << ',' << p.scale.y << ',' << p.scale.z
            << '#' << p.color.r << ',' << p.color.g << ',' << p.color.b << ',' << p.color.a << ']';
    }
    return out.str();
}

namespace meshes {

Mesh Build(const ShapeDesc& d) {
    int seg = std::clamp(d.segments, 3, 256);
    Vec3 size = glm::max(d.size, Vec3(0));
    Mesh m;
    switch (d.shape) {
        case MeshShape::Cube: m = RoundedBox(size, 0, 0); break;
        case MeshShape::BevelBox:
            // Below 16 segments a band per edge; from there on the edges round.
            m = d.segments < 16 && d.bevel > 0 ? ChamferedBox(size, d.bevel)
                                                : RoundedBox(size, d.bevel, std::clamp(d.segments / 8, 1, 4));
            break;
        case MeshShape::Cylinder: {
            m = Revolve({{0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 0}}, seg);
            AddDisc(m, 0.5f, 0.5f, true, seg);
            AddDisc(m, -0.5f, 0.5f, false, seg);
            Scale(m, size);
            break;
        }
        case MeshShape::Cone: {
            // Slant normal of a cone of radius 0.5 and height 1.
            Vec2 n = glm::normalize(Vec2(1.0f, 0.5f));
            Mesh side = Revolve({{0.0f, 0.5f, n.x, n.y}, {0.5f, -0.5f, n.x, n.y}}, seg);
            Append(m, std::move(side));
            AddDisc(m, -0.5f, 0.5f, false, seg);
            Scale(m, size);
            break;
        }
        case MeshShape::Sphere:
            m = Sphere(seg, 0.5f, 0);
            Scale(m, size);
            break;
        case MeshShape::Capsule: {
            float r = size.x * 0.5f;
            float half = std::max(0.0f, size.y * 0.5f - r);
            m = Sphere(seg, r, half);
            if (size.x > 0) Scale(m, {1, 1, size.z / size.x});
            break;
        }
        case MeshShape::Plane: {
            int cells = 4;
            auto first = static_cast<std::uint32_t>(m.vertices.size());
            for (int z = 0; z <= cells; ++z)
                for (int x = 0; x <= cells; ++x) {
                    float u = float(x) / float(cells), v = float(z) / float(cells);
                    AddVertex(m, {(u - 0.5f) * size.x, 0, (v - 0.5f) * size.z}, {0, 1, 0}, {u, v});
                }
            AddGrid(m, first, cells + 1, cells + 1);
            break;
        }
        case MeshShape::Quad: {
            Vec3 n{0, 0, -1};
            std::uint32_t a = AddVertex(m, {-0.5f * size.x, -0.5f * size.y, 0}, n, {0, 0});
            std::uint32_t b = AddVertex(m, {0.5f * size.x, -0.5f * size.y, 0}, n, {1, 0});
            std::uint32_t c = AddVertex(m, {0.5f * size.x, 0.5f * size.y, 0}, n, {1, 1});
            std::uint32_t e = AddVertex(m, {-0.5f * size.x, 0.5f * size.y, 0}, n, {0, 1});
            AddTriangle(m, a, b, c);
            AddTriangle(m, a, c, e);
            break;
        }
    }
    m.MarkChanged();
    return m;
}

Mesh Build(const MeshDesc& desc) {
    if (desc.parts.empty()) return Build(desc.shape);
    Mesh merged;
    for (const auto& part : desc.parts)
        merged.Append(Build(part.shape), math::TRS(part.position, math::Euler(part.rotation), part.scale), part.color);
    return merged;
}

namespace {
std::mutex gCacheMutex;
std::map<std::string, std::shared_ptr<const Mesh>>& Cache() {
    static std::map<std::string, std::shared_ptr<const Mesh>> cache;
    return cache;
}
}  // namespace

std::shared_ptr<const Mesh> Shared(const MeshDesc& desc) {
    std::string key = desc.Key();
    std::lock_guard lock(gCacheMutex);
    auto& slot = Cache()[key];
    if (!slot) slot = std::make_shared<const Mesh>(Build(desc));
    return slot;
}

MeshDesc Outline(const MeshDesc& desc) {
    auto coarse = [](ShapeDesc& s) {
        if (s.shape == MeshShape::BevelBox) s.shape = MeshShape::Cube;
        s.segments = std::max(6, s.segments / 2);
    };
    MeshDesc out = desc;
    coarse(out.shape);
    for (MeshPart& p : out.parts) coarse(p.shape);
    return out;
}

std::size_t SharedCount() {
    std::lock_guard lock(gCacheMutex);
    return Cache().size();
}

}  // namespace meshes
}  // namespace engine
