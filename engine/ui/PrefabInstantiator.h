// Builds Node subtrees from prefab templates (JSON, nlohmann::ordered_json; the format is in
// docs/prefab-format.md): names, active flags, rect transforms, components with their fields,
// children. Sprites are kept as addresses on the Image (Image::SpriteAddress) for a SpriteSource
// to resolve; the instantiator itself does no I/O.
//
// Strict: an unknown field, a value of the wrong type, a number out of its field's range (int,
// float) or a reference to a missing node throws PrefabError naming the template and the JSON
// pointer of the fault. On any error nothing is added under the parent. Component types beyond
// the built-in ones are added with RegisterComponent (a reader that throws std::exception on bad
// fields; its message is wrapped into a PrefabError at the component's place).
//
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/ui/Node.h"

namespace engine::ui {

class PrefabInstantiator {
  public:
    // Adds the component described by `fields` (the component object, "type" included) to
    // `node`. `root` is the prefab's root node, for references by path.
    using ComponentReader =
        std::function<void(Node& node, Node& root, const nlohmann::ordered_json& fields)>;

    PrefabInstantiator();

    // Builds the subtree and adds it as the last child of `parent`; returns its root.
    Node& Instantiate(const nlohmann::ordered_json& prefab, Node& parent,
                      std::string_view templateName) const;
    // Builds the subtree on its own.
    std::unique_ptr<Node> Build(const nlohmann::ordered_json& prefab,
                                std::string_view templateName) const;

    void RegisterComponent(std::string type, ComponentReader reader);

  private:
    std::map<std::string, ComponentReader, std::less<>> readers_;
};

}  // namespace engine::ui
