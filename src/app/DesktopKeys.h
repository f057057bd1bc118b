// DesktopKeys: what the keys of a desktop keyboard do in a run. Phones have
// no keyboard, so nothing a player needs lives here, and no stray key may
// cost a player anything:
// - Delete clears the saves only in a development run (--dev), and only when
//   pressed a second time within kConfirmSeconds of the first; the first
//   press logs what a second one would do. In a normal run it does nothing.
// - Escape closes the settings window when it is open, else the developer
//   menu's box when it is shown, else does nothing (it never quits).
// The log console's keys (backquote, F1) belong to the platform, which
// answers them only in a development run.
#pragma once

#include <optional>

#include "engine/core/Ref.h"
#include "util/DeveloperMenu.h"

namespace engine {
class Scene;
}

namespace forgefall {

class DesktopKeys {
public:
    // How long the first Delete of a development run stays armed.
    static constexpr float kConfirmSeconds = 2;

    // `devMenu` is the run's developer menu, none in a normal run.
    DesktopKeys(engine::Scene& scene, bool dev, DeveloperMenu* devMenu);
    ~DesktopKeys();
    DesktopKeys(const DesktopKeys&) = delete;
    DesktopKeys& operator=(const DesktopKeys&) = delete;

    // Whether this Delete press, at unscaled game time `now`, confirms a
    // clear; polled by the save bootstrap each frame in a development run.
    bool DeleteConfirmed(float now);

private:
    void Escape();

    engine::Scene& scene_;
    engine::Ref<DeveloperMenu> devMenu_;
    int hook_ = -1;
    // When the unconfirmed Delete went down.
    std::optional<float> armedAt_;
};

}  // namespace forgefall
