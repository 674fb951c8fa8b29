/*
 * Writes the text to a temporary sibling file, flushes it, then renames it over the target, so the
 * target's name points at complete content throughout. Failures before the rename remove the
 * temporary file and come back as an error built from errno.
 */
#include "platform/foundation/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace kelvra {

namespace {

Error fileError(const std::string& domain, const std::string& what, int err) {
    return Error::make(domain, err, what + ": " + std::strerror(err));
}

// Loops because write may take only part of the data: if 4 of 10 bytes go out, the next round
// offers the remaining 6. Empty input succeeds without a call.
bool writeAllBytes(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

Result<void> writeFileAtomically(const std::filesystem::path& file, std::string_view text, mode_t mode,
                                 const std::string& errorDomain) {
    std::error_code ec;
    // A bare file name has an empty parent, and the directory must have a name to be opened for
    // the flush below.
    const auto dir = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    std::filesystem::create_directories(dir, ec);
    static std::atomic<unsigned> counter{0};
    // The process id separates processes and the counter separates calls within one. Staying in
    // the target's directory keeps the rename on one file system.
    const auto tmp = dir / (file.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                            std::to_string(counter.fetch_add(1)));
    // O_EXCL: never write into a file (or a link) someone else put there.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return fileError(errorDomain, "cannot create " + tmp.string(), errno);
    // The mode given to open is narrowed by the umask; make it exactly `mode`.
    ::fchmod(fd, mode);
    if (!writeAllBytes(fd, text.data(), text.size()) || ::fsync(fd) != 0) {
        // Saved first, since close and unlink may overwrite errno.
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return fileError(errorDomain, "cannot write " + tmp.string(), err);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return fileError(errorDomain, "cannot write " + tmp.string(), err);
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return fileError(errorDomain, "cannot replace " + file.string(), err);
    }
    // The file is already replaced here, so failing to flush the directory is not reported.
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

}  // namespace kelvra
