/*
 * Makes folders from the topmost missing one down and sets modes in a second call after creation,
 * because the umask can strip bits from the first, and reports errno as an error code that is
 * empty on success.
 */
#include "engine/core/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace engine::files {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

std::error_code LastError() {
    return {errno, std::generic_category()};
}

}  // namespace

std::error_code CreatePrivateFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code ec;
    // Collected deepest first, hence the reverse walk below: for /a/b/c with only /a present, /a/b
    // is made before /a/b/c.
    for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path())
            break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), kFolderMode) != 0) {
            if (errno == EEXIST)
                continue;  // made meanwhile by someone else: theirs to set
            return LastError();
        }
        // mkdir's mode passes through the umask; this one must not.
        if (::chmod(it->c_str(), kFolderMode) != 0)
            return LastError();
    }
    return {};
}

std::error_code MakePrivate(const fs::path& file, bool create) {
    const int flags = O_RDONLY | O_CLOEXEC | (create ? O_CREAT : 0);
    const int fd = ::open(file.c_str(), flags, kFileMode);
    if (fd < 0)
        return errno == ENOENT && !create ? std::error_code() : LastError();
    std::error_code result;
    // open applies its mode only to a file it creates, and through the umask; fchmod sets it
    // exactly, on the very file that was opened.
    if (::fchmod(fd, kFileMode) != 0)
        result = LastError();
    ::close(fd);
    return result;
}

}  // namespace engine::files
