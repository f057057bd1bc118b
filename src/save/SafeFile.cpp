#include "save/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/core/Application.h"
#include "save/Errors.h"

namespace Brindlex::StowVault {

std::function<bool(std::string_view step)> safeFileFault;

namespace {

bool Fault(std::string_view step) { return safeFileFault && safeFileFault(step); }

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
    throw WriteError(what + " " + path + " failed: " + std::strerror(err));
}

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
    const std::size_t target = failHalfway ? bytes.size() / 2 : bytes.size();
    int err = 0;
    while (done < target) {
        ssize_t n = ::write(fd, bytes.data() + done, target - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (failHalfway) err = ENOSPC;
    if (!err && (Fault("sync") || ::fsync(fd) != 0)) err = errno ? errno : EIO;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) {
        ::unlink(path.c_str());
        Fail("writing", path, err);
    }
}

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

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, bool keepBackup) {
    const std::string folder = Folder(path);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());
    WriteSynced(temp, bytes);
    try {
        if (keepBackup && FileExists(path)) {
            if (Fault("backup")) Fail("keeping the backup of", path, EIO);
            const std::string backup = path + ".bak";
            const std::string backupTemp = backup + ".tmp-" + std::to_string(::getpid());
            ::unlink(backupTemp.c_str());
            if (::link(path.c_str(), backupTemp.c_str()) != 0) WriteSynced(backupTemp, ReadWholeFile(path));
            if (::rename(backupTemp.c_str(), backup.c_str()) != 0) {
                int err = errno;
                ::unlink(backupTemp.c_str());
                Fail("keeping the backup of", path, err);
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
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw StowError("cannot open " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw StowError(path + " is not a regular file");
    }
    constexpr off_t kMaxBytes = 64 << 20;  // far beyond any save; refuses to allocate for junk
    if (st.st_size > kMaxBytes) {
        ::close(fd);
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
            throw StowError("cannot read " + path + ": " + std::strerror(err));
        }
        if (n == 0) break;  // shrank while reading
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    ::close(fd);
    return bytes;
}

std::string MoveAside(const std::string& path, std::string_view suffix) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string base = path + std::string(suffix) + "-" + stamp;
    std::string target = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(target, ec) && n < 1000; ++n) target = base + "-" + std::to_string(n);
    if (::rename(path.c_str(), target.c_str()) != 0) return {};
    SyncFolderRaw(Folder(path));
    engine::Application::PersistentDataWritten();
    return target;
}

}  // namespace Brindlex::StowVault
