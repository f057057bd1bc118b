// FlowHooks: the calls the game flow makes into screens, haptics and colour
// themes, which live in modules that build on the flow. Each hook is empty
// until its module sets it, and an empty hook does nothing, so the flow runs
// (and is tested) without them.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "engine/core/Math.h"

class MergeQueueData;

struct FlowHooks {
    // HUD: open it animated unless it is open already; refresh "LEVEL {0}".
    static inline std::function<void()> openHud;
    static inline std::function<void(int level)> updateHudLevel;
    // HUD tutorial hint.
    static inline std::function<void()> showTutorial;
    static inline std::function<void()> hideTutorial;
    // Bind the HUD's three upgrade buttons to a level's merge data.
    static inline std::function<void(MergeQueueData& data)> bindUpgradeButtons;
    // Completed window: fill its texts and choose its buttons; open it animated.
    static inline std::function<void()> prepareCompletedWindow;
    static inline std::function<void()> openCompletedWindow;
    static inline std::function<void()> openGameOverWindow;
    static inline std::function<void()> openMainMenu;
    // Floating score text at a world position.
    static inline std::function<void(engine::Vec3 position, engine::Color color, std::string text)>
        showScoreText;
    // Haptics.
    static inline std::function<void()> heavyImpact;
    static inline std::function<void()> mediumImpact;
    // Colour themes: step to the next theme and store its index.
    static inline std::function<void()> applyNextTheme;

    template <class F, class... A>
    static void Call(const F& hook, A&&... args) {
        if (hook) hook(std::forward<A>(args)...);
    }

    // Every hook back to empty (a test's clean start).
    static void Reset() {
        openHud = {};
        updateHudLevel = {};
        showTutorial = {};
        hideTutorial = {};
        bindUpgradeButtons = {};
        prepareCompletedWindow = {};
        openCompletedWindow = {};
        openGameOverWindow = {};
        openMainMenu = {};
        showScoreText = {};
        heavyImpact = {};
        mediumImpact = {};
        applyNextTheme = {};
    }
};
