// Which template the generator builds: the stored index with its clamp, the
// starting list in order, then the random bag, and the one live
// level it owns.
#include "flow/LevelsGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Random.h"
#include "flow/FlowFixture.h"
#include "grid/ILevelStage.h"

using Brindlex::StowVault::Stow;

namespace flowtest {
namespace {

class LevelsGeneratorTest : public FlowTest {
protected:
    // A run whose save holds `storedIndex` under "currentLevelsIndex".
    static void StoreIndex(int storedIndex) {
        {
            // The inner block ends the seeding game before Reset, so that the game under test
            // starts afresh from the save. The stored value outlasts Reset, as the tests below
            // read it back in a new game.
            Game seed(1);
            seed.Frames(1);
            // The value is written as the same 32-bit type with which the tests load it again.
            Stow::Save("currentLevelsIndex", std::int32_t{storedIndex});
            seed.Frames(6);
        }
        Stow::Reset();
    }
};

TEST_F(LevelsGeneratorTest, TheStoredIndexIsClampedToTheTemplatesAndBuildsItsTemplate) {
    struct Case {
        int stored;
        int starting;
        int random;
        int index;
        const char* built;
    };
    // One index runs over the starting templates and then the random ones. With 3 and 4 of them it
    // spans 0 to 6: 99 becomes 6, which is random template 6 - 3 = 3, and -5 becomes 0. Without
    // random templates the last index is 2, so 5 becomes 2.
    const Case cases[] = {
        {99, 3, 4, 6, "Random 3"}, {-5, 3, 4, 0, "Start 0"}, {4, 3, 4, 4, "Random 1"},
        {2, 3, 4, 2, "Start 2"},   {5, 3, 0, 2, "Start 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored);
        StoreIndex(c.stored);
        Game game(c.starting, c.random);
        game.Frames(1);
        EXPECT_EQ(game.generator->currentLevelsIndex, c.index);
        EXPECT_EQ(game.LiveName(), c.built);
        Stow::Reset();
    }
}

TEST_F(LevelsGeneratorTest, CompletedLevelsWalkTheStartingTemplatesThenDrawTheRandomOnes) {
    // "Random" stands for any random template; its stored index is 3 + its number.
    struct Case {
        int stored;
        int random;
        std::vector<std::string> built;  // after each completed level
    };
    const Case cases[] = {
        {0, 2, {"Start 1", "Start 2", "Random", "Random", "Random"}},
        {4, 2, {"Random", "Random"}},
        {0, 0, {"Start 1", "Start 2", "Start 0", "Start 1"}},  // no random templates: the start repeats
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", random " << c.random);
        StoreIndex(c.stored);
        Game game(3, c.random);
        game.Frames(1);
        std::vector<std::string> randomsInRound;
        for (std::size_t i = 0; i < c.built.size(); ++i) {
            // The level is completed first and then reset, and the frame lets the change settle
            // before the live level and the saved index are read.
            game.controller->CompleteLevel();
            game.controller->ResetLevel();
            game.Frames(1);
            const std::string live = game.LiveName();
            const int saved = Stow::Load<std::int32_t>("currentLevelsIndex");
            if (c.built[i] == "Random") {
                // Finding the prefix at position 0 means that the name starts with it. The prefix
                // is 7 characters long, so the rest is the template's number: "Random 1" after 3
                // starting templates must be saved as 4.
                ASSERT_EQ(live.rfind("Random ", 0), 0u) << live;
                EXPECT_EQ(saved, 3 + std::stoi(live.substr(7)));
                randomsInRound.push_back(live);
                // With two random templates a bag holds two draws, so each pair must differ. In
                // the first case the third random level begins a new pair that is never completed.
                if (randomsInRound.size() == 2) {
                    EXPECT_NE(randomsInRound[0], randomsInRound[1]) << "the bag gives each once per round";
                    randomsInRound.clear();
                }
            } else {
                EXPECT_EQ(live, c.built[i]);
                // "Start " has 6 characters, and a starting template's number is its index as it
                // stands.
                EXPECT_EQ(saved, std::stoi(live.substr(6)));
            }
        }
        Stow::Reset();
    }
}

TEST_F(LevelsGeneratorTest, ABuildReplacesTheLiveLevelAtOnceAndFreesItAtTheEndOfTheFrame) {
    Game game(2);
    game.Frames(1);
    // A ref and not a plain pointer, because the test goes on asking about the level after it has
    // been freed.
    engine::Ref<Level> first = game.Live();
    ASSERT_TRUE(first);

    game.generator->SpawnNextLevel();

    ASSERT_TRUE(first) << "freed only at the end of the frame";
    // The old level is switched off at once, so the two levels are not both active during the rest
    // of the frame.
    EXPECT_FALSE(first->gameObject().activeSelf());
    EXPECT_NE(game.Live(), first.Get());
    game.Frames(1);
    EXPECT_FALSE(first);
    EXPECT_EQ(game.scene.FindObjectsOfType<Level>().size(), 1u);
}

// The layers below the flow know the live level only by its face, so the face
// must name exactly the live generator's current level after every change.
TEST_F(LevelsGeneratorTest, TheLevelStageFaceNamesTheLiveGeneratorsLevel) {
    // This also holds when both sides are null, so the null cases and the first level are checked
    // directly as well. The casts bring both pointers to the same base type before they are
    // compared.
    auto same = [] { return ILevelStage::Live() == static_cast<ILevelStage*>(LevelsGenerator::Live()); };
    {
        Game game(2);
        game.Frames(1);
        ASSERT_TRUE(game.Live());
        EXPECT_EQ(ILevelStage::Live(), static_cast<ILevelStage*>(game.Live()));

        game.generator->SpawnNextLevel();
        EXPECT_EQ(ILevelStage::Live(), static_cast<ILevelStage*>(game.Live())) << "a new build is handed down at once";

        // The newest generator is the live one; the older one's changes name nothing.
        LevelsGenerator& other = game.scene.CreateGameObject("Other levels").AddComponent<LevelsGenerator>();
        EXPECT_TRUE(same());
        // The older generator sets its level while the newer one is live; the stage must go on
        // following the newer one.
        game.generator->SetCurrentLevel(game.Live());
        EXPECT_TRUE(same());
        other.SetCurrentLevel(game.Live());
        EXPECT_TRUE(same());
        game.scene.Destroy(other.gameObject());
        game.Frames(1);
        // The older generator still exists with its level but does not take over again.
        EXPECT_EQ(ILevelStage::Live(), nullptr) << "no generator is live once the newest has gone";
        EXPECT_TRUE(same());
    }
    Game game(2);
    game.Frames(1);
    // The level is destroyed without a call to the generator, so its pointer to the level has to
    // notice that by itself.
    game.scene.Destroy(game.Live()->gameObject());
    game.Frames(1);
    EXPECT_EQ(ILevelStage::Live(), nullptr) << "a freed level is gone from the face";
}

TEST_F(LevelsGeneratorTest, AMissingTemplateIsLoggedAndKeepsTheLiveLevel) {
    Game game(2);
    // The run starts at index 0, so the first frame builds a level as usual and only the next
    // spawn reaches the empty slot.
    game.generator->startingLevelPrefabs[1] = nullptr;
    game.Frames(1);
    Level* live = game.Live();

    game.generator->SpawnNextLevel();

    EXPECT_TRUE(log.Contains("No prefab found for this level"));
    EXPECT_EQ(game.Live(), live);
    EXPECT_TRUE(live->gameObject().activeSelf());
}

// Two random templates are present, but they do not stand in for a missing starting one, neither
// in the first frame nor when a spawn is asked for.
TEST_F(LevelsGeneratorTest, WithoutStartingTemplatesNothingIsBuilt) {
    Game game(0, 2);
    game.Frames(1);
    EXPECT_EQ(game.Live(), nullptr);
    game.generator->SpawnNextLevel();
    game.generator->SpawnCurrentLevel();
    EXPECT_EQ(game.Live(), nullptr);
    EXPECT_EQ(game.generator->Validate(),
              std::vector<std::string>{"startingLevelPrefabs: empty; the game needs at least one starting level"});
}

TEST_F(LevelsGeneratorTest, TheBagGivesEveryRandomTemplateOnceBeforeAnyAgain) {
    Game game(1, 4);
    game.Frames(1);
    std::vector<int> drawn;
    for (int i = 0; i < 8; ++i) drawn.push_back(game.generator->GetRandomLevelsIndex());
    // Eight draws from four templates make two full bags. The order inside a bag is random, so
    // each half is sorted before it is compared.
    std::vector<int> first(drawn.begin(), drawn.begin() + 4), second(drawn.begin() + 4, drawn.end());
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    EXPECT_EQ(first, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(second, (std::vector<int>{0, 1, 2, 3}));

    game.generator->SpawnRandomLevel();
    const int index = game.generator->currentLevelsIndex;
    // Index 0 is the single starting template, so a random one has at least 1, and its own number
    // is one less than the index.
    EXPECT_GE(index, 1);
    EXPECT_EQ(game.LiveName(), "Random " + std::to_string(index - 1));

    Game none(1);
    none.Frames(1);
    // -1 means that there is no random template to draw; SpawnRandomLevel then leaves the starting
    // level in place.
    EXPECT_EQ(none.generator->GetRandomLevelsIndex(), -1);
    none.generator->SpawnRandomLevel();
    EXPECT_EQ(none.LiveName(), "Start 0");
}

TEST_F(LevelsGeneratorTest, ARandomTemplateNeverComesBackWithinFiveDrawsAcrossRefilledBags) {
    // With R templates a template waits min(4, R - 1) other draws; every bag
    // still holds each template once.
    for (int random : {2, 3, 5, 6, 10}) {
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(std::to_string(random) + " templates, seed " + std::to_string(seed));
            engine::Random::SetSeed(seed);
            Game game(1, random);
            game.Frames(1);
            // The window is 1 for two templates, 2 for three, and 4 for five or more. Where it
            // equals R - 1, each run of R draws has no repeat, so every bag must come in the same
            // order as the one before.
            const int window = std::min(4, random - 1);
            std::vector<int> drawn;
            for (int i = 0; i < random * 6; ++i) drawn.push_back(game.generator->GetRandomLevelsIndex());
            for (std::size_t i = 0; i < drawn.size(); ++i)
                for (std::size_t back = 1; back <= static_cast<std::size_t>(window) && back <= i; ++back)
                    ASSERT_NE(drawn[i], drawn[i - back]) << "draw " << i;
            // Slices start at multiples of the template count, which fits only because building
            // the starting level in the first frame draws nothing from the bag.
            for (std::size_t bag = 0; bag + static_cast<std::size_t>(random) <= drawn.size(); bag += random) {
                std::vector<int> one(drawn.begin() + static_cast<long>(bag),
                                     drawn.begin() + static_cast<long>(bag) + random);
                std::sort(one.begin(), one.end());
                for (int t = 0; t < random; ++t) ASSERT_EQ(one[static_cast<std::size_t>(t)], t);
            }
            Stow::Reset();
        }
    }
}

TEST_F(LevelsGeneratorTest, TheRandomTemplateOfTheSaveIsNotDrawnAgainFirst) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The draw below returns 0 to 4 without the starting template, so the saved index 3 is
        // compared as 3 - 1 = 2.
        StoreIndex(1 + 2);  // random template 2 of five, after one starting template
        engine::Random::SetSeed(seed);
        Game game(1, 5);
        game.Frames(1);
        EXPECT_EQ(game.generator->currentLevelsIndex, 3);
        // The saved template counts as the latest draw even though this run never drew it. An even
        // draw that ignored the save would hit it once in five, so twenty seeds would miss that
        // only about once in a hundred runs.
        EXPECT_NE(game.generator->GetRandomLevelsIndex(), 2);
        Stow::Reset();
    }
}

TEST_F(LevelsGeneratorTest, DistanceToTheFinishIsMeasuredFromTheLevelOrigin) {
    Game game(1);
    game.Frames(1);
    // The fixture's finish is 10 below the origin.
    EXPECT_FLOAT_EQ(game.generator->GetNormalizedToFinishDistance({0, -5, 0}), 0.5f);
    // The distance is a straight line in any direction and is not capped at 1: 20 / 10 = 2.
    EXPECT_FLOAT_EQ(game.generator->GetNormalizedToFinishDistance({0, 0, 20}), 2.0f);
    // With the finish on the origin the length to divide by is zero, and the result has to be 0
    // and not infinity.
    game.Live()->Finish()->SetPosition(game.Live()->transform().position());
    EXPECT_EQ(game.generator->GetNormalizedToFinishDistance({0, 3, 0}), 0.0f);
}

TEST_F(LevelsGeneratorTest, ValidationNamesEveryUnfitTemplate) {
    Game game(2, 1);
    Templates& t = game.templates;
    // Six cells are just too few, since the level needs more than 6. The additions come after the
    // fixture's own templates, hence the positions 2, 1 and 2 in the messages.
    game.generator->startingLevelPrefabs.push_back(&t.MakeLevel("Narrow", 6));
    game.generator->randomLevelPrefabs.push_back(&t.MakeLevel("No columns", 9, 0));
    game.generator->randomLevelPrefabs.push_back(nullptr);

    // No frame has run, so validation works from the template lists alone. It reports the starting
    // list first and keeps the order of each list.
    EXPECT_EQ(game.generator->Validate(),
              (std::vector<std::string>{
                  "startingLevelPrefabs[2]: Narrow: gridItems: 6 item cells; an obstacle fill can take 6, so "
                  "the level needs more than 6",
                  "randomLevelPrefabs[1]: No columns: gridColumns: no column cells; a level needs at least one "
                  "column",
                  "randomLevelPrefabs[2]: missing level template"}));
}

}  // namespace
}  // namespace flowtest
