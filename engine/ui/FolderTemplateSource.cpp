/*
 * Loads JSON templates through a cache, with LoadTemplate a task wrapper around the synchronous
 * Read. A failed read or parse throws before anything is cached, so the next call tries the file
 * again.
 */
#include "engine/ui/FolderTemplateSource.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace engine::ui {

std::shared_ptr<const nlohmann::ordered_json> FolderTemplateSource::Read(
    const std::string& address) {
    // The key is the address as given: "a.json" and "./a.json" are parsed and kept separately.
    if (auto it = cache_.find(address); it != cache_.end())
        return it->second;
    std::filesystem::path file = root_ / address;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("template \"" + address + "\" not found (" + file.string() + ")");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // With exceptions off, bad JSON gives a discarded value, so the error can name the file.
    nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        throw std::runtime_error("template \"" + address + "\" is not valid JSON (" +
                                 file.string() + ")");
    auto shared = std::make_shared<const nlohmann::ordered_json>(std::move(parsed));
    cache_.emplace(address, shared);
    return shared;
}

Task<std::shared_ptr<const nlohmann::ordered_json>> FolderTemplateSource::LoadTemplate(
    std::string address) {
    co_return Read(address);
}

}  // namespace engine::ui
