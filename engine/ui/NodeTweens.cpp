/*
 * Each function reads a start value, builds a callback that writes the value for progress t into
 * one node or component field, and passes it to Play. Play registers it with the FrameLoop under
 * the node's Lifetime and returns the id it gets.
 */
#include "engine/ui/NodeTweens.h"

#include "engine/ui/Image.h"
#include "engine/ui/Node.h"
#include "engine/ui/Text.h"

namespace engine::ui {

namespace {

float Lerp(float from, float to, float t) {
    // t is not clamped: from 10 to 20, a t of 1.2 gives 22.
    return from + (to - from) * t;
}

// The node and its components outlive the tween: it is tied to the node's Lifetime.
TweenId Play(Node& owner, double seconds, std::function<void(float)> apply, TweenOptions options) {
    return FrameLoop::Require().Tween(owner.Life(), seconds, std::move(apply), std::move(options));
}

}  // namespace

TweenId TweenAnchoredX(Node& node, float to, double seconds, TweenOptions options) {
    // Read when the tween is requested, so later changes to x do not shift its start. Only x is
    // written, leaving y free for another tween.
    float from = node.Transform().anchoredPosition.x;
    return Play(
        node, seconds,
        [&node, from, to](float t) { node.Transform().anchoredPosition.x = Lerp(from, to, t); },
        std::move(options));
}

TweenId TweenAnchoredY(Node& node, float to, double seconds, TweenOptions options) {
    float from = node.Transform().anchoredPosition.y;
    return Play(
        node, seconds,
        [&node, from, to](float t) { node.Transform().anchoredPosition.y = Lerp(from, to, t); },
        std::move(options));
}

TweenId TweenAnchoredPosition(Node& node, Vec2 to, double seconds, TweenOptions options) {
    Vec2 from = node.Transform().anchoredPosition;
    return Play(
        node, seconds,
        [&node, from, to](float t) {
            // Writes both axes, so a tween of X or Y running at the same time would compete with
            // it.
            node.Transform().anchoredPosition = {Lerp(from.x, to.x, t), Lerp(from.y, to.y, t)};
        },
        std::move(options));
}

TweenId TweenUniformScale(Node& node, float to, double seconds, TweenOptions options) {
    // The start comes from x alone, and y and z take the same value: scale (2, 1, 1) going to 1 is
    // (1.5, 1.5, 1.5) halfway.
    float from = node.Transform().localScale.x;
    return Play(
        node, seconds,
        [&node, from, to](float t) {
            float s = Lerp(from, to, t);
            node.Transform().localScale = {s, s, s};
        },
        std::move(options));
}

TweenId TweenAlpha(Image& image, float to, double seconds, TweenOptions options) {
    // Only alpha is changed, so the image's other colour channels can be set meanwhile.
    float from = image.color.a;
    return Play(
        image.Owner(), seconds, [&image, from, to](float t) { image.color.a = Lerp(from, to, t); },
        std::move(options));
}

TweenId TweenAlpha(Text& text, float to, double seconds, TweenOptions options) {
    float from = text.color.a;
    return Play(
        text.Owner(), seconds, [&text, from, to](float t) { text.color.a = Lerp(from, to, t); },
        std::move(options));
}

}  // namespace engine::ui
