// How addresses map to files, and reading them. Free functions: no state, any thread.
//
// An address is a relative project path with extension, '/'-separated
// ("Assets/ProjectAssets/TexturesAb/DialogueBg/bg01.png"); its file is root / address. A resource
// name ("Serialization/DialogueConfig") has no extension; its file is
// root / "Resources" / (name + ".json"), or, when that does not exist, name + ".txt".
// Empty, absolute ("/x", "\x", "C:x") and escaping (any ".." segment, '/' or '\' separated)
// addresses are refused, so no address reaches a file outside the root through its spelling.
// Symbolic links inside the root are followed as the file system says.
//
// Errors: AssetError naming the address (or resource name).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Throws AssetError when the address is refused.
void CheckAddress(std::string_view address);

// root / address, after CheckAddress. Does not look at the file system.
std::filesystem::path ResolveAddress(const std::filesystem::path& root, std::string_view address);

// The resource file for `name` (see above); AssetError when refused or when neither file exists.
std::filesystem::path ResolveResource(const std::filesystem::path& root, std::string_view name);

// The whole file; AssetError naming `address` when it is missing, not a file or unreadable.
std::vector<std::uint8_t> ReadAssetBytes(const std::string& address,
                                         const std::filesystem::path& path);

// The last segment of an address without its extension ("bg01"): an asset's name.
std::string AssetName(std::string_view address);

}  // namespace engine
