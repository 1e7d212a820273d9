// Tweens of common UI properties, played by FrameLoop::Current() from the current value to a
// target. Each is owned by the node it animates (its Lifetime), so destroying the node kills it.
// They return the loop's TweenId (FrameLoop::KillTween stops one early).
// Main thread only; a frame loop must exist (std::logic_error otherwise).
#pragma once

#include "engine/core/FrameLoop.h"
#include "engine/ui/Vec2.h"

namespace engine::ui {

class Node;
class Image;
class Text;

TweenId TweenAnchoredX(Node& node, float to, double seconds, TweenOptions options = {});
TweenId TweenAnchoredY(Node& node, float to, double seconds, TweenOptions options = {});
TweenId TweenAnchoredPosition(Node& node, Vec2 to, double seconds, TweenOptions options = {});
// Sets x, y and z of localScale alike, starting from the current x.
TweenId TweenUniformScale(Node& node, float to, double seconds, TweenOptions options = {});
TweenId TweenAlpha(Image& image, float to, double seconds, TweenOptions options = {});
TweenId TweenAlpha(Text& text, float to, double seconds, TweenOptions options = {});

}  // namespace engine::ui
