/*
 * Checks that JSON templates become node trees with working components, and that bad templates
 * fail with a message naming the template and the place. FolderTemplateSource loads and caches the
 * JSON as a task that a TestLoop runs to its end; PrefabInstantiator then turns it into nodes,
 * either attached to a parent with Instantiate or as a detached tree with Build. Several tests
 * repeat their checks on a clone, since a copied control must refer to nodes in its own tree.
 * Errors are PrefabError for bad content and a runtime_error from the source for a missing or
 * unparsable file.
 */
#include "engine/ui/PrefabInstantiator.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/TestLoop.h"
#include "engine/ui/Button.h"
#include "engine/ui/FolderTemplateSource.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ParticleEmitter.h"
#include "engine/ui/PrefabError.h"
#include "engine/ui/RecyclingGrid.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "tests/support/TempFolder.h"

namespace engine::ui {
namespace {

using sprout::testing::TempFolder;
using Json = nlohmann::ordered_json;

// Written to a file by two tests. References between nodes are paths, and they start at different
// places: the toggle's group "Options" is found from the panel's root, as Music lies inside
// Options, while the scroll rect's "Content" is found below its own node, List. Renaming a node
// here means changing these paths and the Find calls in the tests.
constexpr const char* kPanel = R"({
  "name": "HomePanel",
  "rect": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
  "components": [ { "type": "Image", "sprite": "Assets/ProjectAssets/UI/Art/Home/bg.png",
                    "color": [1, 0.5, 0.25, 0.8] } ],
  "children": [
    { "name": "Start",
      "rect": { "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
                "anchoredPosition": [0, 120], "sizeDelta": [320, 96], "localScale": [1.5, 1.5] },
      "components": [ { "type": "Button", "interactable": false } ],
      "children": [ { "name": "Label", "components": [
          { "type": "Text", "text": "开始", "fontSize": 48, "visibleCharacters": 1 } ] } ] },
    { "name": "Options", "active": false,
      "components": [ { "type": "ToggleGroup", "allowSwitchOff": true } ],
      "children": [
        { "name": "Music", "components": [ { "type": "Toggle", "isOn": true, "group": "Options" } ] },
        { "name": "Volume", "components": [ { "type": "Slider", "min": 0, "max": 10, "value": 4 } ] },
        { "name": "Nick", "components": [
            { "type": "InputField", "text": "kid", "characterLimit": 8, "placeholder": "name" } ] }
      ] },
    { "name": "List", "rect": { "sizeDelta": [300, 400] },
      "components": [
        { "type": "ScrollRect", "content": "Content", "position": [0, 0.5] },
        { "type": "RecyclingGrid", "cellSize": [100, 50], "spacing": [4, 4],
          "constraintCount": 3, "axis": "vertical", "template": "Cell" } ],
      "children": [ { "name": "Content", "children": [ { "name": "Cell" } ] } ] }
  ]
})";

TEST(UiPrefab, BuildsTheTreeWithItsComponentsFromAFile) {
    TempFolder dir;
    dir.Write("UI/HomePanel.prefab", kPanel);
    FolderTemplateSource source(dir.Path());
    TestLoop loop;
    auto prefab = loop.Run(source.LoadTemplate("UI/HomePanel.prefab"));
    Node parent("Layer");
    // Adds the new tree as a child of parent, which owns it, and returns a reference to its root.
    // The last argument is the template name that errors quote; it does not name the node.
    Node& panel = PrefabInstantiator().Instantiate(*prefab, parent, "HomePanel");

    EXPECT_EQ(&parent.Child(0), &panel);
    EXPECT_EQ(panel.Transform().anchorMax, (Vec2{1, 1}));
    Image* bg = panel.GetComponent<Image>();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->SpriteAddress(), "Assets/ProjectAssets/UI/Art/Home/bg.png");
    EXPECT_EQ(bg->SpriteName(), "bg");
    // Building records only the sprite's address. No picture is loaded, so the pointer stays null
    // while address and name are already there.
    EXPECT_EQ(bg->Sprite(), nullptr);
    EXPECT_EQ(bg->color, (Color{1, 0.5f, 0.25f, 0.8f}));

    Node& start = *panel.Find("Start");
    EXPECT_EQ(start.Transform().anchoredPosition, (Vec2{0, 120}));
    // The template gives two numbers for the scale, and z is filled in with 1.
    EXPECT_EQ(start.Transform().localScale, (Vec3{1.5f, 1.5f, 1}));
    EXPECT_FALSE(start.GetComponent<Button>()->Interactable());
    Text& label = *panel.Find("Start/Label")->GetComponent<Text>();
    // visibleCharacters counts characters, not bytes: 1 shows the whole of 开, which takes 3 bytes
    // in UTF-8.
    EXPECT_EQ(label.VisibleText(), "开");
    EXPECT_EQ(label.fontSize, 48);

    EXPECT_FALSE(panel.Find("Options")->ActiveSelf());
    auto* group = panel.Find("Options")->GetComponent<ToggleGroup>();
    EXPECT_TRUE(group->allowSwitchOff);
    EXPECT_EQ(panel.Find("Options/Music")->GetComponent<Toggle>()->Group(), group);
    // Music counts as the group's active toggle although Options, its parent, is inactive, so a
    // hidden page is already in its right state when it is shown.
    EXPECT_EQ(group->ActiveToggle(), panel.Find("Options/Music")->GetComponent<Toggle>());
    EXPECT_EQ(panel.Find("Options/Volume")->GetComponent<Slider>()->Value(), 4);
    auto* nick = panel.Find("Options/Nick")->GetComponent<InputField>();
    EXPECT_EQ(nick->Value(), "kid");
    EXPECT_EQ(nick->characterLimit, 8);

    auto* scroll = panel.Find("List")->GetComponent<ScrollRect>();
    EXPECT_EQ(scroll->Content(), panel.Find("List/Content"));
    EXPECT_EQ(scroll->NormalizedPosition(), (Vec2{0, 0.5f}));
    auto* grid = panel.Find("List")->GetComponent<RecyclingGrid>();
    EXPECT_EQ(grid->constraintCount, 3);
    EXPECT_EQ(grid->cellSize, (Vec2{100, 50}));
    EXPECT_EQ(grid->templateName, "Cell");

    // The second load comes from the source's cache, even after the file is gone.
    std::filesystem::remove(dir.Path() / "UI/HomePanel.prefab");
    // Compares the pointers, so the cache must hand out the same parsed document and not an equal
    // copy. Callers share it and should treat it as read-only.
    EXPECT_EQ(loop.Run(source.LoadTemplate("UI/HomePanel.prefab")), prefab);
}

TEST(UiPrefab, FolderSourceTaskStartedLaterKeepsItsAddress) {
    TempFolder dir;
    dir.Write("UI/HomePanel.prefab", kPanel);
    FolderTemplateSource source(dir.Path());
    TestLoop loop;
    // Lazy: the task starts after the temporary address it was given has gone.
    auto task = source.LoadTemplate(std::string("UI/HomePanel.prefab"));
    // The load begins only here. A coroutine that kept a reference or a view of its argument would
    // now read a destroyed string, so LoadTemplate has to own its copy of the address.
    auto prefab = loop.Run(std::move(task));
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(prefab->at("name"), "HomePanel");
}

// The place is a path from the root object with indexes from 0: /children/1/components/0/color/2
// is the third colour entry of the first component of the second child. Numbers must be checked
// before they are narrowed: 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits, 3000000000
// exceeds the largest 32-bit int, and 1e300 and -1e39 do not fit a float. The range of fillOrigin
// depends on fillMethod: 0 to 1 for the default horizontal fill, 0 to 3 for radial360.
TEST(UiPrefab, InvalidTemplatesNameTheTemplateAndThePlace) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Unknown fields are errors too, so a misspelt "interactible" is reported and does not
    // silently leave the button at its default.
    const Case cases[] = {
        {R"([1, 2])", R"(prefab "Broken" at /: expected an object)"},
        {R"({"active": true})", R"(prefab "Broken" at /name: missing (required))"},
        {R"({"name": "P", "colour": 1})", R"(prefab "Broken" at /colour: unknown field)"},
        {R"({"name": "P", "rect": {"pivot": [1]}})",
         R"(prefab "Broken" at /rect/pivot: expected an array of 2 numbers)"},
        {R"({"name": "P", "children": [{"name": "A"}, {"name": "B", "components":
             [{"type": "Image", "color": [1, 1, "red"]}]}]})",
         R"(prefab "Broken" at /children/1/components/0/color/2: expected a number)"},
        {R"({"name": "P", "components": [{"type": "Sprite"}]})",
         R"(prefab "Broken" at /components/0/type: unknown component type "Sprite")"},
        {R"({"name": "P", "components": [{"type": "Button", "interactible": true}]})",
         R"(prefab "Broken" at /components/0/interactible: unknown field)"},
        {R"({"name": "P", "children": [{"name": "T", "components":
             [{"type": "Toggle", "group": "Nowhere"}]}]})",
         R"(prefab "Broken" at /children/0/components/0/group: no node at path "Nowhere")"},
        {R"({"name": "P", "components": [{"type": "ScrollRect", "content": "Missing"}]})",
         R"(prefab "Broken" at /components/0/content: no node at path "Missing")"},
        {R"({"name": "P", "active": "yes"})",
         R"(prefab "Broken" at /active: expected true or false)"},
        {R"({"name": "P", "children": {}})", R"(prefab "Broken" at /children: expected an array)"},
        {R"({"name": "P", "components": [{"type": "RecyclingGrid", "constraintCount": 4294967297}]})",
         R"(prefab "Broken" at /components/0/constraintCount: out of range)"},
        {R"({"name": "P", "components": [{"type": "Text", "visibleCharacters": 3000000000}]})",
         R"(prefab "Broken" at /components/0/visibleCharacters: out of range)"},
        {R"({"name": "P", "components": [{"type": "Text", "fontSize": 1e300}]})",
         R"(prefab "Broken" at /components/0/fontSize: out of range)"},
        {R"({"name": "P", "rect": {"sizeDelta": [1, -1e39]}})",
         R"(prefab "Broken" at /rect/sizeDelta/1: out of range)"},
        {R"({"name": "P", "components": [{"type": "Image", "fillMethod": "radial"}]})",
         R"(prefab "Broken" at /components/0/fillMethod: expected "horizontal", "vertical" or)"},
        {R"({"name": "P", "components": [{"type": "Image", "fillOrigin": 2}]})",
         R"(prefab "Broken" at /components/0/fillOrigin: expected 0 to 1)"},
        {R"({"name": "P", "components": [{"type": "Image", "fillMethod": "radial360",
             "fillOrigin": 4}]})",
         R"(prefab "Broken" at /components/0/fillOrigin: expected 0 to 3)"},
        {R"({"name": "P", "components": [{"type": "Image", "border": [1, 2, -3, 4]}]})",
         R"(prefab "Broken" at /components/0/border/2: must not be negative)"},
        {R"({"name": "P", "components": [{"type": "Image", "border": [1, 2]}]})",
         R"(prefab "Broken" at /components/0/border: expected an array of 4 numbers)"},
        {R"({"name": "P", "components": [{"type": "Text", "alignment": "middleMiddle"}]})",
         R"(prefab "Broken" at /components/0/alignment: expected upper, middle or lower)"},
        {R"({"name": "P", "components": [{"type": "ParticleEmitter", "capacity": 5000}]})",
         R"(prefab "Broken" at /components/0/capacity: expected 0 to 4096)"},
        {R"({"name": "P", "components": [{"type": "ParticleEmitter", "colour": [1, 1, 1]}]})",
         R"(prefab "Broken" at /components/0/colour: unknown field)"},
    };
    // Shared by all the cases, so a failed build must not disturb the ones after it.
    PrefabInstantiator instantiator;
    for (const auto& c : cases) {
        Node parent("Layer");
        try {
            instantiator.Instantiate(Json::parse(c.json), parent, "Broken");
            // Reached only if nothing was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const PrefabError& e) {
            // Looks for the message as a part of what(), which lets an entry stop early, as the
            // one for fillMethod does after "or".
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << "got: " << e.what();
            EXPECT_EQ(e.TemplateName(), "Broken");
        }
        // A failed build leaves the parent untouched, even when the error sits deep in the tree or
        // in a reference between nodes, so the caller has nothing to clean up.
        EXPECT_EQ(parent.ChildCount(), 0u) << c.json;
    }
}

// Reads fields whose values differ from the defaults, so that one which the reader or Clone
// forgets shows up. A fillOrigin of 3 is valid only together with radial360, and "lowerRight"
// splits into a vertical and a horizontal part.
TEST(UiPrefab, DrawingFieldsAreReadAndKeptByClones) {
    const Json prefab = Json::parse(R"({
      "name": "P",
      "components": [
        { "type": "Image", "fillAmount": 0.25, "fillMethod": "radial360", "fillOrigin": 3,
          "fillClockwise": false, "preserveAspect": true, "border": [1, 2, 3, 4] },
        { "type": "Text", "text": "字", "alignment": "lowerRight" },
        { "type": "ParticleEmitter", "capacity": 8, "lifetime": 2, "speed": 50, "angle": 0,
          "spread": 30, "rate": 10, "startSize": 4, "endSize": 2, "gravity": 9,
          "spinRange": 90, "fade": false, "playing": true, "color": [1, 0, 0] } ]
    })");
    std::unique_ptr<Node> built = PrefabInstantiator().Build(prefab, "P");
    std::unique_ptr<Node> copy = built->Clone();
    // The same checks run on the built node and on its copy; a failure in both points to the
    // reader, a failure in the copy alone to Clone.
    for (const Node* node : {built.get(), copy.get()}) {
        const Image& image = *node->GetComponent<Image>();
        EXPECT_EQ(image.FillAmount(), 0.25f);
        EXPECT_EQ(image.fillMethod, FillMethod::Radial360);
        EXPECT_EQ(image.fillOrigin, 3);
        EXPECT_FALSE(image.fillClockwise);
        EXPECT_TRUE(image.preserveAspect);
        EXPECT_EQ(image.border, (SpriteBorder{1, 2, 3, 4}));
        const Text& text = *node->GetComponent<Text>();
        EXPECT_EQ(text.alignment,
                  (TextAlignment{HorizontalAlignment::Right, VerticalAlignment::Bottom}));
        const ParticleEmitter& emitter = *node->GetComponent<ParticleEmitter>();
        EXPECT_EQ(emitter.Capacity(), 8);
        EXPECT_EQ(emitter.lifetime, 2);
        EXPECT_EQ(emitter.speed, 50);
        EXPECT_EQ(emitter.spread, 30);
        EXPECT_EQ(emitter.rate, 10);
        EXPECT_EQ(emitter.endSize, 2);
        EXPECT_EQ(emitter.gravity, 9);
        EXPECT_EQ(emitter.spinRange, 90);
        EXPECT_FALSE(emitter.fade);
        EXPECT_TRUE(emitter.playing);
        // The template gives three colour numbers, and alpha becomes 1.
        EXPECT_EQ(emitter.color, (Color{1, 0, 0, 1}));
    }
    // Defaults: a plain horizontal fill from the left, text at the upper left.
    std::unique_ptr<Node> plain = PrefabInstantiator().Build(
        Json::parse(R"({"name": "Q", "components": [{"type": "Image"}, {"type": "Text"}]})"), "Q");
    EXPECT_EQ(plain->GetComponent<Image>()->fillMethod, FillMethod::Horizontal);
    EXPECT_FALSE(plain->GetComponent<Image>()->border.Any());
    EXPECT_EQ(plain->GetComponent<Text>()->alignment, TextAlignment{});
}

// A toggle's check mark and a slider's fill and handle follow the value, in the built tree and
// in a clone (where they must be the clone's own nodes, not the original's).
TEST(UiPrefab, ToggleGraphicAndSliderRectsFollowTheValueInClones) {
    const Json prefab = Json::parse(R"({
      "name": "P",
      "children": [
        { "name": "Switch", "components": [ { "type": "Toggle", "isOn": false, "graphic": "On" } ],
          "children": [ { "name": "On" } ] },
        { "name": "Volume",
          "components": [ { "type": "Slider", "min": 0, "max": 2, "value": 0.5,
                            "fillRect": "Fill", "handleRect": "Knob" } ],
          "children": [ { "name": "Fill" }, { "name": "Knob" } ] },
        { "name": "Bar",
          "components": [ { "type": "Slider", "value": 0.25, "fillRect": "Picture" } ],
          "children": [ { "name": "Picture", "components": [ { "type": "Image" } ] } ] } ]
    })");
    std::unique_ptr<Node> built = PrefabInstantiator().Build(prefab, "P");
    std::unique_ptr<Node> copy = built->Clone();
    for (Node* node : {built.get(), copy.get()}) {
        Node& on = *node->Find("Switch/On");
        auto& toggle = *node->Find("Switch")->GetComponent<Toggle>();
        EXPECT_FALSE(on.ActiveSelf()) << "off at load";
        // Without notify means that listeners are not called; the graphic still has to follow.
        toggle.SetIsOnWithoutNotify(true);
        EXPECT_TRUE(on.ActiveSelf());
        toggle.SetIsOn(false);
        EXPECT_FALSE(on.ActiveSelf());

        auto& slider = *node->Find("Volume")->GetComponent<Slider>();
        // References, so that the later checks read the anchors as the slider has changed them.
        RectTransform& fill = node->Find("Volume/Fill")->Transform();
        RectTransform& knob = node->Find("Volume/Knob")->Transform();
        EXPECT_EQ(fill.anchorMax.x, 0.25f);
        EXPECT_EQ(knob.anchorMin.x, 0.25f);
        slider.SetValueWithoutNotify(1.5f);
        EXPECT_EQ(fill.anchorMin.x, 0);
        EXPECT_EQ(fill.anchorMax.x, 0.75f);
        EXPECT_EQ(knob.anchorMin.x, 0.75f);
        EXPECT_EQ(knob.anchorMax.x, 0.75f);

        // A picture is cut, not squashed: its anchors stay.
        Node& picture = *node->Find("Bar/Picture");
        EXPECT_EQ(picture.GetComponent<Image>()->FillAmount(), 0.25f);
        node->Find("Bar")->GetComponent<Slider>()->SetValue(0.5f);
        EXPECT_EQ(picture.GetComponent<Image>()->FillAmount(), 0.5f);
        EXPECT_EQ(picture.Transform().anchorMax.x, 0.5f) << "the default anchors";
    }
    // The clone's controls moved only the clone's nodes.
    EXPECT_FALSE(built->Find("Switch/On")->ActiveSelf());
    // Both switches are off at this point. Turning on only the built one shows whether the copy's
    // graphic is really a separate node.
    built->Find("Switch")->GetComponent<Toggle>()->SetIsOn(true);
    EXPECT_FALSE(copy->Find("Switch/On")->ActiveSelf());
}

// Code outside the instantiator can add component types by name. The reader gets the node and the
// component's JSON object and adds the component itself; it must be registered before a template
// that uses the type is built.
TEST(UiPrefab, RegisteredComponentTypesAreReadAndTheirErrorsPlaced) {
    struct Marker final : Component {
        // In the initialiser the inner tag is the parameter, which hides the member of the same
        // name; the string is moved from the parameter into the member.
        Marker(Node& owner, std::string tag) : Component(owner), tag(std::move(tag)) {}
        std::string tag;
    };
    PrefabInstantiator instantiator;
    instantiator.RegisterComponent("Marker", [](Node& node, Node&, const Json& fields) {
        // at() throws if the field is missing. The reader needs no error handling of its own,
        // because the instantiator turns the exception into a PrefabError.
        node.AddComponent<Marker>(fields.at("tag").get<std::string>());
    });
    Node parent("Layer");
    Node& built = instantiator.Instantiate(
        Json::parse(R"({"name": "P", "components": [{"type": "Marker", "tag": "x"}]})"), parent,
        "Custom");
    ASSERT_NE(built.GetComponent<Marker>(), nullptr);
    EXPECT_EQ(built.GetComponent<Marker>()->tag, "x");
    try {
        instantiator.Build(Json::parse(R"({"name": "P", "components": [{"type": "Marker"}]})"),
                           "Custom");
        ADD_FAILURE() << "no error";
    } catch (const PrefabError& e) {
        // The reader's exception does not say where it happened, so the place is the component as
        // a whole and not its tag field. The type name goes in front of the message to show which
        // reader failed.
        EXPECT_EQ(e.Where(), "/components/0");
        EXPECT_NE(std::string(e.what()).find("Marker: "), std::string::npos) << e.what();
    }
}

// Bad.prefab exists but does not parse, and Missing.prefab is never written. Both messages quote
// the address as it was requested, not a path in the temporary folder. LoadTemplate only creates
// the task, so the error comes out of loop.Run, which has to be inside the try.
TEST(UiPrefab, FolderSourceFailsWithTheAddressOfAMissingOrBrokenFile) {
    TempFolder dir;
    dir.Write("Bad.prefab", "{ not json");
    FolderTemplateSource source(dir.Path());
    TestLoop loop;
    struct Case {
        const char* address;
        const char* message;
    };
    const Case cases[] = {{"Missing.prefab", "template \"Missing.prefab\" not found"},
                          {"Bad.prefab", "template \"Bad.prefab\" is not valid JSON"}};
    for (const auto& c : cases) {
        try {
            loop.Run(source.LoadTemplate(c.address));
            ADD_FAILURE() << "no error for " << c.address;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace engine::ui
