// StowFile: one save file in memory: its name, its save handlers and the save
// dictionary the game reads and writes through Stow.
//
// Pulling asks every handler for its copy and keeps the newest, judged by the
// commit stamp ("StowCommitTimestamp", accumulated running time) that every
// commit writes into the data; committing stamps the data and hands it to
// every handler. A repeated pull asks again only the handlers whose last pull
// failed, and lets the caller keep the current data or take the new one.
// Until the first pull completes the file has no data: saves are ignored
// (with an error line), loads of required keys fail, commits write nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Event.h"
#include "save/Errors.h"
#include "save/IStowFileSaveHandler.h"
#include "save/Typed.h"

namespace Brindlex::StowVault {

inline constexpr std::string_view kCommitTimestampKey = "StowCommitTimestamp";

class StowFile {
public:
    struct StowFilePullResults {
        StowFilePullResults() = default;
        StowFilePullResults(bool isDataNew, bool isComplete, IStowFileSaveHandler* handler)
            : IsDataNew(isDataNew), IsComplete(isComplete), HandlerThatDataLoadedFrom(handler) {}
        void UpdateComplete(bool v) { IsComplete = v; }
        void UpdateDataNew(bool v) { IsDataNew = v; }
        void UpdateHandler(IStowFileSaveHandler* h) { HandlerThatDataLoadedFrom = h; }
        std::string ToString() const;

        bool IsDataNew = false;
        bool IsComplete = false;
        IStowFileSaveHandler* HandlerThatDataLoadedFrom = nullptr;
    };

    class PullData {
    public:
        IStowFileSaveHandler* saveHandler = nullptr;
        SaveData data;
    };

    using RepeatPullCallback = std::function<void(StowFile& file, bool found)>;
    using Handlers = std::vector<std::shared_ptr<IStowFileSaveHandler>>;

    StowFile(std::string fileName, Handlers saveHandlers);
    StowFile(const StowFile&) = delete;
    StowFile& operator=(const StowFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    const Handlers& SaveHandlers() const { return saveHandlers_; }
    const StowFilePullResults& PullResults() const { return pullResults_; }
    // Raised when a pull has produced the data, and when a repeated pull's data
    // is accepted.
    engine::Event<> OnPulled;

    void Pull();
    void RepeatPull(RepeatPullCallback onPullRepeated);
    void ResolveRepetedPullByKeepingCurrent();
    void ResolveRepetedPullByAcceptingNew();
    // Stamps the data and hands it to every handler, each tried even when an
    // earlier one fails; the first failure is rethrown afterwards.
    void Commit();
    // Passes the request on to every handler (see IStowFileSaveHandler).
    void KeepCopyBeforeNextCommit(std::string_view suffix);

    template <class T>
    void Save(std::string_view key, T value) {
        if (!data_) return IgnoredSave(key);
        data_->Set(key, ToValue(std::move(value)));
    }
    // The stored value; KeyNotFoundError if absent, WrongKindError if of another kind.
    template <class T>
    T Load(std::string_view key) const {
        const Value* v = data_ ? data_->Find(key) : nullptr;
        if (!v) throw KeyNotFoundError("key \"" + std::string(key) + "\" is not in " + fileName_);
        return ValueAs<T>(*v, key);
    }
    template <class T>
    T Load(std::string_view key, std::type_identity_t<T> defaultValue) const {
        const Value* v = data_ ? data_->Find(key) : nullptr;
        if (!v) return defaultValue;
        return ValueAs<T>(*v, key);
    }
    bool KeyExists(std::string_view key) const { return data_ && data_->Contains(key); }
    void RemoveKey(std::string_view key) {
        if (data_) data_->Remove(key);
    }

    // The live data; none until the first pull has completed.
    const SaveData& Data() const { return data_; }
    const SaveData& RepeatedPullData() const { return repeatedPullData_; }

private:
    void IgnoredSave(std::string_view key) const;
    void OnPulledHandler(IStowFileSaveHandler& handler, SaveData loadedData);
    void OnPullRepeatedHandler(IStowFileSaveHandler& handler, SaveData loadedData);
    // Gives data without a usable stamp the stamp 0.
    void EnsureStamp(SaveData& data) const;
    float StampOf(const PullData& d) const;
    PullData GetDataWithLatestTimestamp() const;
    bool CheckIfPullIsComplete() const;

    std::string fileName_;
    Handlers saveHandlers_;
    StowFilePullResults pullResults_;
    SaveData data_;
    SaveData repeatedPullData_;
    float lastCommitRealtimeSinceStartup_ = 0;
    RepeatPullCallback onPullRepeated_;
    std::vector<IStowFileSaveHandler*> repeatedPullSaveHandlers_;
    std::vector<PullData> tempPulledData_;
};

}  // namespace Brindlex::StowVault
