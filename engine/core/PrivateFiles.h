// Files that hold a child's personal data (the store, the log) are for their owner only, whatever
// the process umask: folders made for them are 0700 and the files themselves 0600.
//
// Folders that exist already are left as they are: they may be shared (a dataFolder of /tmp).
// Errors are returned, never thrown; the caller decides whether to go on.
#pragma once

#include <filesystem>
#include <system_error>

namespace engine::files {

// Creates `folder` and its missing parents, each new one with mode 0700.
std::error_code CreatePrivateFolders(const std::filesystem::path& folder);

// Gives `file` mode 0600; creates it empty first when it is absent and `create` is set. An absent
// file without `create` is no error.
std::error_code MakePrivate(const std::filesystem::path& file, bool create = false);

}  // namespace engine::files
