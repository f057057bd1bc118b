/*
 * Keeps the facade's whole state in one object and runs the commit schedule over it. File turns an
 * index into a registered file, and saves, loads and pulls go through it. A commit request only
 * sets a flag and a frame number; Update later calls Commit, which tries each file in turn, and a
 * failure there sets the frame of the next attempt. Files must be registered before one can become
 * the default, because the number is checked against the registry.
 */
#include "save/Stow.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Brindlex::StowVault {

namespace {
constexpr std::string_view kTag = "save";
constexpr std::int64_t kFirstCommitFrame = 5;
// Retry pauses after failed commits, in frames: a failing disk is not asked
// every frame, and a freed one is used again within about half a minute.
constexpr int kFirstRetryDelay = 30;
// Reached by six doublings of the first pause: 30, 60, 120, 240, 480, 960, 1920 frames.
constexpr int kLongestRetryDelay = 30 * 64;

struct State {
    bool logging = true;
    bool autoCommit = true;
    std::vector<std::shared_ptr<StowFile>> files;
    // Same length and order as files: RegisterStowFile appends to both, and Commit reads both with
    // one index.
    std::vector<bool> failing;  // per file: inside a run of failed commits
    int isCommitDirtyFrame = 0;
    bool isCommitDirty = false;
    // Counts from 1, so number 1 is files[0]; -1 means that no default has been chosen yet.
    int defaultSaveNumber = -1;
    engine::EventToken defaultSubscription;
    std::string lastCommitError;
    std::int64_t nextRetryFrame = 0;
    int retryDelay = 0;
};
State& S() {
    static State s;
    return s;
}
int Frame() { return static_cast<int>(engine::Time::frameCount()); }
}  // namespace

StowEvent Stow::OnDefaultSavePulled;

bool Stow::Logging() { return S().logging; }
void Stow::SetLogging(bool on) { S().logging = on; }
bool Stow::AutoCommit() { return S().autoCommit; }
void Stow::SetAutoCommit(bool on) { S().autoCommit = on; }
const std::vector<std::shared_ptr<StowFile>>& Stow::StowFiles() { return S().files; }
int Stow::DefaultSaveNumber() { return S().defaultSaveNumber; }

StowFile& Stow::File(int fileIndex) {
    const auto& files = S().files;
    // With no default chosen, index -1 becomes position -2 and is refused like other bad
    // positions. The signed type keeps it negative for the check below; as size_t it would turn
    // into a huge number.
    const long long position = fileIndex == -1 ? static_cast<long long>(S().defaultSaveNumber) - 1 : fileIndex;
    if (position < 0 || position >= static_cast<long long>(files.size())) {
        throw FileIndexOutOfRangeError(
            fileIndex == -1 ? engine::Format("default save number {0} names none of the {1} registered save files",
                                             S().defaultSaveNumber, files.size())
                            : engine::Format("file index {0} is outside the {1} registered save files", fileIndex,
                                             files.size()));
    }
    return *files[static_cast<std::size_t>(position)];
}

void Stow::SetDefaultSaveNumber(int value) {
    State& s = S();
    if (value <= 0) {
        engine::Log::Error(kTag, "DefaultSaveNumber cant be lesser that 1");
        return;
    }
    StowFile& next = File(value - 1);  // throws before anything changes
    // DefaultStowFile resolves through defaultSaveNumber, so the old file must be unsubscribed
    // before the number changes; afterwards its token would be handed to the new file.
    if (s.defaultSaveNumber != -1) DefaultStowFile().OnPulled.Unsubscribe(s.defaultSubscription);
    s.defaultSaveNumber = value;
    s.defaultSubscription = next.OnPulled.Subscribe([] { OnDefaultSavePulledEventHandler(); });
}

StowFile& Stow::DefaultStowFile() { return File(-1); }

void Stow::Initialize(int defaultSaveNumber, std::vector<std::shared_ptr<StowFile>> files) {
    for (auto& f : files) RegisterStowFile(std::move(f));
    SetDefaultSaveNumber(defaultSaveNumber);
}

void Stow::RegisterStowFile(std::shared_ptr<StowFile> saveFileData) {
    S().files.push_back(std::move(saveFileData));
    S().failing.push_back(false);
}

bool Stow::KeyExists(std::string_view key, int fileIndex) { return File(fileIndex).KeyExists(key); }
void Stow::RemoveKey(std::string_view key, int fileIndex) { File(fileIndex).RemoveKey(key); }
void Stow::Pull(int fileIndex) { File(fileIndex).Pull(); }
void Stow::RepeatPull(StowFile::RepeatPullCallback onPulled, int fileIndex) {
    File(fileIndex).RepeatPull(std::move(onPulled));
}

void Stow::CommitMarkDirty() {
    if (S().logging) engine::Log::Info(kTag, "Stow - CommitMarkDirty");
    S().isCommitDirty = true;
    S().isCommitDirtyFrame = Frame();
}

bool Stow::IsCommitPending() { return S().isCommitDirty; }
const std::string& Stow::LastCommitError() {
    return S().lastCommitError;
}

void Stow::KeepCopyBeforeNextCommit(std::string_view suffix, int fileIndex) {
    File(fileIndex).KeepCopyBeforeNextCommit(suffix);
}

void Stow::Update() {
    State& s = S();
    if (!s.isCommitDirty || s.isCommitDirtyFrame == Frame()) return;
    if (Frame() < s.nextRetryFrame) return;
    if (Commit()) {
        s.isCommitDirty = false;
    } else if (Frame() >= kFirstCommitFrame) {
        // Only a commit that was really tried lengthens the pause; the refusal before frame 5 does
        // not. A first failure at frame 100 is retried at 130, and a failure there at 190.
        s.retryDelay =
            s.retryDelay == 0 ? kFirstRetryDelay : std::min(s.retryDelay * 2, kLongestRetryDelay);
        s.nextRetryFrame = Frame() + s.retryDelay;
    }
}

// Skips both waits of Update, the one for a later frame and the one after a failure. If the commit
// fails, the request stays pending and the retry pause is unchanged.
void Stow::Flush() {
    if (S().isCommitDirty && Commit()) S().isCommitDirty = false;
}

bool Stow::Commit() {
    State& s = S();
    const int frame = Frame();
    if (frame < kFirstCommitFrame) return false;
    if (s.logging) engine::Log::Info(kTag, "Stow - Commiting at frame {0}", frame);
    // Stays true for an empty registry, so a request made with no files counts as done.
    bool all = true;
    std::string error;
    for (std::size_t i = 0; i < s.files.size(); ++i) {
        StowFile& file = *s.files[i];
        std::string why;
        try {
            file.Commit();
            if (s.failing[i]) engine::Log::Info(kTag, "Stow - Commit of {0} succeeded again", file.FileName());
            s.failing[i] = false;
            continue;
        } catch (const WriteError& e) {
            why = e.reason();
            if (!s.failing[i])
                engine::Log::Error(kTag, "Stow - Commit of {0} failed, retrying later: {1}",
                                   file.FileName(), e.what());
        } catch (const std::exception& e) {
            why = e.what();
            if (!s.failing[i])
                engine::Log::Error(kTag, "Stow - Commit of {0} failed, retrying later: {1}",
                                   file.FileName(), e.what());
        } catch (...) {
            why = "unknown error";
            if (!s.failing[i])
                engine::Log::Error(kTag, "Stow - Commit of {0} failed, retrying later",
                                   file.FileName());
        }
        all = false;
        s.failing[i] = true;
        // The first failing file names the error. An empty text is replaced because empty stands
        // for success.
        if (error.empty()) error = why.empty() ? "unknown error" : why;
    }
    s.lastCommitError = error;
    // Cleared here rather than in Update, so that a successful Flush also ends the pause.
    if (all) {
        s.retryDelay = 0;
        s.nextRetryFrame = 0;
    }
    return all;
}

void Stow::OnDefaultSavePulledEventHandler() {
    if (OnDefaultSavePulled.HasSubscribers()) OnDefaultSavePulled.Raise();
}

void Stow::Reset() { S() = State{}; }

}  // namespace Brindlex::StowVault
