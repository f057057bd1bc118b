/*
 * Replaces files so that an interrupted write leaves either the old or the new content at the
 * path, not a mix. The bytes go to a temporary file in the same folder, are synced, and only then
 * renamed over the target, with the old file kept as the backup just before. Writing and reading
 * report failure by throwing, while MoveAside and CopyAside return an empty name. Temporary names
 * end in the writer's process id, which RemoveStaleTemps uses to tell leftovers from files in use.
 */
#include "save/SafeFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/core/Application.h"
#include "save/Errors.h"

namespace Brindlex::StowVault {

// Called with the name of a step; returning true makes that step fail as if the system had refused
// it. While it is empty no step is disturbed.
std::function<bool(std::string_view step)> safeFileFault;

namespace {

bool Fault(std::string_view step) { return safeFileFault && safeFileFault(step); }

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
    throw WriteError(what + " " + path + " failed: " + std::strerror(err), std::strerror(err));
}

[[noreturn]] void FailRead(const std::string& what, const std::string& path, int err) {
    throw ReadError(what + " " + path + ": " + std::strerror(err), std::strerror(err));
}

std::string Base(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}

// "<path><suffix>-<UTC time>", with a counter if that name is taken.
std::string FreeName(const std::string& path, std::string_view suffix) {
    // The stamp counts whole seconds, so a second file set aside within the same second gets "-2".
    std::string base = path + std::string(suffix) + "-" + UtcStamp();
    std::string target = base;
    for (int n = 2; PathExists(target) && n < 1000; ++n) target = base + "-" + std::to_string(n);
    return target;
}

// "a.dat" gives ".", "/a.dat" gives "/" and "/x/a.dat" gives "/x".
std::string Folder(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Writes all bytes to a new file and syncs it; removes it on failure.
void WriteSynced(const std::string& path, std::span<const std::uint8_t> bytes) {
    const bool failOpen = Fault("open");
    int fd = failOpen ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("creating", path, failOpen ? ENOSPC : errno);
    std::size_t done = 0;
    const bool failHalfway = Fault("write");
    // With the fault on, 100 bytes stop at 50 and then count as a full disk, leaving a partial
    // file for the cleanup below to remove.
    const std::size_t target = failHalfway ? bytes.size() / 2 : bytes.size();
    int err = 0;
    while (done < target) {
        ssize_t n = ::write(fd, bytes.data() + done, target - done);
        if (n < 0 && errno == EINTR) continue;
        // write may take fewer bytes than asked, hence the loop; a result of 0 becomes EIO, since
        // retrying it could spin forever.
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (failHalfway) err = ENOSPC;
    // errno may be 0 when the fault hook caused this; EIO stands in, because an err of 0 would
    // pass for success.
    if (!err && (Fault("sync") || ::fsync(fd) != 0)) err = errno ? errno : EIO;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) {
        ::unlink(path.c_str());
        Fail("writing", path, err);
    }
}

// Syncing the folder makes the new name itself, not just the file's bytes, last through a power
// cut. Errors are ignored because the rename or link has already taken effect.
void SyncFolderRaw(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // some platforms cannot open folders; the rename stands
    ::fsync(fd);
    ::close(fd);
}

void SyncFolder(const std::string& folder) {
    if (Fault("sync-folder")) Fail("syncing the folder", folder, EIO);
    SyncFolderRaw(folder);
}

}  // namespace

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// lstat does not follow links, so a folder or a dangling link counts here, though FileExists
// accepts neither.
bool PathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

namespace {
// Makes "<path>.bak" the file at `path`. Throws WriteError on failure; the
// backup then holds what it held before.
void KeepBackup(const std::string& path) {
    if (Fault("backup")) Fail("keeping the backup of", path, EIO);
    const std::string backup = path + ".bak";
    const std::string backupTemp = backup + ".tmp-" + std::to_string(::getpid());
    ::unlink(backupTemp.c_str());
    // The link names the same bytes as `path` without copying them, and keeps the old ones when
    // `path` is later replaced by a rename. Where linking fails, a synced copy serves instead.
    if (::link(path.c_str(), backupTemp.c_str()) != 0) WriteSynced(backupTemp, ReadWholeFile(path));
    // Renaming over the old backup replaces it in one step, so there is no moment without one.
    if (::rename(backupTemp.c_str(), backup.c_str()) != 0) {
        int err = errno;
        ::unlink(backupTemp.c_str());
        Fail("keeping the backup of", path, err);
    }
}
}  // namespace

std::string WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                bool keepBackup) {
    const std::string folder = Folder(path);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());
    // With B stored and A as backup, writing C ends with C stored and B as backup; a failure
    // before the rename leaves B at `path`.
    WriteSynced(temp, bytes);
    std::string backupProblem;
    try {
        // The rename below is atomic on its own, so a backup that cannot be
        // kept (a folder in its place) costs a spare copy, not the progress.
        if (keepBackup && FileExists(path)) {
            try {
                KeepBackup(path);
            } catch (const WriteError& e) {
                backupProblem = e.what();
            }
        }
        if (Fault("rename")) Fail("replacing", path, EIO);
        if (::rename(temp.c_str(), path.c_str()) != 0) Fail("replacing", path, errno);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    SyncFolder(folder);
    engine::Application::PersistentDataWritten();
    return backupProblem;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) FailRead("cannot open", path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        FailRead("cannot inspect", path, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ReadError(path + " is not a regular file", "not a file");
    }
    constexpr off_t kMaxBytes = 64 << 20;  // far beyond any save; refuses to allocate for junk
    if (st.st_size > kMaxBytes) {
        ::close(fd);
        // Not a ReadError, so LocalSaveHandler treats an oversized main file like one that fails
        // to decode and moves it aside. Exactly 67108864 bytes still passes.
        throw StowError(path + " is " + std::to_string(st.st_size) + " bytes, more than a save file can be");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            FailRead("cannot read", path, err);
        }
        if (n == 0) break;  // shrank while reading
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    ::close(fd);
    return bytes;
}

std::string MoveAside(const std::string& path, std::string_view suffix) {
    const std::string target = FreeName(path, suffix);
    if (::rename(path.c_str(), target.c_str()) != 0) return {};
    SyncFolderRaw(Folder(path));
    engine::Application::PersistentDataWritten();
    return target;
}

std::string CopyAside(const std::string& path, std::string_view suffix) {
    const std::string target = FreeName(path, suffix);
    // A hard link is enough as a copy because WriteFileAtomically replaces files by rename and
    // does not write into them in place.
    if (::link(path.c_str(), target.c_str()) != 0) {
        try {
            WriteSynced(target, ReadWholeFile(path));
        } catch (const StowError&) {
            return {};
        }
    }
    SyncFolderRaw(Folder(path));
    return target;
}

int RemoveStaleTemps(const std::string& path) {
    const std::string folder = Folder(path);
    const std::string base = Base(path);
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::string_view rest;
        for (std::string_view prefix : {std::string_view(".tmp-"), std::string_view(".bak.tmp-")}) {
            if (name.size() > base.size() + prefix.size() &&
                name.compare(0, base.size(), base) == 0 &&
                name.compare(base.size(), prefix.size(), prefix) == 0)
                rest = std::string_view(name).substr(base.size() + prefix.size());
        }
        // "a.dat.tmp-12" and "a.dat.bak.tmp-12" both leave "12". At most nine digits pass, and
        // 999999999 fits a 32-bit pid, so stol cannot go out of range.
        if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos ||
            rest.size() > 9)
            continue;
        // Signal 0 only asks whether the process exists; EPERM means it does but may not be
        // signalled. A file with this process's own id counts as stale, as an earlier process may
        // have had the same number.
        const pid_t pid = static_cast<pid_t>(std::stol(std::string(rest)));
        // A temp of another running copy of the game is that copy's to finish.
        const bool alive = pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM);
        if (!alive && ::unlink((folder + "/" + name).c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace Brindlex::StowVault
