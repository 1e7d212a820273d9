/*
 * Builds a tree of nodes with their components from a JSON template, checking every value as it is
 * read. Build creates the root, then ReadNode walks the template depth first, handing each
 * component entry to ReadComponent before it descends into the children. Links between nodes are
 * paths that may point at nodes not built yet, so they are queued as closures in the shared
 * BuildContext and run only after the walk. A bad value throws a Fault from wherever it is found,
 * and Build turns it into a PrefabError carrying the template's name.
 */
#include "engine/ui/PrefabInstantiator.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ParticleEmitter.h"
#include "engine/ui/PrefabError.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RecyclingGrid.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace engine::ui {

namespace {

using Json = nlohmann::ordered_json;

// A fault at `where` (a JSON pointer below the object being read).
struct Fault {
    // Empty for the template's outermost object, which PrefabError shows as "/".
    std::string where;
    std::string problem;
};

// A JSON number as a float; one beyond float's range is refused rather than cast (undefined).
float ToFloat(const Json& number, const std::string& where) {
    // Read as a double first so that the range can be tested before narrowing: 1e39 is a valid
    // double but lies beyond float's limit of about 3.4e38, so it is refused.
    const double value = number.get<double>();
    if (std::fabs(value) > std::numeric_limits<float>::max())
        throw Fault{where, "out of range"};
    return static_cast<float>(value);
}

// Reads the fields of one JSON object; every field read is marked, so Finish() can reject the
// ones nobody asked for (typos such as "colour" fail loudly instead of being ignored).
class Fields {
  public:
    // Keeps a reference to the object, so the JSON must outlive this reader. The check throws with
    // where_ because the parameter has already been moved from.
    Fields(const Json& object, std::string where) : object_(object), where_(std::move(where)) {
        if (!object.is_object())
            throw Fault{where_, "expected an object"};
    }

    const std::string& Where() const { return where_; }
    // Extends the pointer by one step: "rect" under "/children/2" gives "/children/2/rect", and
    // under the outermost object, whose pointer is empty, "/rect".
    std::string At(std::string_view key) const { return where_ + "/" + std::string(key); }

    // Returns a pointer into the JSON, or nullptr when the key is absent. A key that is present
    // with the value null is still found, so the typed readers below reject it instead of using
    // their fallback.
    const Json* Find(std::string_view key) {
        auto it = object_.find(key);
        if (it == object_.end())
            return nullptr;
        used_.insert(std::string(key));
        return &*it;
    }
    bool Bool(std::string_view key, bool fallback) {
        const Json* v = Find(key);
        if (!v)
            return fallback;
        if (!v->is_boolean())
            throw Fault{At(key), "expected true or false"};
        return v->get<bool>();
    }
    float Float(std::string_view key, float fallback) {
        const Json* v = Find(key);
        if (!v)
            return fallback;
        if (!v->is_number())
            throw Fault{At(key), "expected a number"};
        return ToFloat(*v, At(key));
    }
    int Int(std::string_view key, int fallback) {
        const Json* v = Find(key);
        if (!v)
            return fallback;
        // A number written as 2.0 is held as floating point and refused, although its value is
        // whole. The library holds parsed non-negative integers as unsigned, hence the two
        // branches below: each compares in the stored type, so a huge unsigned value cannot turn
        // negative before it is tested.
        if (!v->is_number_integer())
            throw Fault{At(key), "expected a whole number"};
        // Checked before narrowing: a cast would wrap 4294967297 round to 1.
        const bool fits = v->is_number_unsigned()
                              ? v->get<std::uint64_t>() <=
                                    static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                              : v->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                    v->get<std::int64_t>() <= std::numeric_limits<int>::max();
        if (!fits)
            throw Fault{At(key), "out of range"};
        // Anything that reaches this line fits an int, so going through int64 loses nothing for
        // unsigned values either.
        return static_cast<int>(v->get<std::int64_t>());
    }
    std::string String(std::string_view key, std::string fallback) {
        const Json* v = Find(key);
        if (!v)
            return fallback;
        if (!v->is_string())
            throw Fault{At(key), "expected a string"};
        return v->get<std::string>();
    }
    // Presence is tested separately because String would quietly return its fallback for a missing
    // key. An empty string that is present is accepted.
    std::string RequiredString(std::string_view key) {
        if (!object_.contains(key))
            throw Fault{At(key), "missing (required)"};
        return String(key, {});
    }
    // An array of `min`..`max` numbers; fewer than max leave the rest of `out` as they are.
    void Numbers(std::string_view key, float* out, size_t min, size_t max) {
        const Json* v = Find(key);
        if (!v)
            return;
        // Gives "2" or "3 or 4", which describes the accepted sizes only while max equals min or
        // min + 1, as it does for the callers here.
        std::string want =
            min == max ? std::to_string(min) : std::to_string(min) + " or " + std::to_string(max);
        if (!v->is_array() || v->size() < min || v->size() > max)
            throw Fault{At(key), "expected an array of " + want + " numbers"};
        for (size_t i = 0; i < v->size(); ++i) {
            if (!(*v)[i].is_number())
                throw Fault{At(key) + "/" + std::to_string(i), "expected a number"};
            out[i] = ToFloat((*v)[i], At(key) + "/" + std::to_string(i));
        }
    }
    Vec2 ReadVec2(std::string_view key, Vec2 fallback) {
        float xy[2] = {fallback.x, fallback.y};
        Numbers(key, xy, 2, 2);
        return {xy[0], xy[1]};
    }
    // With two numbers the fallback's z stays: a localScale of [2, 2] changes x and y only.
    Vec3 ReadVec3(std::string_view key, Vec3 fallback) {
        float xyz[3] = {fallback.x, fallback.y, fallback.z};
        Numbers(key, xyz, 2, 3);
        return {xyz[0], xyz[1], xyz[2]};
    }
    // With three numbers the fallback's alpha stays. Components are not limited to 0..1 here.
    Color ReadColor(std::string_view key, Color fallback) {
        float rgba[4] = {fallback.r, fallback.g, fallback.b, fallback.a};
        Numbers(key, rgba, 3, 4);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
    // Call this after the last read. A key counts as known only if some read asked for it, so a
    // read skipped on one path makes that field an error there.
    void Finish() const {
        for (auto it = object_.begin(); it != object_.end(); ++it) {
            if (!used_.count(it.key()))
                throw Fault{At(it.key()), "unknown field"};
        }
    }

  private:
    const Json& object_;
    std::string where_;
    std::set<std::string, std::less<>> used_;
};

// A reference by path, resolved once the whole tree exists.
// Throws a Fault when the target is missing.
using Reference = std::function<void()>;

// State of a single Build call. The readers are referenced, not copied, so the instantiator's map
// must stay alive throughout.
struct BuildContext {
    std::string_view templateName;
    const std::map<std::string, PrefabInstantiator::ComponentReader, std::less<>>& readers;
    std::vector<Reference> references;
    // Set before the first node is read, since registered readers receive it and toggle group
    // lookups start from it.
    Node* root = nullptr;
};

// Looks the path up starting at `from`, so the same path can name different nodes for different
// callers. `where` is the place of the reference in the template, not of its target.
Node& Resolve(Node& from, const std::string& path, const std::string& where) {
    Node* found = from.Find(path);
    if (!found)
        throw Fault{where, "no node at path \"" + path + "\" (from \"" + from.Name() + "\")"};
    return *found;
}

FillMethod ReadFillMethod(Fields& f) {
    const std::string method = f.String("fillMethod", "horizontal");
    if (method == "horizontal")
        return FillMethod::Horizontal;
    if (method == "vertical")
        return FillMethod::Vertical;
    if (method == "radial360")
        return FillMethod::Radial360;
    throw Fault{f.At("fillMethod"), "expected \"horizontal\", \"vertical\" or \"radial360\""};
}

// Matches the name against each row and column pair, case-sensitively. The name puts the vertical
// part first, while the result takes the horizontal part first.
TextAlignment ReadAlignment(Fields& f) {
    const std::string name = f.String("alignment", "upperLeft");
    constexpr std::pair<std::string_view, VerticalAlignment> kRows[] = {
        {"upper", VerticalAlignment::Top},
        {"middle", VerticalAlignment::Middle},
        {"lower", VerticalAlignment::Bottom}};
    constexpr std::pair<std::string_view, HorizontalAlignment> kColumns[] = {
        {"Left", HorizontalAlignment::Left},
        {"Center", HorizontalAlignment::Center},
        {"Right", HorizontalAlignment::Right}};
    for (const auto& [row, vertical] : kRows) {
        for (const auto& [column, horizontal] : kColumns) {
            // The length test makes the two parts meet exactly: "middleCenter" is 6 + 6 = 12
            // characters. Without it, "upperXLeft" would pass, as it starts and ends correctly.
            if (name.size() == row.size() + column.size() && name.starts_with(row) &&
                name.ends_with(column))
                return {horizontal, vertical};
        }
    }
    throw Fault{f.At("alignment"),
                "expected upper, middle or lower followed by Left, Center or Right "
                "(\"middleCenter\")"};
}

// The type picks the branch, which attaches the component and then fills it in, often using the
// component's own initial value as the fallback. The component is therefore already on the node
// when a later field turns out to be bad; that does no lasting harm because Build discards the
// entire tree on a fault.
void ReadComponent(Node& node, const Json& json, const std::string& where, BuildContext& ctx) {
    Fields f(json, where);
    std::string type = f.RequiredString("type");
    // Shared by the built-in types. A registered type does not pass through here, so its reader
    // has to deal with "enabled" itself.
    auto base = [&](Component& c) { c.SetEnabled(f.Bool("enabled", true)); };
    if (type == "Image") {
        auto& image = node.AddComponent<Image>();
        base(image);
        std::string address = f.String("sprite", "");
        // Without an explicit name the file name minus its extension is used: "icons/coin.png"
        // gives "coin", and an empty address gives an empty name.
        std::string name = f.String("spriteName", std::filesystem::path(address).stem().string());
        image.SetSprite(nullptr, name);
        image.SetSpriteAddress(address);
        image.color = f.ReadColor("color", image.color);
        image.SetFillAmount(f.Float("fillAmount", 1));
        image.fillMethod = ReadFillMethod(f);
        image.fillOrigin = f.Int("fillOrigin", 0);
        // The permitted origins depend on the method, so fillMethod has to be read first. An
        // origin of 3 is accepted for radial360 but refused for horizontal, where the range is 0
        // to 1.
        const int origins = image.fillMethod == FillMethod::Radial360 ? 4 : 2;
        if (image.fillOrigin < 0 || image.fillOrigin >= origins)
            throw Fault{f.At("fillOrigin"), "expected 0 to " + std::to_string(origins - 1)};
        image.fillClockwise = f.Bool("fillClockwise", true);
        image.preserveAspect = f.Bool("preserveAspect", false);
        // Collected in a local array so that a negative entry can be reported by its index, such
        // as .../border/2. Either all four numbers are given or the field is left out, which means
        // zero borders.
        float border[4] = {0, 0, 0, 0};
        f.Numbers("border", border, 4, 4);
        for (int i = 0; i < 4; ++i) {
            if (border[i] < 0)
                throw Fault{f.At("border") + "/" + std::to_string(i), "must not be negative"};
        }
        image.border = {border[0], border[1], border[2], border[3]};
        image.raycastTarget = f.Bool("raycastTarget", true);
    } else if (type == "RawImage") {
        auto& raw = node.AddComponent<RawImage>();
        base(raw);
        raw.color = f.ReadColor("color", raw.color);
        raw.raycastTarget = f.Bool("raycastTarget", true);
    } else if (type == "Text") {
        auto& text = node.AddComponent<Text>();
        base(text);
        text.SetValue(f.String("text", ""));
        text.SetVisibleCharacters(f.Int("visibleCharacters", -1));
        text.color = f.ReadColor("color", text.color);
        text.fontSize = f.Float("fontSize", text.fontSize);
        text.alignment = ReadAlignment(f);
        text.raycastTarget = f.Bool("raycastTarget", true);
    } else if (type == "Button") {
        auto& button = node.AddComponent<Button>();
        base(button);
        button.SetInteractable(f.Bool("interactable", true));
    } else if (type == "Toggle") {
        auto& toggle = node.AddComponent<Toggle>();
        base(toggle);
        toggle.SetInteractable(f.Bool("interactable", true));
        // Set while the toggle has no group yet; the group is attached later, when the queued
        // references run.
        toggle.SetIsOnWithoutNotify(f.Bool("isOn", false));
        std::string graphic = f.String("graphic", "");
        if (!graphic.empty()) {
            std::string at = f.At("graphic");
            // Runs after `f` and these locals are gone, so the strings are captured by copy. The
            // toggle and node are captured by reference, which relies on both keeping their
            // addresses while the rest of the tree is built.
            ctx.references.push_back(
                [&toggle, &node, graphic, at] { toggle.SetGraphic(&Resolve(node, graphic, at)); });
        }
        std::string group = f.String("group", "");
        if (!group.empty()) {
            std::string at = f.At("group");
            // Group paths start at the template's root, unlike the graphic's, which starts at the
            // toggle's own node. Toggles in different branches can thus name their common group by
            // the same path.
            Node* root = ctx.root;
            ctx.references.push_back([&toggle, root, group, at] {
                Node& target = Resolve(*root, group, at);
                // Looked up only now because the ToggleGroup may come later in the template than
                // the toggle that names it.
                auto* g = target.GetComponent<ToggleGroup>();
                if (!g)
                    throw Fault{at, "node \"" + group + "\" has no ToggleGroup"};
                toggle.SetGroup(g);
            });
        }
    } else if (type == "ToggleGroup") {
        auto& group = node.AddComponent<ToggleGroup>();
        base(group);
        group.allowSwitchOff = f.Bool("allowSwitchOff", false);
    } else if (type == "Slider") {
        auto& slider = node.AddComponent<Slider>();
        base(slider);
        slider.SetInteractable(f.Bool("interactable", true));
        float min = f.Float("min", 0);
        float max = f.Float("max", 1);
        slider.SetRange(min, max);
        // The range is set before the value, and a missing value means the minimum: with min 5 and
        // max 10 the slider starts at 5.
        slider.SetValueWithoutNotify(f.Float("value", min));
        std::string fill = f.String("fillRect", "");
        std::string handle = f.String("handleRect", "");
        std::string at = f.At("fillRect");
        ctx.references.push_back([&slider, &node, fill, handle, at] {
            if (!fill.empty())
                slider.SetFillRect(&Resolve(node, fill, at));
            if (!handle.empty())
                slider.SetHandleRect(&Resolve(node, handle, at));
        });
    } else if (type == "InputField") {
        auto& input = node.AddComponent<InputField>();
        base(input);
        input.SetInteractable(f.Bool("interactable", true));
        input.characterLimit = f.Int("characterLimit", 0);
        input.placeholder = f.String("placeholder", "");
        input.SetTextWithoutNotify(f.String("text", ""));
    } else if (type == "ScrollRect") {
        auto& scroll = node.AddComponent<ScrollRect>();
        base(scroll);
        scroll.horizontal = f.Bool("horizontal", false);
        scroll.vertical = f.Bool("vertical", true);
        // Read now, while `f` exists, but applied in the closure below after the content is set.
        // It is applied even when no content is named.
        Vec2 position = f.ReadVec2("position", scroll.NormalizedPosition());
        std::string content = f.String("content", "");
        std::string at = f.At("content");
        ctx.references.push_back([&scroll, &node, content, at, position] {
            if (!content.empty())
                scroll.SetContent(&Resolve(node, content, at));
            scroll.SetNormalizedPositionWithoutNotify(position);
        });
    } else if (type == "RecyclingGrid") {
        auto& grid = node.AddComponent<RecyclingGrid>();
        base(grid);
        grid.cellSize = f.ReadVec2("cellSize", grid.cellSize);
        grid.spacing = f.ReadVec2("spacing", grid.spacing);
        grid.constraintCount = f.Int("constraintCount", 1);
        if (grid.constraintCount < 1)
            throw Fault{f.At("constraintCount"), "must be at least 1"};
        std::string axis = f.String("axis", "vertical");
        if (axis != "vertical" && axis != "horizontal")
            throw Fault{f.At("axis"), "expected \"vertical\" or \"horizontal\""};
        grid.axis =
            axis == "vertical" ? RecyclingGrid::Axis::Vertical : RecyclingGrid::Axis::Horizontal;
        // Only stored. Unlike the node paths, it is not looked up during the build, so a misspelt
        // name raises no fault here.
        grid.templateName = f.String("template", "");
    } else if (type == "ParticleEmitter") {
        // Read and checked before the component is added, because the constructor takes the
        // capacity.
        const int capacity = f.Int("capacity", 64);
        if (capacity < 0 || capacity > 4096)
            throw Fault{f.At("capacity"), "expected 0 to 4096"};
        auto& emitter = node.AddComponent<ParticleEmitter>(capacity);
        base(emitter);
        emitter.color = f.ReadColor("color", emitter.color);
        emitter.lifetime = f.Float("lifetime", emitter.lifetime);
        emitter.speed = f.Float("speed", emitter.speed);
        emitter.angle = f.Float("angle", emitter.angle);
        emitter.spread = f.Float("spread", emitter.spread);
        emitter.rate = f.Float("rate", emitter.rate);
        emitter.startSize = f.Float("startSize", emitter.startSize);
        emitter.endSize = f.Float("endSize", emitter.endSize);
        emitter.gravity = f.Float("gravity", emitter.gravity);
        emitter.spinRange = f.Float("spinRange", emitter.spinRange);
        emitter.fade = f.Bool("fade", emitter.fade);
        emitter.playing = f.Bool("playing", emitter.playing);
    } else if (auto it = ctx.readers.find(type); it != ctx.readers.end()) {
        // Wraps a reader's exception so that the error carries the component's place in the
        // template and its type, not just the reader's own message.
        try {
            // The reader gets the tree as built so far. This node's children and anything later in
            // the template do not exist yet, so it must not expect to find them.
            it->second(node, *ctx.root, json);
        } catch (const std::exception& e) {
            throw Fault{where, type + ": " + e.what()};
        }
        return;  // the reader owns the field checks of its type
    } else {
        throw Fault{f.At("type"), "unknown component type \"" + type + "\""};
    }
    f.Finish();
}

// Takes an already opened reader because the caller needs the name from it to create the node.
// Using that same reader also means Finish knows that "name" was read.
void ReadNode(Node& node, Fields& f, BuildContext& ctx) {
    node.SetActive(f.Bool("active", true));
    // Fields left out of "rect" keep the values of the node's new transform. The nested reader has
    // its own Finish, since the outer one checks only that "rect" itself is known.
    if (const Json* rect = f.Find("rect")) {
        Fields r(*rect, f.At("rect"));
        RectTransform& t = node.Transform();
        t.anchorMin = r.ReadVec2("anchorMin", t.anchorMin);
        t.anchorMax = r.ReadVec2("anchorMax", t.anchorMax);
        t.pivot = r.ReadVec2("pivot", t.pivot);
        t.anchoredPosition = r.ReadVec2("anchoredPosition", t.anchoredPosition);
        t.sizeDelta = r.ReadVec2("sizeDelta", t.sizeDelta);
        t.localScale = r.ReadVec3("localScale", t.localScale);
        r.Finish();
    }
    if (const Json* components = f.Find("components")) {
        if (!components->is_array())
            throw Fault{f.At("components"), "expected an array"};
        // Components are added in array order, and all of them before any child is created.
        for (size_t i = 0; i < components->size(); ++i)
            ReadComponent(node, (*components)[i], f.At("components") + "/" + std::to_string(i),
                          ctx);
    }
    if (const Json* children = f.Find("children")) {
        if (!children->is_array())
            throw Fault{f.At("children"), "expected an array"};
        for (size_t i = 0; i < children->size(); ++i) {
            Fields c((*children)[i], f.At("children") + "/" + std::to_string(i));
            Node& child = node.AddChild(c.RequiredString("name"));
            ReadNode(child, c, ctx);
        }
    }
    f.Finish();
}

}  // namespace

PrefabInstantiator::PrefabInstantiator() = default;

// Registering a type again replaces its earlier reader. Built-in names are matched first in
// ReadComponent, so a reader registered as "Image" would not be called.
void PrefabInstantiator::RegisterComponent(std::string type, ComponentReader reader) {
    readers_[std::move(type)] = std::move(reader);
}

// The caller owns the returned tree. If a fault occurs, the partly built root is destroyed during
// unwinding and no queued reference runs afterwards. Exceptions other than Fault pass through
// unchanged.
std::unique_ptr<Node> PrefabInstantiator::Build(const nlohmann::ordered_json& prefab,
                                                std::string_view templateName) const {
    BuildContext ctx{templateName, readers_, {}, nullptr};
    try {
        Fields f(prefab, "");
        auto root = std::make_unique<Node>(f.RequiredString("name"));
        ctx.root = root.get();
        ReadNode(*root, f, ctx);
        // Runs in the order queued, with every node and component in place, and stops at the first
        // path that cannot be resolved.
        for (auto& reference : ctx.references)
            reference();
        return root;
    } catch (const Fault& fault) {
        throw PrefabError(std::string(templateName), fault.where, fault.problem);
    }
}

// The tree is completed before it is attached, so a faulty template leaves the parent untouched.
// It also means that the template's paths are resolved while the new root is still detached from
// `parent`.
Node& PrefabInstantiator::Instantiate(const nlohmann::ordered_json& prefab, Node& parent,
                                      std::string_view templateName) const {
    return parent.AddChild(Build(prefab, templateName));
}

}  // namespace engine::ui
