// The web build's window into the game for the browser test: one exported
// function the page calls (Module._forgefall_probe(), a C string) that
// answers, as JSON, where the game stands and where the bot would put its
// pointer. The test injects its own mouse events there, through the page, so
// the input goes the whole way a player's does: browser, SDL, the game.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "app/Autoplay.h"
#include "economy/CurrencyController.h"
#include "engine/core/Screen.h"
#include "flow/LevelController.h"

namespace {

std::string Point(engine::Vec2 p) {
    char text[64];
    std::snprintf(text, sizeof text, "[%.1f,%.1f]", double(p.x), double(p.y));
    return text;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* forgefall_probe() {
    static std::string out;
    LevelController* level = LevelController::Instance;
    CurrencyController* wallet = CurrencyController::Instance;
    out = "{\"screen\":[" + std::to_string(engine::Screen::width()) + "," + std::to_string(engine::Screen::height()) +
          "]";
    out += ",\"level\":" + std::to_string(level ? level->CurrentLevel() : -1);
    out += ",\"onLevel\":" + std::string(level && level->IsOnLevel() ? "true" : "false");
    out += ",\"completed\":" + std::string(level && level->IsLevelCompleted() ? "true" : "false");
    out += ",\"failed\":" + std::string(level && level->IsLevelFailed() ? "true" : "false");
    out += ",\"gems\":" + std::to_string(wallet ? wallet->GemsAmount() : 0);
    out += ",\"gold\":" + std::to_string(wallet ? wallet->GoldAmount() : 0);
    const auto claim = forgefall::ClaimButtonPoint();
    out += ",\"claim\":" + (claim ? Point(*claim) : std::string("null"));
    out += ",\"drag\":[";
    bool first = true;
    for (engine::Vec2 p : forgefall::PlanDrag()) {
        if (!first) out += ",";
        out += Point(p);
        first = false;
    }
    out += "]}";
    return out.c_str();
}
