// LocalSaveHandler: the game's save handler. Each save file is one file in
// the persistent data folder (persistent data path + "/" + prefix + name)
// holding the save dictionary in the serializer's format.
//
// Writes are crash-safe (see SafeFile.h) and keep the previous good file as
// "<name>.bak". A file that fails to decode is never deleted: a pull moves it
// aside as "<name>.corrupt-<UTC time>", logs why at error level and falls
// back to the backup; with no readable backup the pull fails and the game
// starts from its defaults. After a failed pull, the next write first moves
// an existing file aside, so defaults never overwrite a save unread.
//
// A file that exists but cannot be opened or read (no permission, an I/O
// error, a folder in its place) is left exactly as it is: the pull fails
// (the backup's data, if it reads, is still delivered to play on) and every
// commit of the run throws WriteError saying why, so the game plays on
// without writing over a save it never saw.
//
// Each pull first removes temporary files that killed writes left behind.
//
// The editable mode pulls like the normal one and only skips writing.
#pragma once

#include <optional>
#include <string>

#include "save/IStowFileSaveHandler.h"

namespace Brindlex::StowVault {

class LocalSaveHandler : public IStowFileSaveHandler {
public:
    explicit LocalSaveHandler(bool isSaveEditable, std::optional<std::string> fileNamePrefix = std::nullopt);

    // When true, every pull fails without reading the file.
    bool DebugTempFailToLoad() const { return debugTempFailToLoad_; }
    void SetDebugTempFailToLoad(bool on) { debugTempFailToLoad_ = on; }

    SaveHandlerPullResult LastPullResult() const override { return lastPullResult_; }
    void Commit(const SaveData& data, const std::string& fileName) override;
    void Pull(const std::string& fileName, PullCallback callback) override;
    // Without a callback there is no one to answer: nothing happens.
    void Exists(const std::string& fileName, BoolCallback callback) override;
    // Deletes the file and its backup; the result says whether the file existed.
    void Delete(const std::string& fileName, BoolCallback callback) override;
    void KeepCopyBeforeNextCommit(const std::string& fileName, std::string_view suffix) override;

    std::string FilePath(const std::string& fileName) const;
    void SaveBinaryFile(const SaveDictionary& data, const std::string& fileName);
    // None if there is no file; throws with the reason if it cannot be read or
    // does not hold a save dictionary.
    SaveData LoadBinaryFile(const std::string& fileName) const;

private:
    // The pull's data from the file or its backup; nullopt when neither reads.
    std::optional<SaveData> ReadWithFallback(const std::string& fileName);

    bool isEditable_;
    std::string fileNamePrefix_;
    SaveHandlerPullResult lastPullResult_;
    bool debugTempFailToLoad_ = false;
    bool moveAsideBeforeWrite_ = false;
    std::string keepCopySuffix_;  // a copy to keep before the next write
    std::string writeRefusal_;    // why this run must not write, if it must not
    bool backupProblemLogged_ = false;
};

}  // namespace Brindlex::StowVault
