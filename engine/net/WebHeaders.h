// An ordered list of HTTP headers whose names compare case-insensitively, for requests and
// responses. Set() gives "a later header replaces an earlier one of the same name": the first
// entry of that name takes the new name spelling and value in place, any further ones are dropped.
// Add() appends, for responses, where a name may legitimately repeat (Set-Cookie).
//
// A plain value: no threading of its own, nothing throws except allocation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class WebHeaders {
  public:
    struct Entry {
        std::string name;
        std::string value;
    };

    void Set(std::string_view name, std::string value);
    void Add(std::string_view name, std::string value);
    // Removes every entry of that name; returns whether there was one.
    bool Remove(std::string_view name);
    // The first entry of that name, or nullptr. Valid until the list is next changed.
    const std::string* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }

    size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    static bool SameName(std::string_view a, std::string_view b);

  private:
    std::vector<Entry> entries_;
};

}  // namespace engine
