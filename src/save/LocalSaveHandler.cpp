/*
 * Stores a save dictionary as one file and reads it back, turning to the backup when the file
 * fails. Pull chooses the data through ReadWithFallback and leaves state that steers later
 * commits: writeRefusal_ blocks them, and moveAsideBeforeWrite_ makes the next one move the
 * existing file away first. SaveBinaryFile obeys that state, then hands the encoded bytes to
 * WriteFileAtomically. The state belongs to the handler, not to a file name.
 */
#include "save/LocalSaveHandler.h"

#include <cstdio>
#include <exception>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "save/Errors.h"
#include "save/SafeFile.h"
#include "save/nrbf/Codec.h"

namespace Brindlex::StowVault {

namespace {
constexpr std::string_view kTag = "save";

std::string BaseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

LocalSaveHandler::LocalSaveHandler(bool isSaveEditable, std::optional<std::string> fileNamePrefix)
    : isEditable_(isSaveEditable), fileNamePrefix_(fileNamePrefix.value_or("")) {}

std::string LocalSaveHandler::FilePath(const std::string& fileName) const {
    return engine::Application::persistentDataPath() + "/" + fileNamePrefix_ + fileName;
}

// Editable mode and null data return without writing and without an error, so a normal return does
// not prove that a file was stored.
void LocalSaveHandler::Commit(const SaveData& data, const std::string& fileName) {
    if (!isEditable_ && data) SaveBinaryFile(*data, fileName);
}

void LocalSaveHandler::SaveBinaryFile(const SaveDictionary& data, const std::string& fileName) {
    const std::string path = FilePath(fileName);
    if (!writeRefusal_.empty())
        throw WriteError("Stow - " + fileName + " is not written: " + writeRefusal_, writeRefusal_);
    // Encoding comes before any file is copied or moved, so data that fails to encode leaves the
    // folder as it was.
    const std::vector<std::uint8_t> bytes = nrbf::Encode(data);
    if (!keepCopySuffix_.empty() && FileExists(path)) {
        std::string copy = CopyAside(path, keepCopySuffix_);
        // Throwing here leaves keepCopySuffix_ set, so the next commit tries the copy again before
        // it replaces anything.
        if (copy.empty())
            throw WriteError("cannot keep a copy of " + path + " before writing over it",
                             "cannot keep a copy of " + fileName);
        engine::Log::Warning(kTag, "Stow - {0} held values of another kind; kept as it was in {1}",
                             fileName, BaseName(copy));
    }
    keepCopySuffix_.clear();
    bool keepBackup = true;
    if (moveAsideBeforeWrite_) {
        if (FileExists(path)) {
            std::string aside = MoveAside(path, ".unread");
            if (aside.empty()) throw WriteError("cannot move the unread " + path + " aside before writing");
            engine::Log::Error(kTag, "Stow - {0} was not read by the failed pull; moved aside as {1}", fileName,
                               BaseName(aside));
        }
        keepBackup = false;  // the backup stays the last file known good
    }
    const std::string backupProblem = WriteFileAtomically(path, bytes, keepBackup);
    if (!backupProblem.empty() && !backupProblemLogged_)
        engine::Log::Error(kTag, "Stow - {0} saved without a backup: {1}", fileName, backupProblem);
    // A lasting problem is logged once, and a write without one rearms the log: fail, fail,
    // succeed, fail logs the first and the fourth.
    backupProblemLogged_ = !backupProblem.empty();
    moveAsideBeforeWrite_ = false;
}

void LocalSaveHandler::KeepCopyBeforeNextCommit(const std::string&, std::string_view suffix) {
    if (keepCopySuffix_.empty()) keepCopySuffix_ = suffix;
}

SaveData LocalSaveHandler::LoadBinaryFile(const std::string& fileName) const {
    const std::string path = FilePath(fileName);
    if (!FileExists(path)) return nullptr;
    std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    return std::make_shared<SaveDictionary>(nrbf::Decode(bytes));
}

// Has three outcomes: a dictionary; an optional holding a null pointer, meaning nothing is stored
// yet; or nullopt, meaning something was there but could not be used. Pull reports failure for the
// last, and also whenever writeRefusal_ is set.
std::optional<SaveData> LocalSaveHandler::ReadWithFallback(const std::string& fileName) {
    const std::string path = FilePath(fileName);
    const std::string backup = fileName + ".bak";
    // Anything at the path counts: a folder there is not "no save yet".
    const bool mainExists = PathExists(path);
    if (mainExists) {
        try {
            if (!FileExists(path)) throw ReadError(path + " is not a file", "not a file");
            return LoadBinaryFile(fileName);
        } catch (const ReadError& e) {
            // This handler must stay ahead of the general one, as ReadError is itself a
            // std::exception. A file that could not be read may be intact and stays put, while one
            // that was read but not decoded is moved aside.
            writeRefusal_ = fileName + " can't be read (" + e.reason() + ")";
            engine::Log::Error(kTag,
                               "Stow - {0}; it is left as it is and nothing is written this run",
                               writeRefusal_);
            // Play on from the backup if it reads; the pull still failed.
            if (FileExists(FilePath(backup))) {
                try {
                    return LoadBinaryFile(backup);
                } catch (const std::exception&) {
                }
            }
            return std::nullopt;
        } catch (const std::exception& e) {
            std::string aside = MoveAside(path, ".corrupt");
            if (aside.empty()) {
                engine::Log::Error(kTag, "Stow - {0} is unreadable ({1}) and could not be moved aside", fileName,
                                   e.what());
                moveAsideBeforeWrite_ = true;
            } else {
                engine::Log::Error(kTag, "Stow - {0} is unreadable ({1}); moved aside as {2}", fileName, e.what(),
                                   BaseName(aside));
            }
        }
    }
    if (!FileExists(FilePath(backup))) {
        // A main file that existed but did not decode makes this a failed pull, not a first start.
        if (mainExists) return std::nullopt;
        return SaveData{};  // nothing stored yet
    }
    try {
        SaveData data = LoadBinaryFile(backup);
        engine::Log::Error(kTag, "Stow - {0} restored from {1}", fileName, backup);
        return data;
    } catch (const std::exception& e) {
        engine::Log::Error(kTag, "Stow - {0} is unreadable too ({1})", backup, e.what());
        return std::nullopt;
    }
}

void LocalSaveHandler::Pull(const std::string& fileName, PullCallback callback) {
    SaveData data;
    if (int stale = RemoveStaleTemps(FilePath(fileName)); stale > 0)
        engine::Log::Info(kTag, "Stow - removed {0} temporary files left by interrupted writes",
                          stale);
    // Each pull judges the file anew, so a refusal lasts only until the next pull.
    writeRefusal_.clear();
    if (debugTempFailToLoad_) {
        lastPullResult_ = SaveHandlerPullResult(false);
        moveAsideBeforeWrite_ = true;
    } else if (auto read = ReadWithFallback(fileName)) {
        data = std::move(*read);
        // With a refusal set the data came from the backup, so the callback gets data together
        // with a failed result.
        lastPullResult_ = SaveHandlerPullResult(writeRefusal_.empty());
    } else {
        lastPullResult_ = SaveHandlerPullResult(false);
    }
    // lastPullResult_ must be set by now, since the callback runs inside this call and may ask for
    // it.
    if (callback) callback(*this, std::move(data));
}

void LocalSaveHandler::Exists(const std::string& fileName, BoolCallback callback) {
    if (callback) callback(FileExists(FilePath(fileName)));
}

void LocalSaveHandler::Delete(const std::string& fileName, BoolCallback callback) {
    const std::string path = FilePath(fileName);
    const bool existed = FileExists(path) && std::remove(path.c_str()) == 0;
    // The backup has to go too, or the next pull would restore the deleted save from it. The
    // answer reports only on the main file.
    std::remove((path + ".bak").c_str());
    engine::Application::PersistentDataWritten();
    if (callback) callback(existed);
}

}  // namespace Brindlex::StowVault
