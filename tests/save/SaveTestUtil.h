// Shared fixtures of the save tests: a clean facade, a temporary save folder,
// and a scripted save handler.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "save/Stow.h"

namespace Brindlex::StowVault::testing {

// Resets the facade before and after each test.
class CleanStow : public ::testing::Test {
protected:
    // Expected error lines are captured and asserted, not printed.
    CleanStow() {
        Clean();
        engine::Log::SetStderr(false);
    }
    ~CleanStow() override {
        Clean();
        engine::Log::SetStderr(true);
    }
    static void Clean() {
        Stow::Reset();
        Stow::OnDefaultSavePulled.RemoveAll();
    }
};

// A fresh persistent data folder for the test's lifetime.
class TempSaveDir {
public:
    TempSaveDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "stow-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        previous_ = engine::Application::persistentDataPath();
        engine::Application::SetPersistentDataPath(path_);
    }
    ~TempSaveDir() {
        engine::Application::SetPersistentDataPath(previous_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::string path_;
    std::string previous_;
};

// A handler whose answers the test scripts: data or none, success or
// failure, inside the pull or later through AnswerNow.
class ScriptedHandler : public IStowFileSaveHandler {
public:
    SaveData answer;
    bool succeed = true;
    bool answerLater = false;
    bool failCommit = false;
    int pulls = 0;
    int commits = 0;
    SaveDictionary lastCommitted;

    SaveHandlerPullResult LastPullResult() const override { return result_; }
    void Commit(const SaveData& data, const std::string&) override {
        if (failCommit) throw WriteError("disk full");
        ++commits;
        lastCommitted = *data;
    }
    void Pull(const std::string&, PullCallback callback) override {
        ++pulls;
        result_ = SaveHandlerPullResult(succeed);
        pending_ = std::move(callback);
        if (!answerLater) AnswerNow();
    }
    void AnswerNow() {
        auto cb = std::move(pending_);
        pending_ = nullptr;
        if (cb) cb(*this, answer);
    }
    void Exists(const std::string&, BoolCallback cb) override { cb(answer != nullptr); }
    void Delete(const std::string&, BoolCallback cb) override {
        if (cb) cb(answer != nullptr);
        answer = nullptr;
    }

private:
    SaveHandlerPullResult result_;
    PullCallback pending_;
};

inline SaveData DataWithStamp(float stamp, std::int32_t marker) {
    auto d = std::make_shared<SaveDictionary>();
    d->Set("StowCommitTimestamp", Value(stamp));
    d->Set("marker", Value(marker));
    return d;
}

}  // namespace Brindlex::StowVault::testing
