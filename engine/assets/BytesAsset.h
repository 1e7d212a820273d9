// A file's bytes, unchanged. Decode runs on any thread and does not throw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct BytesAsset {
    static constexpr std::string_view kKindName = "BytesAsset";

    std::string address;
    std::string name;  // last address segment without extension
    std::vector<std::uint8_t> bytes;

    static BytesAsset Decode(const std::string& address, std::vector<std::uint8_t> bytes);
};

}  // namespace engine
