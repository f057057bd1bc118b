/*
 * Checks how Material stores named properties and tracks changes, and how MeshRenderers share
 * materials or own them. A renderer names its material, which is found in the scene's
 * MaterialLibrary; sharedMaterial() gives the common one, while material() makes an instance for
 * that renderer alone, which Submit then draws with. A MaterialCatalog fills the same library from
 * data.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

TEST(Material, NamedPropertiesKeepTheirKind) {
    Material m;
    auto tex = std::make_shared<Texture>(2, 2);
    m.SetColor("_EmissionColor", {0.5f, 0.25f, 0, 1});
    m.SetFloat("_ManualControl", 0.75f);
    m.SetInt("_StencilComp", 3);
    m.SetTexture("_MainTex", tex);
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color(0.5f, 0.25f, 0, 1));
    EXPECT_FLOAT_EQ(m.GetFloat("_ManualControl"), 0.75f);
    EXPECT_EQ(m.GetInt("_StencilComp"), 3);
    EXPECT_EQ(m.GetTexture("_MainTex"), tex.get());

    // Declared by every shader, so the game can test for them before tweening.
    for (const char* declared : {"_Color", "_EmissionColor", "_MainTex", "_EmissionMap", "_StencilComp"})
        EXPECT_TRUE(Material().HasProperty(declared)) << declared;
    EXPECT_FALSE(m.HasProperty("_Nope"));
    // Missing or other-kind reads give the neutral value, never a crash.
    EXPECT_EQ(m.GetColor("_Nope"), Color(1, 1, 1, 1));
    // The property exists but holds a float, so reading it as a texture gives null.
    EXPECT_EQ(m.GetTexture("_ManualControl"), nullptr);
    EXPECT_FLOAT_EQ(m.GetFloat("_StencilComp"), 3.0f) << "ints read as floats";
}

TEST(Material, EveryChangeIsSeenByTheGpuCopy) {
    Material m;
    auto v0 = m.version();
    m.SetColor({1, 0, 0, 1});
    auto v1 = m.version();
    m.SetTransparent(true);
    // The version must rise strictly with each change, whether to a colour or to a flag.
    EXPECT_LT(v0, v1);
    EXPECT_LT(v1, m.version());
    Material copy = m;
    // A copy takes over the settings but gets an id of its own, so the two can be told apart.
    EXPECT_NE(copy.id(), m.id());
    EXPECT_TRUE(copy.transparent());
}

class Renderers : public ::testing::Test {
protected:
    // Red has to be in the library before a renderer made by Item looks it up by that name.
    Renderers() {
        Material red;
        red.SetColor({1, 0, 0, 1});
        scene.Service<MaterialLibrary>().Add("Red", red);
    }
    MeshRenderer& Item(const char* name) {
        auto& r = scene.CreateGameObject(name).AddComponent<MeshRenderer>();
        r.materialName = "Red";
        return r;
    }
    Scene scene;
};

TEST_F(Renderers, AskingForTheMaterialMakesAnInstanceOfOnesOwn) {
    MeshRenderer& a = Item("A");
    MeshRenderer& b = Item("B");
    EXPECT_EQ(&a.sharedMaterial(), &b.sharedMaterial());
    // Calling material() is not a plain read: the first call creates the instance. Use
    // sharedMaterial() to look without splitting the renderer off.
    a.material().SetColor({0, 1, 0, 1});
    EXPECT_EQ(a.material().color(), Color(0, 1, 0, 1));
    EXPECT_EQ(a.sharedMaterial().color(), Color(1, 0, 0, 1)) << "the shared material is untouched";
    EXPECT_EQ(b.sharedMaterial().color(), Color(1, 0, 0, 1));
    EXPECT_EQ(&a.material(), &a.material()) << "one instance, made once";

    // Editing the shared material reaches every renderer still sharing it.
    b.sharedMaterial().SetColor({0, 0, 1, 1});
    RenderQueue q;
    GameObject& camObject = scene.CreateGameObject("Cam");
    Camera& cam = camObject.AddComponent<Camera>();
    // Submitting by hand in this order puts a at index 0 and b at index 1. The first must stay
    // green, its own instance, while the second shows the blue just set on the shared material.
    a.Submit(q, cam);
    b.Submit(q, cam);
    ASSERT_EQ(q.meshes.size(), 2u);
    EXPECT_EQ(q.meshes[0].material->color(), Color(0, 1, 0, 1));
    EXPECT_EQ(q.meshes[1].material->color(), Color(0, 0, 1, 1));
    EXPECT_EQ(q.meshes[0].mesh, q.meshes[1].mesh) << "the same shape is one cached mesh";
}

TEST_F(Renderers, ACopiedItemDrawsLikeItsOriginalButTintsAlone) {
    MeshRenderer& a = Item("A");
    a.material().SetColor({0, 1, 0, 1});
    GameObject& copyObject = scene.Instantiate(a.gameObject());
    auto* copy = copyObject.GetComponent<MeshRenderer>();
    ASSERT_NE(copy, nullptr);
    // The copy starts from the original's green instance, not from the library's Red. Its own
    // material() call then splits it off, so yellow does not reach the original.
    EXPECT_EQ(copy->sharedMaterial().color(), Color(0, 1, 0, 1));
    copy->material().SetColor({1, 1, 0, 1});
    EXPECT_EQ(a.material().color(), Color(0, 1, 0, 1));
}

TEST_F(Renderers, AnUnknownMaterialWarnsOnceAndDrawsWithTheDefault) {
    // The capture starts before the lookups so that it sees their warning. Two renderers ask for
    // the same missing name, yet one message is expected.
    LogCapture log;
    MeshRenderer& a = Item("A");
    a.materialName = "Missing";
    MeshRenderer& b = Item("B");
    b.materialName = "Missing";
    EXPECT_EQ(a.sharedMaterial().name, "Default");
    EXPECT_EQ(b.sharedMaterial().name, "Default");
    EXPECT_EQ(log.Count("[Missing] is not defined"), 1u);
}

TEST_F(Renderers, ACatalogDeclaresSharedMaterialsFromData) {
    LogCapture log;
    GameObject& go = scene.CreateGameObject("Materials");
    // The object stays inactive while the catalog is filled; switching it on below is what puts
    // the materials into the library, so the list must be complete by then.
    go.SetActive(false);
    auto& catalog = go.AddComponent<MaterialCatalog>();
    MaterialDef gold;
    gold.name = "Gold";
    gold.color = {1, 0.8f, 0.2f, 1};
    gold.stencilComp = 3;
    // Left without a name on purpose: it should log a warning while Gold, in the same list, is
    // still registered.
    MaterialDef unnamed;
    catalog.materials = {gold, unnamed};
    go.SetActive(true);
    auto found = scene.Service<MaterialLibrary>().Find("Gold");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->color(), gold.color);
    EXPECT_EQ(found->GetInt("_StencilComp"), 3);
    EXPECT_TRUE(log.Contains("without a name"));
}

}  // namespace
}  // namespace engine
