/*
 * Teaches the prefab instantiator to build the module's own components by registering one lambda
 * per type name. Each lambda receives the node being built, the template's root and the
 * component's JSON fields, and adds the matching component to that node. Only FollowTarget and
 * ClickFx read their fields; the others configure themselves.
 */
#include "src/ui/common/ShellComponentReaders.h"

#include <string>

#include "engine/ui/Node.h"
#include "src/ui/common/CircularMovement.h"
#include "src/ui/common/ClickFx.h"
#include "src/ui/common/FollowTarget.h"
#include "src/ui/common/ProgressParticle.h"
#include "src/ui/common/ProgressTimeZoom.h"
#include "src/ui/guide/UILevel_Guide_DialogBox.h"
#include "src/ui/levels/level_1_1/UILevel_1_1_PlayAudio.h"
#include "src/ui/levels/level_1_4/UILevel_1_4_Normal.h"
#include "src/ui/levels/level_1_6/UILevel_1_6_Normal.h"
#include "src/ui/main/UIMainPanelLevelButton.h"

namespace sprout {

using engine::ui::Node;
using Json = nlohmann::ordered_json;

// The registered strings are the names that prefab data uses, so renaming a class leaves them
// valid while changing a string cuts off the prefabs that use it. Registration has to run before
// such a prefab is instantiated.
void RegisterShellComponentReaders(engine::ui::PrefabInstantiator& instantiator) {
    instantiator.RegisterComponent("ProgressParticle", [](Node& node, Node&, const Json&) {
        node.AddComponent<ProgressParticle>();
    });
    instantiator.RegisterComponent("ProgressTimeZoom", [](Node& node, Node&, const Json&) {
        node.AddComponent<ProgressTimeZoom>();
    });
    instantiator.RegisterComponent("CircularMovement", [](Node& node, Node&, const Json&) {
        node.AddComponent<CircularMovement>();
    });
    // Only the path is handed over, because the target may come later in the template than this
    // node; FollowTarget searches from the root at its first frame.
    instantiator.RegisterComponent("FollowTarget", [](Node& node, Node& root, const Json& fields) {
        node.AddComponent<FollowTarget>().SetTargetPath(root, fields.value("target", ""));
    });
    instantiator.RegisterComponent("UIMainPanelLevelButton", [](Node& node, Node&, const Json&) {
        node.AddComponent<UIMainPanelLevelButton>();
    });
    // The type name comes from the component's own class, which keeps it in one place.
    instantiator.RegisterComponent(
        std::string(UILevel_Guide_DialogBox::kComponentName),
        [](Node& node, Node&, const Json&) { node.AddComponent<UILevel_Guide_DialogBox>(); });
    instantiator.RegisterComponent(
        std::string(UILevel_1_1_PlayAudio::kComponentName),
        [](Node& node, Node&, const Json&) { node.AddComponent<UILevel_1_1_PlayAudio>(); });
    instantiator.RegisterComponent(
        std::string(UILevel_1_4_Normal::kComponentName),
        [](Node& node, Node&, const Json&) { node.AddComponent<UILevel_1_4_Normal>(); });
    instantiator.RegisterComponent(
        std::string(UILevel_1_6_Normal::kComponentName),
        [](Node& node, Node&, const Json&) { node.AddComponent<UILevel_1_6_Normal>(); });
    // The defaults also fix the types read: "seconds": 1 arrives as the double 1.0. A "seconds" of
    // 0 makes ClickFx burst and then keep its node. A value that cannot be converted to a number
    // makes the JSON library throw.
    instantiator.RegisterComponent("ClickFx", [](Node& node, Node&, const Json& fields) {
        node.AddComponent<ClickFx>(fields.value("burst", 12), fields.value("seconds", 0.8));
    });
}

}  // namespace sprout
