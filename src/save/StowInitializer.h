// StowInitializer: the scene component that brings the save package up. On
// creation it builds the local save handler and the default file "main.stw",
// registers it with Stow as default file number 1 and switches the package's
// logging off; late in every frame it lets Stow commit the saves of earlier
// frames, and clears the saves when the Delete key goes down. When it is
// destroyed (the scene ends) a pending commit is written and the registry is
// emptied, so a new scene starts clean; if that last write fails too, the
// reason is kept in UnsavedAtExit for the program to tell the player.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "save/IStowFileSaveHandler.h"

namespace Brindlex::StowVault {

class StowInitializer : public engine::Component {
    ENGINE_COMPONENT(StowInitializer)
public:
    static StowInitializer* Instance() { return instance_; }

    // Deletes "main.stw" from storage (memory is untouched: the next commit
    // writes it again) and logs "Stow Saves Deleted!" or "Stow Error while
    // deleting saves!" at error level.
    void ClearAllSaves();

    // Polled once per frame: whether the Delete key (key code 127) went down
    // this frame. The input module sets it; by default no key is ever down.
    static std::function<bool()> deleteKeyPressed;

    std::shared_ptr<IStowFileSaveHandler> localHandler;

    // Why the last progress of the ended scene never reached storage; empty
    // when it did (or nothing was left to write).
    static const std::string& UnsavedAtExit() { return unsavedAtExit_; }

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    static inline StowInitializer* instance_ = nullptr;
    static inline std::string unsavedAtExit_;
};

}  // namespace Brindlex::StowVault
