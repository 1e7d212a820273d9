/*
 * Keeps headers in one vector and finds them by linear scan, with a single name test that ignores
 * case deciding each match. Setting collapses a name to one entry, while adding appends without
 * looking, so a lookup can meet duplicates and returns the earliest. Changes keep the order of the
 * remaining entries.
 */
#include "engine/net/WebHeaders.h"

#include <algorithm>

namespace engine {

namespace {
char Lower(char c) {
    // Folds ASCII letters alone, so the result does not depend on the locale; other bytes must
    // match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool WebHeaders::SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

void WebHeaders::Set(std::string_view name, std::string value) {
    auto first = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry& e) { return SameName(e.name, name); });
    if (first == entries_.end()) {
        entries_.push_back({std::string(name), std::move(value)});
        return;
    }
    first->name.assign(name);
    first->value = std::move(value);
    // Starting one past the first match spares the entry just updated: setting "b" on [a, B, c, b]
    // leaves [a, b, c].
    auto index = first - entries_.begin();
    auto rest = std::remove_if(entries_.begin() + index + 1, entries_.end(),
                               [&](const Entry& e) { return SameName(e.name, name); });
    entries_.erase(rest, entries_.end());
}

void WebHeaders::Add(std::string_view name, std::string value) {
    entries_.push_back({std::string(name), std::move(value)});
}

bool WebHeaders::Remove(std::string_view name) {
    return std::erase_if(entries_, [&](const Entry& e) { return SameName(e.name, name); }) > 0;
}

const std::string* WebHeaders::Find(std::string_view name) const {
    for (const Entry& e : entries_) {
        if (SameName(e.name, name))
            return &e.value;
    }
    return nullptr;
}

}  // namespace engine
