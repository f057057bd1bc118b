// IStowFileSaveHandler: something that can store and fetch a save file's data
// (the local file handler is one). A StowFile relies on every handler
// answering each Pull exactly once, inside the call or later on the main
// thread, with LastPullResult already holding that pull's outcome.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "save/SaveDictionary.h"

namespace Brindlex::StowVault {

// The save data is shared: the dictionary a handler delivers becomes the
// file's data itself.
using SaveData = std::shared_ptr<SaveDictionary>;

struct SaveHandlerPullResult {
    explicit SaveHandlerPullResult(bool successful = false) : successfull_(successful) {}
    bool Successfull() const { return successfull_; }

private:
    bool successfull_;
};

class IStowFileSaveHandler {
public:
    // The handler passes itself and the data it found, or none.
    using PullCallback = std::function<void(IStowFileSaveHandler& saveHandler, SaveData data)>;
    using BoolCallback = std::function<void(bool)>;

    virtual ~IStowFileSaveHandler() = default;

    virtual SaveHandlerPullResult LastPullResult() const = 0;
    // Stores `data` as the file `fileName`; throws WriteError when it cannot.
    virtual void Commit(const SaveData& data, const std::string& fileName) = 0;
    virtual void Pull(const std::string& fileName, PullCallback onPulled) = 0;
    virtual void Exists(const std::string& fileName, BoolCallback callback) = 0;
    virtual void Delete(const std::string& fileName, BoolCallback callback) = 0;
    // Asks that the stored file be kept as it is now, under a name ending in
    // `suffix` and the time, before the next commit replaces it (the data read
    // from it held something the game could not use as it was). Handlers
    // without files of their own ignore it.
    virtual void KeepCopyBeforeNextCommit(const std::string& fileName, std::string_view suffix) {
        (void)fileName;
        (void)suffix;
    }
};

// The handler's class name as log lines print it ("LocalSaveHandler").
std::string HandlerClassName(const IStowFileSaveHandler& handler);

}  // namespace Brindlex::StowVault
