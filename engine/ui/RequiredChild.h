// A node of a template found by path from `from`, or its component of type T. A missing node or
// component throws std::runtime_error naming `who` and the path, so a broken template fails where
// it is bound rather than at the first tap.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/ui/Node.h"

namespace engine::ui {

// The demangled name of a type, for messages.
std::string ReadableTypeName(const std::type_info& type);

template <class T = Node>
T& RequiredChild(Node& from, std::string_view path, std::string_view who) {
    Node* node = from.Find(path);
    if (!node)
        throw std::runtime_error(std::string(who) + ": no child at \"" + std::string(path) + "\"");
    if constexpr (std::is_same_v<T, Node>) {
        return *node;
    } else {
        T* component = node->GetComponent<T>();
        if (!component)
            throw std::runtime_error(std::string(who) + ": child \"" + std::string(path) +
                                     "\" has no " + ReadableTypeName(typeid(T)));
        return *component;
    }
}

}  // namespace engine::ui
