/*
 * Decides which addresses are acceptable, turns them into paths under the root and reads whole
 * files into memory. Both resolvers call CheckAddress before building a path, so a caller gets
 * none for a refused address. No state is kept between calls, which lets ReadAssetBytes run on a
 * worker while the main thread resolves other addresses.
 */
#include "engine/assets/AssetFiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/assets/AssetError.h"

namespace engine {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool HasParentSegment(std::string_view address) {
    size_t start = 0;
    // `<=` lets the empty segment after a trailing separator be looked at too; substr accepts a
    // start equal to the size. Comparing whole segments refuses "a/../b" but accepts "a..b".
    while (start <= address.size()) {
        size_t end = start;
        while (end < address.size() && !IsSeparator(address[end]))
            ++end;
        if (address.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

bool LooksAbsolute(std::string_view address) {
    if (IsSeparator(address.front()))
        return true;
    // A drive prefix means nothing on POSIX, but an address that carries one was never relative.
    return address.size() >= 2 && address[1] == ':';
}

}  // namespace

void CheckAddress(std::string_view address) {
    std::string name(address);
    // Must come before LooksAbsolute, which reads front(), and an empty view has none.
    if (address.empty())
        throw AssetError(name, "empty address");
    if (address.find('\0') != std::string_view::npos)
        throw AssetError(name, "address contains a NUL character");
    if (LooksAbsolute(address))
        throw AssetError(name, "absolute addresses are refused; use a path under the assets root");
    if (HasParentSegment(address))
        throw AssetError(name, "'..' segments are refused; use a path under the assets root");
}

std::filesystem::path ResolveAddress(const std::filesystem::path& root, std::string_view address) {
    CheckAddress(address);
    return root / std::filesystem::path(address);
}

std::filesystem::path ResolveResource(const std::filesystem::path& root, std::string_view name) {
    CheckAddress(name);
    std::filesystem::path base = root / "Resources";
    for (const char* extension : {".json", ".txt"}) {
        // The extension is appended, not replaced, so a name such as "v1.2" is looked up as
        // "v1.2.json" and then "v1.2.txt".
        std::filesystem::path candidate =
            base / std::filesystem::path(std::string(name) + extension);
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
    }
    throw AssetError(std::string(name), "no resource " + (base / name).string() + ".json or .txt");
}

std::vector<std::uint8_t> ReadAssetBytes(const std::string& address,
                                         const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw AssetError(address, "no such file " + path.string());
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw AssetError(address, "cannot open " + path.string() + ": " + std::strerror(errno));
    in.seekg(0, std::ios::end);
    // tellg gives -1 when the stream has failed, which must be caught before the size is cast to
    // an unsigned type.
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0)
        throw AssetError(address, "cannot read " + path.string());
    std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw AssetError(address, "cannot read " + path.string());
    return bytes;
}

std::string AssetName(std::string_view address) {
    size_t slash = address.find_last_of("/\\");
    std::string_view last = slash == std::string_view::npos ? address : address.substr(slash + 1);
    // Only the last extension is cut, and a dot in first place is kept: "a/bg.v2.png" gives
    // "bg.v2", while ".png" stays ".png".
    size_t dot = last.rfind('.');
    if (dot != std::string_view::npos && dot > 0)
        last = last.substr(0, dot);
    return std::string(last);
}

}  // namespace engine
