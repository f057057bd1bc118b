// The developer menu on a scripted GUI: what it draws where, what a click
// does, and the "Logs" action on the log console.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/platform/Gui.h"
#include "engine/platform/LogConsole.h"
#include "util/DeveloperMenu.h"

namespace {

using engine::platform::Gui;

// Records every element drawn and clicks the buttons whose labels are queued.
class ScriptedGui : public Gui {
public:
    struct Drawn {
        std::string kind, text;
        Rect rect;
    };
    std::vector<Drawn> drawn;
    // Labels still to be clicked. A multiset lets one label be queued more than once, and each
    // entry serves one button drawn.
    std::multiset<std::string> clicks;

    void Box(const Rect& rect, std::string_view title) override {
        drawn.push_back({"box", std::string(title), rect});
    }
    void Label(const Rect& rect, std::string_view text, Alignment alignment) override {
        // Checked here because Drawn does not keep the alignment.
        EXPECT_EQ(alignment, Alignment::UpperCenter);
        drawn.push_back({"label", std::string(text), rect});
    }
    bool Button(const Rect& rect, std::string_view label) override {
        // Recorded before the click is decided, so a clicked button appears in the list like the
        // others.
        drawn.push_back({"button", std::string(label), rect});
        auto it = clicks.find(std::string(label));
        if (it == clicks.end()) return false;
        // Erasing by iterator removes a single entry; erasing by key would drop every queued click
        // with this label.
        clicks.erase(it);
        return true;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const Drawn& d : drawn) out.push_back(d.kind + " " + d.text);
        return out;
    }
};

class DeveloperMenuTest : public ::testing::Test {
protected:
    DeveloperMenuTest() {
        engine::Screen::SetSize(540, 960);
        // The scripted GUI has to be current before the first step, since the menu draws to
        // whichever one is set.
        Gui::SetCurrent(&gui);
        menu = &scene.CreateGameObject("Developer menu").AddComponent<DeveloperMenu>();
        Frame();  // Start adds "Logs"
    }
    // Unhooks the GUI before the member it points to is destroyed.
    ~DeveloperMenuTest() override { Gui::SetCurrent(nullptr); }
    // One GUI pass, clicking the given buttons.
    std::vector<std::string> Frame(std::multiset<std::string> clicks = {}) {
        // Emptied on each pass, so the indices into drawn always refer to the latest frame.
        gui.drawn.clear();
        gui.clicks = std::move(clicks);
        scene.Step(1.0f / 60);
        return gui.Texts();
    }

    ScriptedGui gui;
    engine::Scene scene;
    DeveloperMenu* menu = nullptr;
};

using Texts = std::vector<std::string>;

TEST_F(DeveloperMenuTest, TwoClicksOnTheToggleShowAndHideTheMenu) {
    EXPECT_EQ(Frame(), Texts{"button DevMenu"});
    // The toggle touches the right edge: 540 - 100 = 440.
    EXPECT_EQ(gui.drawn[0].rect, (Gui::Rect{440, 50, 100, 50}));
    // The click takes effect within this pass; the next Frame shows the menu in its new state.
    Frame({"DevMenu"});
    EXPECT_TRUE(menu->isVisible);
    EXPECT_EQ(Frame(), (Texts{"button DevMenu", "box Developer Menu",
                              "label DONT USE IF DONT KNOW!", "button Logs"}));
    // A 540×960 screen: a box 180 wide centred at 270, its top at 96.
    EXPECT_EQ(gui.drawn[1].rect, (Gui::Rect{180, 96, 180, 200}));
    // The label starts 20 below the top of the box, 96 + 20 = 116, and has the box's full width.
    EXPECT_EQ(gui.drawn[2].rect, (Gui::Rect{180, 116, 180, 20}));
    Frame({"DevMenu"});
    EXPECT_FALSE(menu->isVisible);
    EXPECT_EQ(Frame(), Texts{"button DevMenu"});
}

TEST_F(DeveloperMenuTest, WithNoButtonsTheBoxAndLabelStillDraw) {
    // Removes the "Logs" entry that Start added.
    menu->buttons.clear();
    menu->isVisible = true;
    EXPECT_EQ(Frame(),
              (Texts{"button DevMenu", "box Developer Menu", "label DONT USE IF DONT KNOW!"}));
}

TEST_F(DeveloperMenuTest, LogsTogglesTheConsole) {
    // The console is not handed to the menu; the "Logs" action has to find it by itself.
    engine::platform::LogConsole console;
    menu->isVisible = true;
    EXPECT_FALSE(console.open);
    Frame({"Logs"});
    EXPECT_TRUE(console.open);
    Frame({"Logs"});
    EXPECT_FALSE(console.open);
}

TEST_F(DeveloperMenuTest, AClickRunsItsActionAtOnceAndOnlyItsOwn) {
    std::vector<std::string> ran;
    menu->AddButton("Restart", [&] { ran.push_back("Restart"); });
    menu->AddButton("Add gold", [&] { ran.push_back("Add gold"); });
    menu->isVisible = true;
    Frame({"Add gold"});
    EXPECT_EQ(ran, Texts{"Add gold"});
    // A pass without clicks must not run the earlier action again.
    Frame();
    EXPECT_EQ(ran, Texts{"Add gold"});
    // Both run in one pass, in the order the buttons are drawn. The multiset sorts "Add gold"
    // first, but "Restart" was registered first and so runs first.
    Frame({"Restart", "Add gold"});
    EXPECT_EQ(ran, (Texts{"Add gold", "Restart", "Add gold"}));
}

TEST_F(DeveloperMenuTest, ButtonsFitTheBoxInRegistrationOrder) {
    for (int count : {1, 3, 7, 12}) {
        SCOPED_TRACE(count);
        menu->buttons.clear();
        // The third button gets a label too long for the box, to check that its width is limited.
        // The actions are empty because none of these buttons is clicked.
        for (int i = 0; i < count; ++i)
            menu->AddButton(
                i == 2 ? "A very long developer action name" : "Act " + std::to_string(i), {});
        menu->isVisible = true;
        Frame();
        const Gui::Rect box = gui.drawn[1].rect;
        float lastTop = -1;
        // Entries 0 to 2 are the toggle, the box and the label, so drawn[i] belongs to menu button
        // i - 3.
        for (std::size_t i = 3; i < gui.drawn.size(); ++i) {
            const Gui::Rect r = gui.drawn[i].rect;
            EXPECT_EQ(gui.drawn[i].text, menu->buttons[i - 3].first);
            EXPECT_GE(r.x, box.x);
            EXPECT_LE(r.x + r.width, box.x + box.width + 1e-3f);
            // The label ends 40 below the top of the box, so the buttons start at least 10 under
            // it.
            EXPECT_GE(r.y, box.y + 50);
            EXPECT_LE(r.y + r.height, box.y + box.height + 1e-3f);
            EXPECT_NEAR(r.x + r.width / 2, box.x + box.width / 2, 1e-3f);  // centred
            // Strictly increasing tops show that the buttons run downwards in registration order.
            EXPECT_GT(r.y, lastTop);
            lastTop = r.y;
        }
        EXPECT_EQ(gui.drawn.size(), 3u + static_cast<std::size_t>(count));
    }
    // The box is 500 wide and sets no limit here, so four characters give 4 × 10 = 40.
    EXPECT_EQ(DeveloperMenu::ButtonRect({0, 0, 500, 200}, 4, 0, 1).width,
              40);  // ten pixels a character
}

}  // namespace
