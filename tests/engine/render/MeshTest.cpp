/*
 * Checks the geometry that mesh descriptions turn into and how finished meshes are shared.
 * Descriptions go through meshes::Build, and the result is tested for winding, normals, edges and
 * bounds, first shape by shape and then for several parts merged into one. The later tests turn to
 * identity: equal descriptions must give the same cached mesh, a renderer prepared on another
 * thread must go on using that mesh, and a plain copy must count as a new one. The cache is
 * reached through free functions and not owned by a test, so its size is compared before and after
 * a step, not with a fixed number.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

// One row of the shape table; the name labels failures and also becomes the end of the test's
// name.
struct ShapeCase {
    const char* name;
    ShapeDesc shape;
    bool closed;   // a solid with no holes
};

// Every triangle faces the way its vertex normals do (clockwise from the
// front in the engine's left-handed world), normals are unit length, and a
// closed shape has every edge shared by exactly two triangles.
void ExpectWellFormed(const Mesh& m, bool closed, const char* what) {
    // A failed ASSERT leaves only this helper, and the calling test runs on. The divisibility
    // check comes before the triangle loop, which reads indices three at a time.
    ASSERT_FALSE(m.indices.empty()) << what;
    ASSERT_EQ(m.indices.size() % 3, 0u) << what;
    for (const auto& v : m.vertices) ASSERT_NEAR(glm::length(v.normal), 1, 1e-4f) << what;
    int inward = 0;
    std::map<std::pair<std::tuple<int, int, int>, std::tuple<int, int, int>>, int> edges;
    // Corners are matched by position, not by index, since vertices at one place may be stored
    // separately with different normals. Rounding to a grid of 0.0001 absorbs float noise: 0.5 and
    // 0.50004 both give 5000.
    auto key = [](Vec3 p) { return std::tuple<int, int, int>(int(std::lround(p.x * 1e4f)), int(std::lround(p.y * 1e4f)), int(std::lround(p.z * 1e4f))); };
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const Vertex& a = m.vertices[m.indices[i]];
        const Vertex& b = m.vertices[m.indices[i + 1]];
        const Vertex& c = m.vertices[m.indices[i + 2]];
        Vec3 g = glm::cross(b.position - a.position, c.position - a.position);
        // The cross product points out of the front face, so it must agree with the summed
        // normals. A triangle without area gives 0 and is counted as a fault too.
        if (glm::dot(g, a.normal + b.normal + c.normal) <= 0) ++inward;
        Vec3 p[3] = {a.position, b.position, c.position};
        for (int e = 0; e < 3; ++e) {
            auto k0 = key(p[e]), k1 = key(p[(e + 1) % 3]);
            // A side shorter than the grid has both ends on one key and is no edge to be shared.
            if (k0 == k1) continue;
            // The smaller key goes first, so two neighbours that walk the same edge in opposite
            // directions add to one count.
            ++edges[k0 < k1 ? std::make_pair(k0, k1) : std::make_pair(k1, k0)];
        }
    }
    EXPECT_EQ(inward, 0) << what << ": triangles wound against their normals";
    if (closed) {
        // A count of 1 is a rim or a hole, 3 or more means surfaces meeting in one edge; both
        // fail.
        int open = 0;
        for (auto& [edge, count] : edges)
            if (count != 2) ++open;
        EXPECT_EQ(open, 0) << what << ": edges not shared by two triangles";
    }
}

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, AreWellFormedAndFillTheirSize) {
    const ShapeCase& c = GetParam();
    Mesh m = meshes::Build(c.shape);
    ExpectWellFormed(m, c.closed, c.name);
    Bounds b = m.bounds();
    Vec3 expected = c.shape.size;
    // The flat shapes have no extent along their normal, whatever size is asked: the plane of {10,
    // 1, 4} must measure 10, 0, 4.
    if (c.shape.shape == MeshShape::Plane) expected.y = 0;
    if (c.shape.shape == MeshShape::Quad) expected.z = 0;
    // Round shapes reach their full size only where a segment lands.
    float slack = (c.shape.shape == MeshShape::Cube || c.shape.shape == MeshShape::Plane ||
                   c.shape.shape == MeshShape::Quad || c.shape.shape == MeshShape::BevelBox)
                      ? 1e-4f
                      : 0.03f * glm::length(c.shape.size);
    // For the unit sphere the slack is 0.03 × 1.732, about 0.05; for the flat-sided shapes it is
    // only float error.
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(b.size()[axis], expected[axis], slack) << c.name << " axis " << axis;
        EXPECT_NEAR(b.center()[axis], 0, slack) << c.name << " is centred";
    }
}

// Names must be unique and made of letters and digits, as gtest builds test names from them. Two
// bevel boxes take a bevel of half their shortest side (0.5 of 1, 0.1 of 0.2), the extreme case.
INSTANTIATE_TEST_SUITE_P(
    All, Shapes,
    ::testing::Values(ShapeCase{"Cube", {MeshShape::Cube, {1, 2, 3}}, true},
                      ShapeCase{"BevelBox", {MeshShape::BevelBox, {2, 1, 1}, 16, 0.2f}, true},
                      ShapeCase{"BevelBoxFullyRound", {MeshShape::BevelBox, {1, 1, 1}, 16, 0.5f}, true},
                      ShapeCase{"BevelBoxChamfered", {MeshShape::BevelBox, {2, 1, 0.6f}, 8, 0.15f}, true},
                      ShapeCase{"BevelBoxChamferedFlat", {MeshShape::BevelBox, {1, 0.2f, 1}, 8, 0.1f}, true},
                      ShapeCase{"Cylinder", {MeshShape::Cylinder, {1, 2, 1}, 12}, true},
                      ShapeCase{"Cone", {MeshShape::Cone, {1, 1.5f, 1}, 10}, true},
                      ShapeCase{"Sphere", {MeshShape::Sphere, {1, 1, 1}, 16}, true},
                      ShapeCase{"FlattenedSphere", {MeshShape::Sphere, {2, 0.5f, 1}, 16}, true},
                      ShapeCase{"Capsule", {MeshShape::Capsule, {1, 3, 1}, 16}, true},
                      ShapeCase{"Plane", {MeshShape::Plane, {10, 1, 4}}, false},
                      ShapeCase{"Quad", {MeshShape::Quad, {2, 1, 1}}, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Mesh, FlatShapesFaceTheirDocumentedWay) {
    Mesh plane = meshes::Build(ShapeDesc{MeshShape::Plane, {1, 1, 1}});
    Mesh quad = meshes::Build(ShapeDesc{MeshShape::Quad, {1, 1, 1}});
    for (const auto& v : plane.vertices) EXPECT_EQ(v.normal, Vec3(0, 1, 0));
    for (const auto& v : quad.vertices) EXPECT_EQ(v.normal, Vec3(0, 0, -1));  // towards a camera looking +z
}

// A scale of -1 on one axis reverses the winding of the mirrored head, so the merge has to turn
// its triangles back for the inward count to stay 0.
TEST(Mesh, PartsMergeIntoOneMeshWithTheirPlacesAndColours) {
    MeshDesc axe;
    MeshPart handle;
    handle.shape = {MeshShape::Cylinder, {0.2f, 2, 0.2f}, 8};
    handle.color = {0.5f, 0.3f, 0.1f, 1};
    MeshPart head;
    head.shape = {MeshShape::BevelBox, {1, 0.6f, 0.2f}, 8, 0.05f};
    head.position = {0.4f, 1, 0};
    head.rotation = {0, 0, 90};
    head.color = {0.8f, 0.8f, 0.9f, 1};
    MeshPart mirrored = head;
    mirrored.position = {-0.4f, 1, 0};
    mirrored.scale = {-1, 1, 1};
    axe.parts = {handle, head, mirrored};

    Mesh m = meshes::Build(axe);
    ExpectWellFormed(m, false, "merged");
    Mesh h = meshes::Build(handle.shape), b = meshes::Build(head.shape);
    // The vertex count is the plain sum, so merging welds nothing; the first and last colours show
    // that parts are appended in their listed order.
    EXPECT_EQ(m.vertices.size(), h.vertices.size() + 2 * b.vertices.size());
    EXPECT_EQ(m.vertices.front().color, handle.color);
    EXPECT_EQ(m.vertices.back().color, head.color);
    Bounds bounds = m.bounds();
    // The head, turned on its side, stands 1 tall and 0.6 wide around x = +-0.4.
    EXPECT_NEAR(bounds.max.x, 0.7f, 1e-4f);
    EXPECT_NEAR(bounds.min.x, -0.7f, 1e-4f);
    EXPECT_NEAR(bounds.max.y, 1.5f, 1e-4f);
    // The lowest point belongs to the handle, 2 tall and centred on the origin.
    EXPECT_NEAR(bounds.min.y, -1.0f, 1e-4f);
}

TEST(Mesh, EqualDescriptionsShareOneCachedMesh) {
    MeshDesc a;
    a.shape = {MeshShape::BevelBox, {1, 1, 1}, 16, 0.1f};
    MeshDesc same = a;
    MeshDesc other = a;
    other.shape.bevel = 0.2f;
    auto first = meshes::Shared(a);
    EXPECT_EQ(meshes::Shared(same).get(), first.get());
    EXPECT_NE(meshes::Shared(other).get(), first.get());
    MeshDesc withParts;
    MeshPart only;
    only.shape = a.shape;
    withParts.parts.push_back(only);
    // Both descriptions use the same shape, so only the parts list can tell their keys apart.
    EXPECT_NE(meshes::Shared(withParts).get(), first.get()) << "a one-part mesh is keyed apart from its shape";
}

// The start-up builds renderers' meshes on the loader's thread; the first
// draw and a copy (a level made from its template) must use them as built.
TEST(Mesh, ARendererPreparedOnAnotherThreadDrawsWhatWasBuiltThere) {
    Scene scene;
    auto& r = scene.CreateGameObject("Crate").AddComponent<MeshRenderer>();
    r.mesh.shape = {MeshShape::BevelBox, {1.5f, 0.5f, 1}, 12, 0.07f};
    // Joining at once means the renderer is never touched by two threads together.
    std::thread([&r] { r.PrepareMesh(); }).join();
    // The count is taken after the thread is done and before the first sharedMesh call, so a
    // rebuild by that call would show.
    const std::size_t built = meshes::SharedCount();
    const Mesh* prepared = &r.sharedMesh();
    EXPECT_EQ(meshes::SharedCount(), built) << "the first draw built it again";
    EXPECT_EQ(prepared, meshes::Shared(r.mesh).get());
    MeshRenderer copy(r);
    EXPECT_EQ(&copy.sharedMesh(), prepared);
}

TEST(Mesh, ACopyIsANewMeshForTheGpu) {
    Mesh a = meshes::Build(ShapeDesc{});
    Mesh b = a;
    EXPECT_NE(a.id(), b.id());
    // The version is read after the copy, so the change seen below comes from Append alone.
    std::uint64_t before = b.version();
    b.Append(a, Mat4(1));
    EXPECT_NE(b.version(), before);
}

}  // namespace
}  // namespace engine
