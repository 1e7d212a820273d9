// What makes a type an asset kind, and its type-erased descriptor for the cache.
//
// A kind T has a name (`T::kKindName`, for logs and OperationInfo) and a decoder
// `static T Decode(const std::string& address, std::vector<std::uint8_t> bytes)` that runs on a
// worker thread, touches nothing but its arguments, and throws AssetError naming the address
// when the bytes are not a T.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

template <class T>
concept AssetKind = requires(const std::string& address, std::vector<std::uint8_t> bytes) {
    { T::kKindName } -> std::convertible_to<std::string_view>;
    { T::Decode(address, std::move(bytes)) } -> std::same_as<T>;
};

// A decoded asset of some kind; the cache keeps it alongside the kind it was decoded as.
using ErasedAsset = std::shared_ptr<const void>;

struct AssetType {
    using Decoder = ErasedAsset (*)(const std::string& address, std::vector<std::uint8_t> bytes);

    std::type_index id;
    std::string_view name;
    Decoder decode;

    template <AssetKind T>
    static AssetType Of() {
        return AssetType{std::type_index(typeid(T)), T::kKindName, &DecodeAs<T>};
    }

  private:
    template <AssetKind T>
    static ErasedAsset DecodeAs(const std::string& address, std::vector<std::uint8_t> bytes) {
        return std::make_shared<const T>(T::Decode(address, std::move(bytes)));
    }
};

}  // namespace engine
