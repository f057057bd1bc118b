// SafeFile: whole-file writes that survive a crash at any point, and reads
// bounded by the file's real size.
//
// WriteFileAtomically writes a temporary file in the same folder, flushes and
// syncs it, keeps the file it replaces as "<path>.bak" (a hard link, or a
// copy where links are not supported), renames the temporary over the path
// and syncs the folder. At every moment the path holds the previous or the new
// content in full, never a torn file; on any failure it throws WriteError and
// the previous file is untouched.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Brindlex::StowVault {

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, bool keepBackup);
// Throws StowError with the reason when the file cannot be read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);
// Renames `path` to "<path><suffix>-<UTC time>" (with a counter if taken);
// returns the new path, or an empty string if the rename failed.
std::string MoveAside(const std::string& path, std::string_view suffix);

// Test seam: called with each step of a write ("open", "write", "sync",
// "backup", "rename", "sync-folder"); returning true makes that step fail as a
// full disk or a crash would ("write" then stops halfway through the bytes).
extern std::function<bool(std::string_view step)> safeFileFault;

}  // namespace Brindlex::StowVault
