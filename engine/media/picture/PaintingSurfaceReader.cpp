/*
 * Builds a painting component from the JSON fields of a prefab. Read is the entry point, handed to
 * the instantiator under the component's type name; the small helpers above it each fetch one
 * field, fall back or insist when it is absent, and check its type. Every problem leaves through
 * Bad as an exception that names the field.
 */
#include "engine/media/picture/PaintingSurfaceReader.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

#include "engine/media/picture/PaintingSurface.h"

namespace engine::media {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kMaxSide = 8192;

// Being noreturn lets the helpers go on to use the iterator after a failed check without an else:
// control never comes back from here.
[[noreturn]] void Bad(const std::string& key, const std::string& problem) {
    throw std::invalid_argument("\"" + key + "\": " + problem);
}

int Side(const Json& fields, const std::string& key) {
    const auto it = fields.find(key);
    if (it == fields.end())
        Bad(key, "required");
    // The range is tested as long long, before narrowing to int, so a huge value cannot wrap into
    // the allowed range. A number written as 1024.0 is a float in JSON and is refused.
    if (!it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > kMaxSide)
        Bad(key, "expected an integer in 1.." + std::to_string(kMaxSide));
    return it->get<int>();
}

float Number(const Json& fields, const std::string& key, float fallback) {
    const auto it = fields.find(key);
    if (it == fields.end())
        return fallback;
    if (!it->is_number())
        Bad(key, "expected a number");
    return it->get<float>();
}

bool Flag(const Json& fields, const std::string& key, bool fallback) {
    const auto it = fields.find(key);
    if (it == fields.end())
        return fallback;
    if (!it->is_boolean())
        Bad(key, "expected true or false");
    return it->get<bool>();
}

ui::Color Colour(const Json& fields, const std::string& key, ui::Color fallback) {
    const auto it = fields.find(key);
    if (it == fields.end())
        return fallback;
    if (!it->is_array() || it->size() < 3 || it->size() > 4)
        Bad(key, "expected [r, g, b] or [r, g, b, a]");
    // Alpha starts at 1, so a three-element array such as [0.2, 0.4, 0.6] gives an opaque colour;
    // a fourth element overwrites it.
    float rgba[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < it->size(); ++i) {
        const Json& channel = (*it)[i];
        if (!channel.is_number() || channel.get<double>() < 0 || channel.get<double>() > 1)
            Bad(key, "channel " + std::to_string(i) + " is not a number in 0..1");
        rgba[i] = channel.get<float>();
    }
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

void Read(ui::Node& node, ui::Node&, const Json& fields) {
    static const char* const known[] = {"type",       "enabled",    "width",      "height",
                                        "brushWidth", "brushColor", "clearColor", "inputEnabled"};
    // Unknown names are refused before anything is read, so a misspelt optional field cannot
    // silently become its default. A field added to this reader must be added to the list too.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (std::find(std::begin(known), std::end(known), it.key()) == std::end(known))
            Bad(it.key(), "unknown field");
    }
    // All values are read and checked before AddComponent, so a bad field throws while the node is
    // still without the component.
    const int width = Side(fields, "width");
    const int height = Side(fields, "height");
    const Brush defaults;
    const float brushWidth = Number(fields, "brushWidth", defaults.width);
    if (brushWidth < 0)
        Bad("brushWidth", "must not be negative");
    const ui::Color brushColor = Colour(fields, "brushColor", defaults.color);
    const ui::Color clearColor = Colour(fields, "clearColor", PaintCanvas::kTransparent);
    const bool inputEnabled = Flag(fields, "inputEnabled", true);
    const bool enabled = Flag(fields, "enabled", true);

    auto& surface = node.AddComponent<PaintingSurface>(width, height, clearColor);
    surface.SetEnabled(enabled);
    surface.brush = {brushWidth, brushColor};
    surface.inputEnabled = inputEnabled;
}

}  // namespace

void RegisterPaintingSurfaceReader(ui::PrefabInstantiator& instantiator) {
    instantiator.RegisterComponent("PaintingSurface", Read);
}

}  // namespace engine::media
