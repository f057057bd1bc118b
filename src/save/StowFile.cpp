/*
 * Carries out the pulls and commits of one save file. A pull gathers one answer per handler in
 * tempPulledData_; the answer that completes the count picks the winner, sets data_ and
 * pullResults_ and raises OnPulled. A repeated pull gathers in the same list, so the two rounds
 * must not overlap, and parks its result in repeatedPullData_ until a Resolve method drops or
 * accepts it. Commit stamps data_ and offers it to the handlers.
 */
#include "save/StowFile.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "save/Stow.h"

namespace Brindlex::StowVault {

namespace {
constexpr std::string_view kTag = "save";
}

std::string HandlerClassName(const IStowFileSaveHandler& handler) {
    const char* mangled = typeid(handler).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // The demangler allocates its result with malloc; name holds its own copy by now, and freeing
    // null is harmless.
    std::free(demangled);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

std::string StowFile::StowFilePullResults::ToString() const {
    if (HandlerThatDataLoadedFrom)
        return engine::Format("{{IsDataNew = {0}, IsComplete = {1}, Data by = {2}}}", IsDataNew, IsComplete,
                              HandlerClassName(*HandlerThatDataLoadedFrom));
    return engine::Format("{{IsDataNew = {0}, IsComplete = {1}, Data by = null}}", IsDataNew, IsComplete);
}

StowFile::StowFile(std::string fileName, Handlers saveHandlers)
    : fileName_(std::move(fileName)), saveHandlers_(std::move(saveHandlers)) {}

void StowFile::IgnoredSave(std::string_view key) const {
    engine::Log::Error(kTag, "Stow - Save of {0} to {1} before its first pull is ignored", key, fileName_);
}

// A stamp of 0 makes such data lose to any answer with a positive stamp, and lets StampOf read the
// key without a null check.
void StowFile::EnsureStamp(SaveData& data) const {
    const Value* stamp = data->Find(kCommitTimestampKey);
    if (stamp && stamp->kind() == ValueKind::Single) return;
    if (stamp)
        engine::Log::Warning(kTag, "Stow - StowCommitTimestamp of {0} is {1}, not Single; replaced by 0", fileName_,
                             KindName(stamp->kind()));
    data->Set(kCommitTimestampKey, Value(0.0f));
}

float StowFile::StampOf(const PullData& d) const {
    return ValueAs<float>(*d.data->Find(kCommitTimestampKey), kCommitTimestampKey);
}

// [SECTION] Full pull

void StowFile::Pull() {
    // Must come before the loop, since a handler may answer inside its own Pull. The callbacks
    // hold a bare this, so the file has to outlive every outstanding answer.
    tempPulledData_.clear();
    for (const auto& handler : saveHandlers_)
        handler->Pull(fileName_, [this](IStowFileSaveHandler& h, SaveData d) { OnPulledHandler(h, std::move(d)); });
}

void StowFile::OnPulledHandler(IStowFileSaveHandler& handler, SaveData loadedData) {
    tempPulledData_.push_back({&handler, loadedData});
    // Both pointers share one dictionary, so the stamp set through the list entry is also there
    // for loadedData, whose Find result is dereferenced in the logging below.
    if (loadedData) EnsureStamp(tempPulledData_.back().data);
    if (Stow::Logging()) {
        engine::Log::Info(kTag, "Stow - data {0} loaded by {1}, success = {2}", tempPulledData_.size(),
                          HandlerClassName(handler), loadedData != nullptr);
        if (loadedData) {
            engine::Log::Info(kTag, "Stow - data = {0}", loadedData->Count());
            engine::Log::Info(kTag, "Stow - data StowCommitTimestamp = {0}",
                              loadedData->Find(kCommitTimestampKey)->AsSingle());
        }
    }
    if (tempPulledData_.size() != saveHandlers_.size()) return;

    // Has to run before the erase, which drops the answers without data and with them the handlers
    // that may have failed.
    const bool complete = CheckIfPullIsComplete();
    std::erase_if(tempPulledData_, [](const PullData& d) { return !d.data; });
    bool isNew = false;
    IStowFileSaveHandler* source = nullptr;
    if (tempPulledData_.size() == 1) {
        data_ = tempPulledData_.front().data;
        source = tempPulledData_.front().saveHandler;
    } else if (!tempPulledData_.empty()) {
        PullData best = GetDataWithLatestTimestamp();
        data_ = best.data;
        source = best.saveHandler;
    } else {
        data_ = std::make_shared<SaveDictionary>();
        isNew = true;
    }
    // Emptied before OnPulled is raised, so a subscriber can start another pull without having its
    // answers wiped here.
    tempPulledData_.clear();
    pullResults_ = StowFilePullResults(isNew, complete, source);
    if (Stow::Logging())
        engine::Log::Info(kTag, "Stow - data pulled, data count = {0}, Pull Results = {1}", data_->Count(),
                          pullResults_.ToString());
    OnPulled.Raise();
}

// Each answer is compared with the best so far: a strictly greater stamp wins,
// ties keep the earlier answer.
StowFile::PullData StowFile::GetDataWithLatestTimestamp() const {
    PullData best = tempPulledData_.front();
    float bestStamp = StampOf(best);
    for (std::size_t i = 1; i < tempPulledData_.size(); ++i) {
        float s = StampOf(tempPulledData_[i]);
        // Stamps 12, 40.5 and 40.5 select the second answer. The order is that of arrival, not
        // that of saveHandlers_.
        if (s > bestStamp) {
            best = tempPulledData_[i];
            bestStamp = s;
        }
    }
    return best;
}

// Looks only at handlers that answered in this round. After a repeated pull that is enough,
// because the handlers left out had already succeeded.
bool StowFile::CheckIfPullIsComplete() const {
    for (const PullData& d : tempPulledData_)
        if (!d.saveHandler->LastPullResult().Successfull()) return false;
    return true;
}

// [SECTION] Repeated pull

void StowFile::RepeatPull(RepeatPullCallback onPullRepeated) {
    if (pullResults_.IsComplete) return;
    if (Stow::Logging()) engine::Log::Info(kTag, "Stow - RepeatPull called");
    onPullRepeated_ = std::move(onPullRepeated);
    tempPulledData_.clear();
    repeatedPullSaveHandlers_.clear();
    // The failed handlers are collected first, so a handler answering inside
    // its Pull is counted against all of them and the callback runs once.
    for (const auto& handler : saveHandlers_)
        if (!handler->LastPullResult().Successfull()) repeatedPullSaveHandlers_.push_back(handler.get());
    // The last answer may come inside the loop and run the callback, which may call RepeatPull
    // again and rewrite the member list; the copy keeps the iteration valid.
    const auto asked = repeatedPullSaveHandlers_;
    for (IStowFileSaveHandler* handler : asked) {
        handler->Pull(fileName_, [this](IStowFileSaveHandler& h, SaveData d) { OnPullRepeatedHandler(h, std::move(d)); });
        if (Stow::Logging()) engine::Log::Info(kTag, "Stow - RepeatPull at {0}", HandlerClassName(*handler));
    }
}

void StowFile::OnPullRepeatedHandler(IStowFileSaveHandler& handler, SaveData loadedData) {
    tempPulledData_.push_back({&handler, loadedData});
    if (loadedData) EnsureStamp(tempPulledData_.back().data);
    if (tempPulledData_.size() != repeatedPullSaveHandlers_.size()) return;

    pullResults_.UpdateComplete(CheckIfPullIsComplete());
    std::erase_if(tempPulledData_, [](const PullData& d) { return !d.data; });
    if (tempPulledData_.size() == 1) repeatedPullData_ = tempPulledData_.front().data;
    else if (!tempPulledData_.empty()) repeatedPullData_ = GetDataWithLatestTimestamp().data;
    else repeatedPullData_ = nullptr;
    tempPulledData_.clear();
    if (onPullRepeated_) {
        // Called through a copy, because a callback that starts another RepeatPull replaces
        // onPullRepeated_ while it is still running.
        auto callback = onPullRepeated_;
        callback(*this, repeatedPullData_ != nullptr);
    }
}

// Dropping the reference never empties a dictionary that may also be the live data.
void StowFile::ResolveRepetedPullByKeepingCurrent() { repeatedPullData_ = nullptr; }

void StowFile::ResolveRepetedPullByAcceptingNew() {
    // Without a parked result, data_ stays and OnPulled is not raised.
    if (!repeatedPullData_) return;
    data_ = std::move(repeatedPullData_);
    repeatedPullData_ = nullptr;
    OnPulled.Raise();
}

// [SECTION] Commit

void StowFile::KeepCopyBeforeNextCommit(std::string_view suffix) {
    for (const auto& handler : saveHandlers_) handler->KeepCopyBeforeNextCommit(fileName_, suffix);
}

void StowFile::Commit() {
    if (!data_) return;
    const float now = engine::Time::realtimeSinceStartup();
    const Value* previous = data_->Find(kCommitTimestampKey);
    // The stamp can be absent here: a dictionary created because no handler had data starts
    // without one.
    const float before = previous && previous->kind() == ValueKind::Single ? previous->AsSingle() : 0.0f;
    // Adds only the time since the last commit. Data pulled with stamp 100 and committed at 30 s
    // gets 130; the next commit at 45 s gets 145.
    const float stamp = before + (now - lastCommitRealtimeSinceStartup_);
    data_->Set(kCommitTimestampKey, Value(stamp));
    // Moves on even if the handlers fail below, because the stamp in data_ already includes this
    // interval and a retry would count it twice.
    lastCommitRealtimeSinceStartup_ = now;
    if (Stow::Logging()) engine::Log::Info(kTag, "Stow - Commit, Timestamp = {0}", stamp);
    std::exception_ptr first;
    for (const auto& handler : saveHandlers_) {
        try {
            handler->Commit(data_, fileName_);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    // Rethrowing keeps the exception's type, so Stow::Commit can still pick out a WriteError and
    // its short reason.
    if (first) std::rethrow_exception(first);
}

}  // namespace Brindlex::StowVault
