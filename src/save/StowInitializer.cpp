/*
 * Ties the static Stow registry to the life of one component. Awake claims instance_ and registers
 * the file, LateUpdate drives the commits, and OnDestroy flushes and then resets. A component that
 * instance_ no longer names leaves the registry alone when it is destroyed.
 */
#include "save/StowInitializer.h"

#include "engine/core/Log.h"
#include "save/LocalSaveHandler.h"
#include "save/Stow.h"

namespace Brindlex::StowVault {

namespace {
constexpr const char* kMainFile = "main.stw";

void LogDeleteResult(bool deleted) {
    engine::Log::Error("save", deleted ? "Stow Saves Deleted!" : "Stow Error while deleting saves!");
}
}  // namespace

std::function<bool()> StowInitializer::deleteKeyPressed = [] { return false; };

void StowInitializer::Awake() {
    instance_ = this;
    unsavedAtExit_.clear();
    localHandler = std::make_shared<LocalSaveHandler>(false);
    auto file = std::make_shared<StowFile>(kMainFile, StowFile::Handlers{localHandler});
    Stow::Initialize(1, {file});
    Stow::SetLogging(false);
}

void StowInitializer::LateUpdate() {
    Stow::Update();
    if (deleteKeyPressed && deleteKeyPressed()) ClearAllSaves();
}

void StowInitializer::ClearAllSaves() {
    if (localHandler) {
        auto handler = localHandler;  // alive for the whole call
        handler->Delete(kMainFile, LogDeleteResult);
        return;
    }
    // This handler exists just for the one delete; the callback sets localHandler back to null
    // afterwards.
    localHandler = std::make_shared<LocalSaveHandler>(false);
    auto handler = localHandler;
    handler->Delete(kMainFile, [this](bool deleted) {
        localHandler = nullptr;
        LogDeleteResult(deleted);
    });
}

void StowInitializer::OnDestroy() {
    if (instance_ != this) return;
    Stow::Flush();
    // Asked after Flush, so a commit still pending here is one the final write did not get
    // through.
    unsavedAtExit_ = Stow::IsCommitPending() ? Stow::LastCommitError() : std::string();
    Stow::Reset();
    instance_ = nullptr;
}

}  // namespace Brindlex::StowVault
