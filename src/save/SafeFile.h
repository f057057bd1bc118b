// SafeFile: whole-file writes that survive a crash at any point, and reads
// bounded by the file's real size.
//
// WriteFileAtomically writes a temporary file in the same folder, flushes and
// syncs it, keeps the file it replaces as "<path>.bak" (a hard link, or a
// copy where links are not supported), renames the temporary over the path
// and syncs the folder. At every moment the path holds the previous or the new
// content in full, never a torn file; on any failure it throws WriteError and
// the previous file is untouched. A backup that cannot be kept does not stop
// the write: the reason is returned (empty when all went well).
//
// Reads throw ReadError when the file exists but cannot be opened or read, so
// callers can tell a file they may not touch from one that fails to decode.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Brindlex::StowVault {

std::string WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                bool keepBackup);
// Throws ReadError when the file cannot be opened or read, StowError when it
// is larger than any save file can be.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
// A regular file is at the path.
bool FileExists(const std::string& path);
// Anything is at the path (a file, a folder, a dangling link).
bool PathExists(const std::string& path);
// Renames `path` to "<path><suffix>-<UTC time>" (with a counter if taken);
// returns the new path, or an empty string if the rename failed.
std::string MoveAside(const std::string& path, std::string_view suffix);
// Keeps a copy of `path` as "<path><suffix>-<UTC time>" and leaves `path` as
// it is; returns the copy's path, or an empty string if it could not be made.
std::string CopyAside(const std::string& path, std::string_view suffix);
// Removes the temporary files "<path>.tmp-PID" and "<path>.bak.tmp-PID" left
// by writes that a crash or a kill cut short (not those of a running
// process); returns how many were removed.
int RemoveStaleTemps(const std::string& path);

// Test seam: called with each step of a write ("open", "write", "sync",
// "backup", "rename", "sync-folder"); returning true makes that step fail as a
// full disk or a crash would ("write" then stops halfway through the bytes).
extern std::function<bool(std::string_view step)> safeFileFault;

}  // namespace Brindlex::StowVault
