// SaveNotice: a small line at the top of the screen, "Progress can't be
// saved: <reason>", shown while the latest commit of the save package has
// failed and gone as soon as one succeeds. It never takes a touch (nothing
// under it is blocked) and never pauses play: the player can go on and the
// save package keeps retrying on its own.
//
// It builds its own canvas on the object it is added to, above every other
// canvas, so it needs no data of its own.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

class SaveNotice : public engine::Component {
    ENGINE_COMPONENT(SaveNotice)
public:
    template <class V>
    void Reflect(V&) {}

    static std::string NoticeText(const std::string& reason) {
        return "Progress can't be saved: " + reason;
    }
    // The text shown now; empty while hidden.
    std::string Shown() const;

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    engine::GameObject* panel_ = nullptr;
    engine::Text* text_ = nullptr;
};
