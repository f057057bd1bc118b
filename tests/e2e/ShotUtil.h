// Running the real program and reading its screenshots against the layout of
// the shipped scene.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/data/Loader.h"
#include "engine/ui/RectTransform.h"

namespace e2e {

inline const std::filesystem::path kSource = FORGEFALL_SOURCE_DIR;

// The program's exit code for `args` (its output dropped), -1 when it did not exit.
inline int RunGame(const std::string& args) {
    const int status = std::system((std::string("'") + FORGEFALL_PROGRAM + "' " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The screen rectangle (top-left origin, as the picture's rows run) of a
// laid-out UI object of the shipped scene.
struct Box {
    float left, top, right, bottom;
    float midX() const { return (left + right) / 2; }
    float midY() const { return (top + bottom) / 2; }
};
inline Box ScreenBoxOf(const std::string& path) {
    engine::Scene scene;
    engine::ComponentRegistry registry;
    forgefall::RegisterComponents(registry);
    engine::LoadScene(kSource / "data", scene, registry);
    engine::GameObject* go = scene.Find(path);
    EXPECT_NE(go, nullptr) << path;
    if (!go) return {};
    auto corners = go->GetComponent<engine::RectTransform>()->GetWorldCorners();
    const float h = float(engine::Screen::height());
    return {corners[0].x, h - corners[1].y, corners[2].x, h - corners[0].y};
}

}  // namespace e2e
