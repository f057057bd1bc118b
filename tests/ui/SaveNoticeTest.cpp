/*
 * Checks the notice that tells the player about failing saves, using a save store whose commits a
 * scripted handler can refuse. The scene and the store are stepped together: a test sets whether
 * commits fail, saves a value and reads the notice's text some frames later. The notice must
 * outlast the retries, vanish after a success and leave touches to what lies beneath it.
 */
#include "ui/SaveNotice.h"

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "save/SaveTestUtil.h"

namespace {

namespace sv = Brindlex::StowVault;

class SaveNoticeTest : public sv::testing::CleanStow {
protected:
    SaveNoticeTest() {
        // Shared with the store's file, so setting failCommit through the test's pointer changes
        // how the store's next commit ends.
        handler = std::make_shared<sv::testing::ScriptedHandler>();
        sv::Stow::Initialize(
            1, {std::make_shared<sv::StowFile>("main.stw", sv::StowFile::Handlers{handler})});
        sv::Stow::Pull();
        notice = &scene.CreateGameObject("SaveNotice").AddComponent<SaveNotice>();
    }
    // Frames with the save package's commit step, as the bootstrap runs it.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            scene.Step(1 / 60.0f);
            sv::Stow::Update();
        }
    }

    engine::Scene scene;
    std::shared_ptr<sv::testing::ScriptedHandler> handler;
    SaveNotice* notice = nullptr;
};

TEST_F(SaveNoticeTest, ShowsWhileWritesFailAndGoesWhenOneSucceeds) {
    Frames(6);
    EXPECT_EQ(notice->Shown(), "");
    handler->failCommit = true;
    sv::Stow::Save("GemsAmount", std::uint64_t{5});
    Frames(3);
    EXPECT_EQ(notice->Shown(), "Progress can't be saved: disk full");
    Frames(100);  // the retries go on behind it
    EXPECT_EQ(notice->Shown(), "Progress can't be saved: disk full");
    handler->failCommit = false;
    // At 1/60 s a frame this is about 33 s, time enough for another retry to come round. The count
    // of 1 shows that failed tries are not counted and that the success is not repeated.
    Frames(2000);
    EXPECT_EQ(handler->commits, 1);
    EXPECT_EQ(notice->Shown(), "");
}

TEST_F(SaveNoticeTest, NeverTakesATouchFromWhatIsUnderIt) {
    handler->failCommit = true;
    sv::Stow::Save("GemsAmount", std::uint64_t{5});
    Frames(8);
    ASSERT_NE(notice->Shown(), "");
    for (engine::Graphic* g : scene.FindObjectsOfType<engine::Graphic>())
        EXPECT_FALSE(g->raycastTarget);
    EXPECT_GT(notice->gameObject().GetComponent<engine::Canvas>()->sortingOrder, 100);
}

}  // namespace
