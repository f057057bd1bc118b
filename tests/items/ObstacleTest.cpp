// Cell obstacles: the dynamite's blow-up, the metal block's shake and flash,
// and the pickable's shrink.
#include <gtest/gtest.h>

#include "ItemsFixture.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "grid/Cell.h"
#include "items/Dynamite.h"
#include "items/MetalBlock.h"
#include "items/Pickable.h"

namespace itemstest {
namespace {

using engine::Vec3;

class ObstacleTest : public ItemsFixture {
protected:
    // An obstacle of kind T in a fresh cell at `at`, its model a child turned
    // by `modelEuler` and drawn with `initial`.
    template <class T>
    T& MakeObstacle(const std::string& name, Vec3 at, Vec3 modelEuler = Vec3(0)) {
        engine::GameObject& cellObject = scene.CreateGameObject(name + " cell");
        cellObject.transform().SetPosition(at);
        cell = &cellObject.AddComponent<Cell>();
        engine::GameObject& go = scene.CreateGameObject(name);
        go.tag = "Obstacle";
        // Inactive until the model, its rotation and its material are in place, because a metal
        // block has to have recorded that rotation and material by the time this method returns.
        go.SetActive(false);
        engine::GameObject& body = scene.CreateGameObject("Model", &go.transform());
        body.transform().SetEulerAngles(modelEuler);
        auto& renderer = body.AddComponent<engine::MeshRenderer>();
        auto shared = std::make_shared<engine::Material>();
        shared->SetColor("_EmissionColor", engine::Color(0.1f, 0.2f, 0.3f, 1));
        renderer.SetSharedMaterial(shared);
        initial = shared.get();
        materials.push_back(std::move(shared));
        T& obstacle = go.AddComponent<T>();
        obstacle.model = &renderer;
        go.SetActive(true);
        cell->Attach(obstacle);
        return obstacle;
    }
    engine::Color Emission(engine::Material* m) {
        return m->GetColor("_EmissionColor");
    }

    // `cell` and `initial` belong to the obstacle made last. `materials` keeps the shared
    // materials alive, so that `initial` stays a valid pointer for comparisons.
    Cell* cell = nullptr;
    engine::Material* initial = nullptr;
    std::vector<std::shared_ptr<engine::Material>> materials;
};

// The second touch comes at 0.04 s and the check at 0.12 s. Had that touch restarted the 0.1 s
// delay, the blow-up would be due at 0.14 s and the log would still be empty. The effect plays at
// the obstacle's place, shifted by -0.3 in z, and just once.
TEST_F(ObstacleTest, DynamiteBlowsUpOnceAtTheTouchAndFreesItsCellATenthOfASecondLater) {
    ParticlesController& particles = Particles();
    Dynamite& dynamite = MakeObstacle<Dynamite>("Dynamite", {2, 3, 0});
    engine::Ref<Obstacle> ref = &dynamite;
    Frames(1);
    dynamite.Popup();
    EXPECT_EQ(Played(Live(particles.ExplosionPs())), (std::vector<Vec3>{{2, 3, -0.3f}}))
        << "at the touch";
    Frames(2);
    dynamite.Popup();  // a second touch while it blows up
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(cell->IsFree());
    Frames(4);
    EXPECT_EQ(log, (std::vector<std::string>{"obstacle Dynamite"}));
    EXPECT_FALSE(ref);
    EXPECT_TRUE(cell->IsFree());
    EXPECT_EQ(Played(Live(particles.ExplosionPs())).size(), 1u);
}

TEST_F(ObstacleTest, DynamiteWithoutTheEffectsSingletonStillBlowsUp) {
    // Particles() is not called here, so there is no effect to play and the blow-up has to run to
    // its end without it.
    Dynamite& dynamite = MakeObstacle<Dynamite>("Dynamite", {0, 0, 0});
    Frames(1);
    dynamite.Popup();
    Frames(7);
    EXPECT_EQ(log, (std::vector<std::string>{"obstacle Dynamite"}));
}

TEST_F(ObstacleTest, AMetalBlockShakesAndFlashesRedThenShowsItsRecordedRotationAndMaterial) {
    MetalBlock& metal = MakeObstacle<MetalBlock>("Metal", {0, 0, 0}, {0, -90, 0});
    engine::Component* model = metal.model.Get();
    EXPECT_NEAR(metal.initialRotation.y, 270, 1e-3f) << "recorded in [0, 360)";
    EXPECT_EQ(metal.initialMaterial, initial);
    Frames(1);

    metal.Popup();
    Frames(5);  // 0.1 s: the flash at its peak
    engine::Material* flash = Drawn(model);
    ASSERT_NE(flash, initial);
    EXPECT_EQ(Emission(flash), engine::Color(1, 0, 0, 1));
    Frames(10);
    metal.Popup();  // still shaking: refused
    // The refused touch came at 0.3 s. The shake is measured from the first touch, so it must be
    // over 0.34 s after the second.
    Frames(17);     // 0.64 s after the first touch
    EXPECT_FALSE(engine::Tween::IsTweening(*model));
    EXPECT_EQ(Drawn(model), initial);
    // Angles wrap at 360, so the difference is taken the short way round: 359.9 and 0.1 would
    // count as 0.2 apart.
    EXPECT_NEAR(engine::math::DeltaAngle(model->transform().eulerAngles().y, 270), 0, 0.05f);
    EXPECT_NEAR(model->transform().eulerAngles().z, 0, 0.05f);

    metal.Popup();  // settled: it shakes again, with the same material instance
    EXPECT_TRUE(engine::Tween::IsTweening(*model));
    EXPECT_EQ(Drawn(model), flash);
    Frames(40);
    EXPECT_EQ(Drawn(model), initial);
    // The instance is kept for the next shake, so its emission has to be back at the starting
    // colour too, although the renderer shows the shared material again.
    EXPECT_EQ(Emission(flash), Emission(initial));
    EXPECT_TRUE(log.empty()) << "a metal block is never destroyed by the drag";
    EXPECT_FALSE(cell->IsFree());
}

// The coin is still there 0.4 s after the first pick, yet gone 0.32 s after the second. If the
// second pick were ignored, the shrink would have ended before the 0.4 s check.
TEST_F(ObstacleTest, APickableShrinksAwayAndARepeatedPickRestartsTheShrink) {
    engine::GameObject& go = scene.CreateGameObject("Coin");
    Pickable& pickable = go.AddComponent<Pickable>();
    engine::Ref<Pickable> ref = &pickable;
    pickable.Pick();
    Frames(10);
    pickable.Pick();
    Frames(10);
    ASSERT_TRUE(ref);
    EXPECT_GT(go.transform().localScale().x, 0);
    Frames(6);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace itemstest
