/*
 * Checks the floating score texts from spawn to removal. The spawner copies a template, places the
 * copy at the payout and hangs it under the active camera, and stepping the scene then moves,
 * shrinks, fades and finally destroys it. A payout of the same colour in the same column joins a
 * text that is still floating: the amounts are added and the animation starts again. The fixture
 * must therefore have a camera set on the camera controller and a template on the spawner before a
 * test calls ShowText.
 */
#include "effects/ScoreText.h"

#include <gtest/gtest.h>

#include "camera/CameraAgent.h"
#include "camera/CameraController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "effects/ScoreTextSpawner.h"

namespace uitest {
namespace {

// One frame at 60 per second; the tests measure the animation in whole steps of this size.
constexpr float kStep = 1.0f / 60;

// A camera at (0, 5, -10) under a camera controller, and a spawner whose
// template is a text with the default animation.
class ScoreTextTest : public ::testing::Test {
protected:
    ScoreTextTest() {
        // The log setting is global, so the destructor turns it back on for later tests.
        engine::Log::SetStderr(false);
        engine::GameObject& cam = scene.CreateGameObject("Main Camera");
        cam.transform().SetPosition({0, 5, -10});
        cam.AddComponent<engine::Camera>();
        agent = &cam.AddComponent<CameraAgent>();
        scene.CreateGameObject("Cameras").AddComponent<CameraController>().SetCamera(agent);

        // Objects under Templates are not found by FindObjectsOfType, so the template does not add
        // to the counts of live texts.
        engine::GameObject& prefab =
            scene.CreateGameObject("Score Text", &scene.Templates().transform());
        auto& label = prefab.AddComponent<WorldSpaceText>();
        auto& score = prefab.AddComponent<ScoreText>();
        score.text = label;
        spawner = &scene.CreateGameObject("Spawner").AddComponent<ScoreTextSpawner>();
        spawner->scoreTextPrefab = score;
    }
    ~ScoreTextTest() override { engine::Log::SetStderr(true); }

    // Returns the first text found, or null when there is none. Tests with several texts alive go
    // through the full list instead.
    ScoreText* Live() const {
        auto all = scene.FindObjectsOfType<ScoreText>();
        return all.empty() ? nullptr : all.front();
    }
    // Rounds to whole frames: 0.25 s gives 15 steps and 0.2 s gives 12. Without the added half, a
    // quotient just under a whole number would lose a frame, and 0 s steps nothing.
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s / kStep + 0.5f); ++i) scene.Step(kStep);
    }

    engine::Scene scene;
    CameraAgent* agent = nullptr;
    ScoreTextSpawner* spawner = nullptr;
};

TEST_F(ScoreTextTest, AScoreRisesInTheCamerasFrameShrinksFadesAndIsGone) {
    EXPECT_EQ(ScoreTextSpawner::Instance, spawner);
    spawner->ShowText({2, 3, 4}, {1, 1, 1, 1}, engine::Format("${0}", 15));
    ScoreText* text = Live();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text->text, "$15");
    EXPECT_EQ(text->transform().parent(), &agent->transform());
    // The text is a child of the camera, yet its world position must still be the one passed to
    // ShowText.
    const engine::Vec3 start = text->transform().position();
    EXPECT_NEAR(glm::distance(start, engine::Vec3(2, 3, 4)), 0, 1e-4f);

    // The camera moves; the text goes with it.
    agent->transform().SetPosition({0, 5, -11});
    Seconds(0.25f);
    EXPECT_GT(text->text->color.a, 0);
    EXPECT_LT(text->text->color.a, 1);
    Seconds(13 * kStep);  // 29 frames: one before the end
    ASSERT_EQ(Live(), text);
    EXPECT_NEAR(text->transform().localScale().x, 0.5f, 0.01f);
    EXPECT_NEAR(text->text->color.a, 0, 0.01f);
    // From (2, 3, 4) the animation lifts the text by 2 in y, and the camera's move from z -10 to
    // -11 carries it by -1 in z, which gives (2, 5, 3).
    EXPECT_NEAR(glm::distance(text->transform().position(), engine::Vec3(2, 5, 3)), 0, 0.01f);
    // The three waits add up to 15 + 13 + 2 = 30 steps, half a second. The pointer in text must
    // not be used after this.
    Seconds(2 * kStep);
    EXPECT_EQ(Live(), nullptr) << "destroyed when the animation ends";
}

TEST_F(ScoreTextTest, TheTextFacesTheCameraTurningOnlyAboutX) {
    spawner->ShowText({0, 0, 0}, {1, 0.8f, 0, 1}, "$7");
    ScoreText* text = Live();
    ASSERT_NE(text, nullptr);
    Seconds(kStep);
    engine::Vec3 forward = text->transform().forward();
    EXPECT_NEAR(forward.x, 0, 1e-4f);
    // Turned 180 degrees from looking at the camera: it reads from the camera.
    engine::Vec3 toCamera =
        glm::normalize(agent->transform().position() - text->transform().position());
    // The x part is dropped because the text does not turn sideways. A dot product below -0.99
    // then allows about 8 degrees of error around facing directly away.
    toCamera.x = 0;
    EXPECT_LT(glm::dot(forward, glm::normalize(toCamera)), -0.99f);
    // The fade changes only alpha; the colour passed to ShowText stays as it was.
    EXPECT_EQ(text->text->color.g, 0.8f);
    EXPECT_EQ(text->text->color.b, 0);
}

// The rows build on each other and must stay in this order. The gaps are shorter than the
// half-second animation, so earlier texts are still alive: 7 + 7 = 14, then 14 + 8 = 22, while the
// last three rows each add a text.
TEST_F(ScoreTextTest, GoldOfOneFallAddsUpInTheFloatingTextAndOtherTextsComeApart) {
    const engine::Color white{1, 1, 1, 1}, gold{1, 0.8f, 0, 1};
    struct Case {
        const char* what;
        engine::Vec3 at;
        engine::Color color;
        const char* value;
        float after;         // seconds since the text before
        std::size_t texts;   // score texts alive then
        const char* shown;   // what the newest one reads
    };
    const Case cases[] = {
        {"the first payout", {0, 3, 0}, white, "$7", 0, 1, "$7"},
        {"the next block down joins it", {0, 2.5f, 0}, white, "$7", 0.2f, 1, "$14"},
        {"and the next", {0, 2, 0}, white, "$8", 0.2f, 1, "$22"},
        {"another colour is its own", {0, 2, 0}, gold, "$5", 0.1f, 2, "$5"},
        {"another column is its own", {5, 2, 0}, gold, "$5", 0.1f, 3, "$5"},
        {"a word is never added", {5, 2, 0}, gold, "BONUS", 0.1f, 4, "BONUS"},
    };
    ScoreText* newest = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seconds(c.after);
        spawner->ShowText(c.at, c.color, c.value);
        const auto all = scene.FindObjectsOfType<ScoreText>();
        EXPECT_EQ(all.size(), c.texts);
        newest = nullptr;
        // In the fifth row two texts read "$5". The loop keeps the last match, and the position
        // check below confirms that it is the one in the new column.
        for (ScoreText* t : all)
            if (t->text->text == c.shown) newest = t;
        ASSERT_NE(newest, nullptr);
        EXPECT_NEAR(glm::distance(newest->transform().position(), c.at), 0, 1e-4f) << "it starts where the payout was";
        EXPECT_EQ(newest->text->color.a, 1) << "and plays again from full";
    }
    // Once the text has floated away, the next payout is a new text.
    Seconds(1);
    // Same colour and column as an earlier "$5", so a text that had survived the wait would show
    // up here as a larger sum.
    spawner->ShowText({5, 1, 0}, gold, "$5");
    ASSERT_EQ(scene.FindObjectsOfType<ScoreText>().size(), 1u);
    EXPECT_EQ(Live()->text->text, "$5");
    // A lift starts the texts above the payout, joined or new.
    Seconds(1);
    // The second payout is at y 1.5, so with the lift the joined text restarts at 2.5, and 3 + 3
    // reads "$6".
    spawner->lift = 1;
    spawner->ShowText({0, 2, 0}, white, "$3");
    spawner->ShowText({0, 1.5f, 0}, white, "$3");
    ASSERT_EQ(scene.FindObjectsOfType<ScoreText>().size(), 1u);
    EXPECT_EQ(Live()->text->text, "$6");
    EXPECT_NEAR(glm::distance(Live()->transform().position(), engine::Vec3(0, 2.5f, 0)), 0, 1e-4f);
}

TEST_F(ScoreTextTest, WithoutATemplateNothingIsSpawned) {
    // The capture has to exist before ShowText runs in order to hold its message.
    engine::LogCapture log;
    spawner->scoreTextPrefab = nullptr;
    spawner->ShowText({0, 0, 0}, {1, 1, 1, 1}, "$1");
    EXPECT_EQ(Live(), nullptr);
    EXPECT_TRUE(log.Contains("no score text template"));
}

}  // namespace
}  // namespace uitest
