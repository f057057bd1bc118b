// ColorsController: the saved theme is applied to the shared materials at
// load, the next theme wraps and is kept, and missing data is logged and
// leaves the materials alone.
#include <string>
#include <vector>

#include "effects/Colors.h"
#include "effects/ColorsController.h"
#include "effects/FeedbackFixture.h"
#include "engine/data/Loader.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "save/Stow.h"

namespace feedbacktest {
namespace {

using Brindlex::StowVault::Stow;
using engine::Color;

// Theme i has colours no other theme has in any field.
ColorTheme Theme(int i) {
    // Each field set here uses the same f but in other channels, so a field or a theme taken for
    // another shows up: theme 0 has f = 0.1, theme 2 has 0.3. The sky, the scenery and the
    // backdrop texture are left at their defaults.
    const float f = 0.1f * static_cast<float>(i + 1);
    ColorTheme t;
    t.ground1 = {f, 0, 0, 1};
    t.ground2 = {0, f, 0, 1};
    t.groundBg1 = {0, 0, f, 1};
    t.props1 = {f, f, 0, 1};
    t.props2 = {f, 0, f, 1};
    t.bgColor = {0, f, f, 1};
    t.fogColor = {f, f, f, 1};
    return t;
}

// Has three different channel values, which no colour made by Theme has, so a theme colour written
// to a material can't go unnoticed.
const Color kUntouched{0.9f, 0.8f, 0.7f, 1};

class ColorsControllerTest : public FeedbackTest {
protected:
    // A run with the four shared materials and a controller of `count` themes.
    struct Game : SaveRun {
        // The callback runs inside the SaveRun constructor while its wake batch is open, so the
        // themes and material names set after AddComponent are in place before the controller
        // wakes. The frame at the end lets the load run before a test looks at the result.
        explicit Game(int count, std::string groundName = "Ground")
            : SaveRun([count, groundName](engine::Scene& s) {
                  auto& library = s.Service<engine::MaterialLibrary>();
                  // Props is registered too, although applying a theme must not touch it, so that
                  // a test can check just that.
                  for (const char* name : {"Ground", "GroundBg", "Props", "Backdrop"}) {
                      engine::Material m;
                      m.SetColor("_Color", kUntouched);
                      m.SetColor("_EmissionColor", kUntouched);
                      library.Add(name, m);
                  }
                  auto& colors = s.CreateGameObject("Colors").AddComponent<ColorsController>();
                  for (int i = 0; i < count; ++i) colors.themes.push_back(Theme(i));
                  colors.ground = groundName;
                  colors.groundBg = "GroundBg";
                  colors.props = "Props";
                  colors.bg = "Backdrop";
              }) {
            Frames(1);
        }
        ColorsController& C() {
            return Live(Live(scene.Find("Colors")).GetComponent<ColorsController>());
        }
        engine::Material& M(const char* name) {
            return Live(scene.Service<engine::MaterialLibrary>().Find(name).get());
        }
    };

    // Leaves `index` as the saved theme index for the next run.
    void SaveIndex(int index) {
        {
            // A separate run without a colour controller, ended by the inner block before the
            // restart. Committing steps enough frames for the index to reach the save folder, the
            // only thing Restart keeps.
            SaveRun seed;
            seed.Frames(1);
            Stow::Save<std::int32_t>("currentThemeIndex", index);
            seed.Commit();
        }
        Restart();
    }

    // Which theme the ground and backdrop show, -1 for none of the first ten.
    static int Shown(Game& game) {
        // Both materials must match the same theme, so a half-applied theme gives -1. Exact
        // comparison works because Theme computes the same floats each time.
        for (int i = 0; i < 10; ++i)
            if (game.M("Ground").GetColor("_Color") == Theme(i).ground1 &&
                game.M("Backdrop").GetColor("_Color") == Theme(i).bgColor)
                return i;
        return -1;
    }
};

TEST_F(ColorsControllerTest, TheLoadAppliesTheSavedThemeKeptInsideTheList) {
    struct Case {
        const char* name;
        bool saved;
        int index;
        int expected;
    };
    // The case with nothing saved has to come first: the save folder outlives Restart, so further
    // down it would load the index of the case before. With three themes, 7 becomes the last
    // index, 2, and -4 becomes 0.
    const std::vector<Case> cases = {
        {"nothing saved", false, 0, 0},
        {"the middle theme", true, 1, 1},
        {"past the last", true, 7, 2},
        {"negative", true, -4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.saved) SaveIndex(c.index);
        {
            Game game(3);
            EXPECT_EQ(game.C().currentThemeIndex, c.expected);
            EXPECT_EQ(Shown(game), c.expected);
            ASSERT_NE(game.C().CurrentTheme(), nullptr);
            EXPECT_EQ(game.C().CurrentTheme()->ground1, Theme(c.expected).ground1);
        }
        Restart();
    }
}

TEST_F(ColorsControllerTest, ApplyingAThemeWritesTheGroundAndBackdropPropertiesOnly) {
    Game game(2);
    ColorTheme theme = Theme(1);
    theme.bgTexture = "textures/backdrop.png";
    game.C().ApplyTheme(theme);

    EXPECT_EQ(game.M("Ground").GetColor("_Color"), theme.ground1);
    EXPECT_EQ(game.M("Ground").GetColor("_EmissionColor"), theme.ground2);
    EXPECT_EQ(game.M("GroundBg").GetColor("_Color"), theme.groundBg1);
    EXPECT_EQ(game.M("GroundBg").GetColor("_EmissionColor"), kUntouched);
    EXPECT_EQ(game.M("Backdrop").GetColor("_Color"), theme.bgColor);
    EXPECT_EQ(game.M("Backdrop").GetColor("_EmissionColor"), theme.bgColor);
    const engine::Texture* texture = game.M("Backdrop").GetTexture("_MainTex");
    // Without this check two null textures would pass the comparison below.
    EXPECT_NE(texture, nullptr);
    EXPECT_EQ(game.M("Backdrop").GetTexture("_EmissionMap"), texture);
    EXPECT_EQ(game.M("Props").GetColor("_Color"), kUntouched);
    EXPECT_EQ(game.M("Props").GetColor("_EmissionColor"), kUntouched);

    // A theme without a texture takes the backdrop's away.
    game.C().ApplyTheme(Theme(0));
    EXPECT_EQ(game.M("Backdrop").GetTexture("_MainTex"), nullptr);
    EXPECT_EQ(game.M("Backdrop").GetTexture("_EmissionMap"), nullptr);
}

TEST_F(ColorsControllerTest, AThemeWithASkyAndSceneryRepaintsThemAndOneWithoutLeavesThem) {
    Game game(1);
    for (const char* name : {"Scenery"}) {
        engine::Material m;
        m.SetColor("_Color", kUntouched);
        game.scene.Service<engine::MaterialLibrary>().Add(name, m);
    }
    game.C().scenery = "Scenery";
    auto& camera = game.scene.CreateGameObject("Main Camera").AddComponent<engine::Camera>();
    game.Frames(1);
    // Set after the frame, so that the change seen below can only come from ApplyTheme.
    camera.backgroundColor = kUntouched;

    ColorTheme night = Theme(0);
    night.sky = {0.1f, 0.1f, 0.3f, 1};
    night.scenery = {0.2f, 0.4f, 0.3f, 1};
    game.C().ApplyTheme(night);
    EXPECT_EQ(camera.backgroundColor, night.sky);
    EXPECT_EQ(game.M("Scenery").GetColor("_Color"), night.scenery);

    // Alpha 0 is "not given": the place keeps its sky and trees.
    game.C().ApplyTheme(Theme(1));
    EXPECT_EQ(camera.backgroundColor, night.sky);
    EXPECT_EQ(game.M("Scenery").GetColor("_Color"), night.scenery);
    // Shows that the second theme was applied at all, and that only its sky and scenery were
    // passed over.
    EXPECT_EQ(game.M("Ground").GetColor("_Color"), Theme(1).ground1);
}

TEST_F(ColorsControllerTest, TheNextThemeAfterACompletedLevelWrapsAndIsKeptOverARestart) {
    // With three themes the saved 7 loads as 2. The next theme wraps from 2 to 0, the one after
    // that is 1, and 1 is what the second run must load.
    SaveIndex(7);
    {
        Game game(3);
        EXPECT_EQ(Shown(game), 2);
        // What the level controller does after a completed level.
        game.C().ApplyNextTheme();
        game.C().SaveColorIndex();
        EXPECT_EQ(game.C().currentThemeIndex, 0);
        EXPECT_EQ(Shown(game), 0);
        // The saved index can be read back at once, without waiting for it to reach a file. The
        // commit at the end of the block is what carries the last index over the restart.
        EXPECT_EQ(Stow::Load<std::int32_t>("currentThemeIndex"), 0);
        game.C().ApplyNextTheme();
        game.C().SaveColorIndex();
        EXPECT_EQ(Shown(game), 1);
        game.Commit();
    }
    Restart();
    Game next(3);
    EXPECT_EQ(Shown(next), 1);
}

TEST_F(ColorsControllerTest, TheSameThemeAgainKeepsTheIndex) {
    Game game(3);
    // Moves the index from 0 to 1. ApplyTheme then paints theme 2 without touching the index, and
    // the last call must bring back theme 1, the one at the index, rather than pick another.
    game.C().ApplyNextTheme();
    game.C().ApplyTheme(Theme(2));
    game.C().ApplyRandomTheme();
    EXPECT_EQ(game.C().currentThemeIndex, 1);
    EXPECT_EQ(Shown(game), 1);
}

TEST_F(ColorsControllerTest, WithoutThemesNothingIsAppliedAndItIsLogged) {
    SaveIndex(5);
    Game game(0);
    EXPECT_EQ(game.C().currentThemeIndex, 0);
    EXPECT_EQ(game.C().CurrentTheme(), nullptr);
    game.C().ApplyNextTheme();
    game.C().ApplyRandomTheme();
    EXPECT_EQ(game.C().currentThemeIndex, 0);
    EXPECT_EQ(game.M("Ground").GetColor("_Color"), kUntouched);
    EXPECT_EQ(game.M("Backdrop").GetColor("_Color"), kUntouched);
    // One line each from the load, ApplyNextTheme and ApplyRandomTheme. The run that saved the
    // index has no colour controller and adds none.
    EXPECT_EQ(log.Count("ColorsController on 'Colors': no themes"), 3u);
}

TEST_F(ColorsControllerTest, AMissingMaterialIsLoggedAndTheOthersAreStillThemed) {
    // The misspelt name matches no registered material, so the ground keeps its colour while the
    // other two take theme 0 at load.
    Game game(2, "Grond");
    EXPECT_TRUE(log.Contains("ColorsController on 'Colors': ground material \"Grond\" not found"));
    EXPECT_EQ(game.M("Ground").GetColor("_Color"), kUntouched);
    EXPECT_EQ(game.M("GroundBg").GetColor("_Color"), Theme(0).groundBg1);
    EXPECT_EQ(game.M("Backdrop").GetColor("_Color"), Theme(0).bgColor);
}

TEST_F(ColorsControllerTest, ThemesAndMaterialsAuthoredInData) {
    engine::ComponentRegistry registry;
    registry.Add<engine::MaterialCatalog>();
    registry.Add<ColorsController>();
    // The loader works inside the build callback, so the catalogue and the controller wake in the
    // same batch as the save bootstrap. The registry is declared outside because the callback
    // holds a reference to it.
    SaveRun run([&registry](engine::Scene& s) {
        engine::DataLoader loader(s, registry);
        loader.AddScene("scene.json", R"({"objects": [
            {"name": "Materials", "components": [{"type": "MaterialCatalog", "materials": [
                {"name": "Ground"}, {"name": "GroundBg"}, {"name": "Backdrop", "shader": "unlit"}]}]},
            {"name": "Colors", "components": [{"type": "ColorsController",
                "ground": "Ground", "groundBg": "GroundBg", "props": "Props", "bg": "Backdrop",
                "themes": [
                    {"ground1": "#FF0000", "ground2": [0, 0.5, 0], "groundBg1": "#0000FF",
                     "props1": "#FFFFFF", "props2": "#FFFFFF", "bgColor": "#2E1843",
                     "bgTexture": "", "fogColor": "#000000"},
                    {"ground1": "#00FF00"}]}]}]})");
        loader.Load();
    });
    run.Frames(1);
    auto& library = run.scene.Service<engine::MaterialLibrary>();
    EXPECT_EQ(Live(library.Find("Ground").get()).GetColor("_Color"), Color(1, 0, 0, 1));
    // A list of three numbers is accepted as well as a hex string, and both get alpha 1: [0, 0.5,
    // 0] becomes (0, 0.5, 0, 1).
    EXPECT_EQ(Live(library.Find("Ground").get()).GetColor("_EmissionColor"), Color(0, 0.5f, 0, 1));
    EXPECT_EQ(Live(library.Find("GroundBg").get()).GetColor("_Color"), Color(0, 0, 1, 1));
    EXPECT_EQ(Live(library.Find("Backdrop").get()).GetColor("_Color"), Colors::bg.ToColor());
    EXPECT_EQ(Live(ColorsController::Instance).themes.size(), 2u);
}

TEST_F(ColorsControllerTest, LoweringTheValueScalesEveryChannelAndSetsAlphaToOne) {
    struct Case {
        Color color;
        float multiplier;
        Color expected;
    };
    // Between them the cases cover the six orders in which three unequal channels can rank, plus
    // grey and black, which have no hue to keep. For {0.2, 0.8, 0.4} at 0.5 the result is {0.1,
    // 0.4, 0.2}, and a negative multiplier ends at black.
    const std::vector<Case> cases = {
        {{1, 0, 0, 1}, 0.5f, {0.5f, 0, 0, 1}},
        {{1, 0.5f, 0, 1}, 0.5f, {0.5f, 0.25f, 0, 1}},             // red on top, green over blue
        {{0.6f, 0.8f, 0.2f, 1}, 0.5f, {0.3f, 0.4f, 0.1f, 1}},     // green on top, red over blue
        {{0.2f, 0.8f, 0.4f, 0.3f}, 0.5f, {0.1f, 0.4f, 0.2f, 1}},  // green on top
        {{0.3f, 0.6f, 0.9f, 1}, 0.5f, {0.15f, 0.3f, 0.45f, 1}},   // blue on top
        {{0.9f, 0.1f, 0.5f, 1}, 0.5f, {0.45f, 0.05f, 0.25f, 1}},  // red on top, blue over green
        {{0.5f, 0.5f, 0.5f, 0}, 0.5f, {0.25f, 0.25f, 0.25f, 1}},  // grey: no hue
        {{0.4f, 0.2f, 0.8f, 1}, 2.0f, {0.8f, 0.4f, 1.6f, 1}},     // above 1 is kept
        {{0, 0, 0, 1}, 3.0f, {0, 0, 0, 1}},
        {{1, 0.5f, 0, 1}, -1.0f, {0, 0, 0, 1}},  // no negative value
    };
    for (const Case& c : cases) {
        const Color got = ColorsController::MakeLowerVue(c.color, c.multiplier);
        SCOPED_TRACE(testing::Message()
                     << c.color.r << "," << c.color.g << "," << c.color.b << " x" << c.multiplier);
        EXPECT_NEAR(got.r, c.expected.r, 1e-5f);
        EXPECT_NEAR(got.g, c.expected.g, 1e-5f);
        EXPECT_NEAR(got.b, c.expected.b, 1e-5f);
        // Alpha is compared exactly and doesn't depend on the input: 0.3 and 0 also come out as 1.
        EXPECT_EQ(got.a, 1.0f);
    }
}

}  // namespace
}  // namespace feedbacktest
