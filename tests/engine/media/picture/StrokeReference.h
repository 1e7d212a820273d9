// The tests' reference for strokes: a stroke covers a pixel by half its width plus half a pixel
// minus the distance from the pixel's centre to the nearest point of the polyline, clamped to
// 0..1 (a capsule around every segment, with one pixel of anti-aliasing on its edge).
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/ui/Vec2.h"

namespace engine::media::test {

inline double DistanceToSegment(double px, double py, ui::Vec2 a, ui::Vec2 b) {
    const double abx = b.x - a.x, aby = b.y - a.y;
    const double squared = abx * abx + aby * aby;
    double t = squared == 0 ? 0 : ((px - a.x) * abx + (py - a.y) * aby) / squared;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * abx), py - (a.y + t * aby));
}

inline double Coverage(int x, int y, const std::vector<ui::Vec2>& points, double width) {
    const double px = x + 0.5, py = y + 0.5;
    double nearest = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < points.size(); ++i) {
        const ui::Vec2 next = points[i + 1 < points.size() ? i + 1 : i];
        nearest = std::min(nearest, DistanceToSegment(px, py, points[i], next));
    }
    return std::clamp(width / 2 + 0.5 - nearest, 0.0, 1.0);
}

}  // namespace engine::media::test
