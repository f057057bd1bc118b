/*
 * Checks two kinds of firework show, one placed in the camera's view and one inside a sphere in
 * the world, each a timed series of bursts from the same particle system. That system leaves one
 * unmoving particle per burst, so the particle count is the number of bursts and the positions
 * tell where they went. Shows are started through InFrame, so the first burst fires in that frame
 * and later ones follow at multiples of the delay. Both kinds share the count, the delay and the
 * particles, while each has its own running state.
 */
#include "effects/Fireworks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EffectFixture.h"
#include "engine/render/Camera.h"

using engine::Vec2;
using engine::Vec3;
using namespace effectstest;

namespace {

class FireworksTest : public EffectFixture {
protected:
    FireworksTest() {
        engine::GameObject& camObject = scene.CreateGameObject("Camera");
        camObject.transform().SetPosition({0, 5, -10});
        camera = &camObject.AddComponent<engine::Camera>();
    }

    Fireworks& MakeFireworks(int count, float delay = 0.5f, Vec3 at = Vec3(0)) {
        engine::GameObject& go = MakeEffectObject("Fireworks", [&](engine::GameObject& o) {
            o.transform().SetPosition(at);
            Fireworks& f = o.AddComponent<Fireworks>();
            f.camera = camera;
            f.count = count;
            f.delay = delay;
            f.distanceFromCamera = 8;
        });
        return Live(go.GetComponent<Fireworks>());
    }

    // Where each burst went, as viewport points of the camera (z: depth).
    std::vector<Vec3> ViewportBursts(const Fireworks& f) const {
        // Turns the placing around: a burst put at a viewport point 8 units from the camera reads
        // back as that point with z = 8, as long as the camera hasn't moved since.
        std::vector<Vec3> out;
        for (Vec3 p : Positions(Live(f.fireworksPS)))
            out.push_back(camera->WorldToViewportPoint(p));
        return out;
    }

    // Equal lower and upper bounds on each axis pin a rule to one point, which takes the chance
    // out of the burst.
    static Fireworks::Vector2Random Point(float x, float y) { return {x, x, y, y}; }

    engine::Camera* camera = nullptr;
};

TEST_F(FireworksTest, TheFirstBurstsUseTheRulesInOrderAndTheRestTheViewportArea) {
    Fireworks& f = MakeFireworks(3);
    f.optinalRules = {Point(0.1f, 0.2f), Point(0.8f, 0.9f)};
    // A zero-sized area makes the random bursts land on its corner.
    f.viewportScale = {0, 0};
    f.viewportOffset = {0.5f, 0.25f};

    InFrame([&] { f.StartFireworks(); });
    EXPECT_EQ(Live(f.fireworksPS).particleCount(), 1) << "the first burst fires at once";
    EXPECT_TRUE(f.IsOnScreenShowRunning());
    // Eight frames are 2 s, well past the last burst at 1 s, so the show has ended by itself.
    Frames(8);

    const std::vector<Vec3> expected = {{0.1f, 0.2f, 8}, {0.8f, 0.9f, 8}, {0.5f, 0.25f, 8}};
    std::vector<Vec3> seen = ViewportBursts(f);
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Near(seen[i], expected[i], 1e-3f));
    }
    EXPECT_FALSE(f.IsOnScreenShowRunning());
    EXPECT_FALSE(f.fireworksCor);
}

TEST_F(FireworksTest, BurstsFollowTheDelayBetweenThem) {
    Fireworks& f = MakeFireworks(3, 0.5f);
    InFrame([&] { f.StartFireworks(); });
    std::vector<int> counts{Live(f.fireworksPS).particleCount()};
    for (int i = 0; i < 6; ++i) {
        scene.Step(kFrame);
        counts.push_back(Live(f.fireworksPS).particleCount());
    }
    // With 0.25 s frames and a 0.5 s delay a burst is due on every second frame: at 0, 0.5 and 1
    // s. The last two entries show that nothing follows the third.
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 2, 2, 3, 3, 3}));
}

TEST_F(FireworksTest, RandomBurstsStayInsideTheViewportArea) {
    Fireworks& f = MakeFireworks(40, 0.25f);
    f.viewportScale = {0.5f, 0.25f};
    f.viewportOffset = {0.25f, 0.5f};
    InFrame([&] { f.StartFireworks(); });
    // The first burst falls in the starting frame and the other 39 take one frame each; the rest
    // is slack. The area runs from the offset to offset plus scale: x from 0.25 to 0.75, y from
    // 0.5 to 0.75.
    Frames(45);
    std::vector<Vec3> seen = ViewportBursts(f);
    ASSERT_EQ(seen.size(), 40u);
    float minX = 1, maxX = 0;
    for (Vec3 v : seen) {
        EXPECT_GE(v.x, 0.25f - 1e-3f);
        EXPECT_LE(v.x, 0.75f + 1e-3f);
        EXPECT_GE(v.y, 0.5f - 1e-3f);
        EXPECT_LE(v.y, 0.75f + 1e-3f);
        EXPECT_NEAR(v.z, 8, 1e-3f);
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
    }
    EXPECT_GT(maxX - minX, 0.1f) << "the places vary";
}

TEST_F(FireworksTest, CountZeroFiresUntilStoppedAndStopNowClearsTheParticles) {
    Fireworks& f = MakeFireworks(0, 0.25f);
    InFrame([&] { f.StartFireworks(); });
    Frames(30);
    EXPECT_EQ(Live(f.fireworksPS).particleCount(), 31);
    EXPECT_TRUE(f.IsOnScreenShowRunning());

    f.StopFireworks();
    Frames(4);
    EXPECT_EQ(Live(f.fireworksPS).particleCount(), 31) << "bursts end, their particles live on";
    EXPECT_FALSE(f.IsOnScreenShowRunning());

    // StopFireworksNow also removes the particles: the 31 of the earlier show and the one just
    // fired must be gone.
    InFrame([&] {
        f.StartFireworks();
        f.StopFireworksNow();
    });
    Frames(4);
    EXPECT_EQ(Live(f.fireworksPS).particleCount(), 0);
}

// With no pause between bursts and no end, each pass still waits for the next
// frame: the show fires once a frame instead of hanging the one it starts in.
TEST_F(FireworksTest, AZeroDelayFiresOnceAFrameAndNeverHangsAFrame) {
    for (bool world : {false, true}) {
        SCOPED_TRACE(world ? "world" : "on screen");
        Fireworks& f = MakeFireworks(0, 0.0f);
        InFrame([&] { world ? f.StartFireworksWorld() : f.StartFireworks(); });
        EXPECT_EQ(Live(f.fireworksPS).particleCount(), 1);
        Frames(5);
        EXPECT_EQ(Live(f.fireworksPS).particleCount(), 6);
        f.StopFireworksNow();
        scene.Destroy(f.gameObject());
        scene.Step(0);
    }
}

TEST_F(FireworksTest, ANegativeCountFiresNothing) {
    Fireworks& f = MakeFireworks(-3, 0.25f);
    engine::LogCapture log;
    InFrame([&] {
        f.StartFireworks();
        f.StartFireworksWorld();
    });
    Frames(4);
    EXPECT_EQ(Live(f.fireworksPS).particleCount(), 0);
    EXPECT_FALSE(f.IsOnScreenShowRunning());
    EXPECT_EQ(log.Count("count -3 is negative; no bursts"), 2u);
}

TEST_F(FireworksTest, AuthoredFireworksNeedTheirCamera) {
    Fireworks& f = MakeFireworks(3);
    EXPECT_TRUE(f.Validate().empty());
    f.camera = nullptr;
    EXPECT_EQ(f.Validate(), std::vector<std::string>{
                                "Fireworks: camera: missing; on-screen bursts are placed through it"});
}

TEST_F(FireworksTest, StartingAgainRestartsTheOnScreenShow) {
    Fireworks& f = MakeFireworks(2, 0.5f);
    InFrame([&] { f.StartFireworks(); });
    scene.Step(kFrame);
    // Falls in the frame where the first show's second burst is due, 0.5 s after its start. The
    // total of 3 is one burst from the first show and two from the second; a first show still
    // running would add a fourth.
    InFrame([&] { f.StartFireworks(); });  // the first show ends here, after one burst
    Frames(8);
    EXPECT_EQ(Live(f.fireworksPS).particleCount(), 3);
}

TEST_F(FireworksTest, AWorldShowFiresInsideItsSphereAndRaisesOnPlayOnce) {
    const Vec3 centre{3, 0, 4};
    Fireworks& f = MakeFireworks(20, 0.25f, centre);
    f.worldRadius = 2;
    int plays = 0;
    f.OnPlay().Subscribe([&] { ++plays; });

    f.transform().SetPosition({100, 0, 0});  // shows centre on where it woke
    InFrame([&] { f.StartFireworksWorld(); });
    EXPECT_EQ(plays, 1);
    Frames(25);
    EXPECT_EQ(plays, 1);
    std::vector<Vec3> seen = Positions(Live(f.fireworksPS));
    ASSERT_EQ(seen.size(), 20u);
    float spread = 0;
    for (Vec3 p : seen) {
        // The object now stands about 97 units away, so a show centred on its current position
        // would fail this check.
        EXPECT_LE(glm::length(p - centre), 2 + 1e-4f);
        spread = std::max(spread, glm::length(p - seen[0]));
    }
    // Rules out bursts that pile up on one spot, which would pass the radius check too.
    EXPECT_GT(spread, 0.5f);
    EXPECT_FALSE(f.IsWorldShowRunning());
}

TEST_F(FireworksTest, TheTwoShowsRunSideBySideAndStopFireworksEndsBoth) {
    Fireworks& f = MakeFireworks(0, 0.25f);
    InFrame([&] {
        f.StartFireworks();
        f.StartFireworksWorld();
    });
    EXPECT_EQ(Live(f.fireworksPS).particleCount(), 2);
    // Restarting one leaves the other going: a fresh on-screen burst now, the
    // world show's next one on its time.
    InFrame([&] { f.StartFireworks(); });
    EXPECT_TRUE(f.IsWorldShowRunning());
    // The count goes 2, 4, 6: both first bursts, then the restarted show's first with the world
    // show's second, then the next of each.
    EXPECT_EQ(Live(f.fireworksPS).particleCount(), 4);
    scene.Step(kFrame);
    EXPECT_EQ(Live(f.fireworksPS).particleCount(), 6);

    f.StopFireworks();
    EXPECT_FALSE(f.IsWorldShowRunning());
    EXPECT_FALSE(f.IsOnScreenShowRunning());
    Frames(4);
    EXPECT_EQ(Live(f.fireworksPS).particleCount(), 6);
}

TEST_F(FireworksTest, FaultyConfigurationsAreReportedAndFireNothing) {
    struct Case {
        std::string name;
        int count;
        bool withCamera;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a negative count", -2, true, "Fireworks on 'Fireworks': count -2 is negative; no bursts"},
        {"no camera at all", 3, false,
         "Fireworks on 'Fireworks' has no camera; on-screen bursts are skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fireworks& f = MakeFireworks(c.count, 0.25f);
        if (!c.withCamera) {
            f.camera = nullptr;
            camera->SetEnabled(false);  // and no main camera to fall back on
        }
        // Starts after the object is built, so only lines from the show are counted. In the case
        // without a camera three bursts would have come due, yet one line is expected, so the
        // report isn't repeated for each burst.
        engine::LogCapture log;
        InFrame([&] { f.StartFireworks(); });
        Frames(4);
        EXPECT_EQ(Live(f.fireworksPS).particleCount(), 0);
        EXPECT_EQ(log.Count(c.line), 1u);
        // The camera belongs to the fixture and serves the next case too, so it is switched back
        // on.
        camera->SetEnabled(true);
        scene.Destroy(f.gameObject());
        scene.Step(0);
    }
}

TEST_F(FireworksTest, WithoutItsOwnCameraTheMainCameraPlacesTheBursts) {
    Fireworks& f = MakeFireworks(1);
    // The fixture's camera is the only one in the scene and becomes the fallback; reading the
    // burst back through it shows that it did the placing.
    f.camera = nullptr;
    f.optinalRules = {Point(0.5f, 0.5f)};
    InFrame([&] { f.StartFireworks(); });
    std::vector<Vec3> seen = ViewportBursts(f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(Near(seen[0], {0.5f, 0.5f, 8}, 1e-3f));
}

TEST_F(FireworksTest, FireworksWithoutASystemStillRunTheirShows) {
    engine::LogCapture log;
    engine::GameObject& go = scene.CreateGameObject("Bare");
    Fireworks& f = go.AddComponent<Fireworks>();
    EXPECT_TRUE(log.Contains("Fireworks on 'Bare' has no particle system"));
    f.camera = camera;
    f.count = 2;
    InFrame([&] {
        f.StartFireworks();
        f.StartFireworksWorld();
    });
    Frames(4);
    // The stop has to cope with the missing particle system as well, and still end the shows.
    f.StopFireworksNow();
    EXPECT_FALSE(f.IsWorldShowRunning());
}

}  // namespace
