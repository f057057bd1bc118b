// Stow: the static facade through which the game reads and writes persistent
// values. It keeps the registry of save files, one of them the default file,
// routes typed saves, loads, key queries and pulls to a file chosen by index,
// batches commits so that all saves of one frame are written once in a later
// frame, and raises OnDefaultSavePulled whenever the default file is pulled.
//
// File index: -1 selects the default file (registry position
// DefaultSaveNumber - 1); any other value is a 0-based registry position. A
// position outside the registry throws FileIndexOutOfRangeError and changes
// nothing.
//
// Commits: every Save (with AutoCommit) marks a commit request with the
// current frame number; Update, once per frame, commits when a request is
// pending from an earlier frame. Nothing is written before frame 5: a request
// made then stays pending until it can be written. A failed commit keeps the
// request pending, is logged once per run of failures, and is retried with a
// growing pause (30 frames, doubling up to about half a minute) rather than
// every frame; every file is tried each time. LastCommitError says why the
// latest commit failed until one succeeds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "save/StowEvent.h"
#include "save/StowFile.h"

namespace Brindlex::StowVault {

// Names a registry position for the loads whose other argument is a value.
struct FileIndex {
    explicit constexpr FileIndex(int i) : value(i) {}
    int value;
};

class Stow {
public:
    // Raised each time the default file raises its OnPulled. A subscriber that
    // throws is logged and the later subscribers still run.
    static StowEvent OnDefaultSavePulled;

    static bool Logging();
    static void SetLogging(bool on);
    static bool AutoCommit();
    static void SetAutoCommit(bool on);
    static const std::vector<std::shared_ptr<StowFile>>& StowFiles();

    static int DefaultSaveNumber();
    // Values below 1 write the error line "DefaultSaveNumber cant be lesser
    // that 1" and change nothing; a number past the registry throws
    // FileIndexOutOfRangeError.
    static void SetDefaultSaveNumber(int value);
    static StowFile& DefaultStowFile();

    static void Initialize(int defaultSaveNumber, std::vector<std::shared_ptr<StowFile>> files);
    static void RegisterStowFile(std::shared_ptr<StowFile> saveFileData);

    template <class T>
    static void Save(std::string_view key, T value, int fileIndex = -1) {
        File(fileIndex).Save(key, std::move(value));
        if (AutoCommit()) CommitMarkDirty();
    }
    template <class T>
    static T Load(std::string_view key) {
        return File(-1).Load<T>(key);
    }
    template <class T>
    static T Load(std::string_view key, FileIndex fileIndex) {
        return File(fileIndex.value).Load<T>(key);
    }
    // The default's type is the named kind, so a literal never picks another.
    template <class T>
    static T Load(std::string_view key, std::type_identity_t<T> defaultValue, int fileIndex = -1) {
        return File(fileIndex).Load<T>(key, std::move(defaultValue));
    }
    static bool KeyExists(std::string_view key, int fileIndex = -1);
    // Changes memory only; the removal reaches storage with the next commit.
    static void RemoveKey(std::string_view key, int fileIndex = -1);
    static void Pull(int fileIndex = -1);
    static void RepeatPull(StowFile::RepeatPullCallback onPulled, int fileIndex = -1);

    // The per-frame commit step; never throws.
    static void Update();

    // Internal: used by the bootstrap and tests.
    static bool Commit();  // true if every file was written
    static void CommitMarkDirty();
    static bool IsCommitPending();
    // The short reason the latest commit failed ("No space left on device"),
    // or empty when it succeeded or none was tried.
    static const std::string& LastCommitError();
    static void KeepCopyBeforeNextCommit(std::string_view suffix, int fileIndex = -1);
    // Writes a pending request now (frame 5 or later), as at shutdown.
    static void Flush();
    // Forgets every file and returns to the initial state (not the subscribers).
    static void Reset();

private:
    static StowFile& File(int fileIndex);
    static void OnDefaultSavePulledEventHandler();
};

}  // namespace Brindlex::StowVault
