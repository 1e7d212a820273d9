#include "engine/media/picture/PaintCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Log.h"
#include "engine/media/picture/ChannelByte.h"

namespace engine::media {

namespace {

using ui::Vec2;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct Interval {
    float lo = kInfinity;
    float hi = -kInfinity;
    bool Empty() const { return lo > hi; }
    void Include(float from, float to) {
        lo = std::min(lo, from);
        hi = std::max(hi, to);
    }
};

// The x-extent, on the line at height y, of the capsule of radius `radius` around the segment from
// `a` along the unit vector `u` for `length`. The capsule is convex, so its extent is the union of
// those of its two end disks and of the band between them.
Interval RowExtent(Vec2 a, Vec2 u, float length, float radius, float y) {
    Interval extent;
    auto disk = [&](Vec2 centre) {
        const float dy = y - centre.y;
        const float h2 = radius * radius - dy * dy;
        if (h2 >= 0) {
            const float h = std::sqrt(h2);
            extent.Include(centre.x - h, centre.x + h);
        }
    };
    disk(a);
    if (length <= 0)
        return extent;
    disk(a + u * length);
    // The band: 0 <= along <= length and |across| <= radius, both linear in dx = x - a.x.
    const float dy = y - a.y;
    Interval band{-kInfinity, kInfinity};
    auto clip = [&band](float slope, float offset, float lo, float hi) {
        if (std::fabs(slope) < 1e-6f) {
            if (offset < lo || offset > hi)
                band = {};
            return;
        }
        float t0 = (lo - offset) / slope;
        float t1 = (hi - offset) / slope;
        if (t0 > t1)
            std::swap(t0, t1);
        band.lo = std::max(band.lo, t0);
        band.hi = std::min(band.hi, t1);
    };
    clip(u.x, dy * u.y, 0, length);         // along  = dx * ux + dy * uy
    clip(u.y, -dy * u.x, -radius, radius);  // across = dx * uy - dy * ux
    if (!band.Empty())
        extent.Include(a.x + band.lo, a.x + band.hi);
    return extent;
}

// Straight-alpha "over" of an opaque colour at `alpha` (0..1] onto one pixel.
inline void BlendOver(std::uint8_t* pixel, const std::uint8_t rgb[3], float alpha) {
    if (pixel[3] == 255) {  // an opaque pixel stays opaque: no division
        const float keep = 1.0f - alpha;
        for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<std::uint8_t>(rgb[c] * alpha + pixel[c] * keep + 0.5f);
        return;
    }
    const float keep = pixel[3] * (1.0f / 255.0f) * (1.0f - alpha);
    const float outAlpha = alpha + keep;
    const float scale = 1.0f / outAlpha;
    for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<std::uint8_t>((rgb[c] * alpha + pixel[c] * keep) * scale + 0.5f);
    pixel[3] = static_cast<std::uint8_t>(outAlpha * 255.0f + 0.5f);
}

// Rounds `value` with `round` into lo..hi, never casting a float out of int's range.
template <class Round>
int ClampedInt(float value, int lo, int hi, Round round) {
    return static_cast<int>(
        std::clamp(round(value), static_cast<float>(lo), static_cast<float>(hi)));
}

int ValidSide(int side, const char* name) {
    if (side >= 1)
        return side;
    log::Warning("PaintCanvas: {} {} is below 1; using 1", name, side);
    return 1;
}

}  // namespace

PaintCanvas::PaintCanvas(int width, int height, ui::Color fill)
    : texture_(std::make_shared<Texture>(ValidSide(width, "width"), ValidSide(height, "height"))),
      mask_(texture_->rgba.size() / 4, 0) {
    Clear(fill);
}

void PaintCanvas::Clear(ui::Color fill) {
    const std::uint8_t bytes[4] = {ChannelByte(fill.r), ChannelByte(fill.g), ChannelByte(fill.b),
                                   ChannelByte(fill.a)};
    std::uint8_t* p = texture_->rgba.data();
    std::uint8_t* end = p + texture_->rgba.size();
    for (; p != end; p += 4)
        std::memcpy(p, bytes, 4);
    ResetMask();
    ++texture_->revision;
}

void PaintCanvas::BeginStroke(Vec2 at, const Brush& brush) {
    EndStroke();
    if (brush.width < 0)
        log::Warning("PaintCanvas: brush width {} is negative; using 0", brush.width);
    radius_ = std::max(brush.width, 0.0f) * 0.5f;
    alpha_ = std::clamp(brush.color.a, 0.0f, 1.0f);
    rgb_[0] = ChannelByte(brush.color.r);
    rgb_[1] = ChannelByte(brush.color.g);
    rgb_[2] = ChannelByte(brush.color.b);
    inStroke_ = true;
    last_ = at;
    DrawSegment(at, at);
}

void PaintCanvas::StrokeTo(Vec2 to) {
    if (!inStroke_)
        return;
    DrawSegment(last_, to);
    last_ = to;
}

void PaintCanvas::EndStroke() {
    if (!inStroke_)
        return;
    inStroke_ = false;
    ResetMask();
}

void PaintCanvas::DrawStroke(std::span<const Vec2> points, const Brush& brush) {
    if (points.empty())
        return;
    BeginStroke(points.front(), brush);
    for (size_t i = 1; i < points.size(); ++i)
        StrokeTo(points[i]);
    EndStroke();
}

void PaintCanvas::ResetMask() {
    const Box box = maskDirty_;
    for (int y = box.y0; y < box.y1; ++y)
        std::memset(mask_.data() + static_cast<size_t>(y) * Width() + box.x0, 0, box.x1 - box.x0);
    maskDirty_ = {};
}

void PaintCanvas::DrawSegment(Vec2 a, Vec2 b) {
    if (alpha_ <= 0 || !std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
        !std::isfinite(b.y))
        return;
    // Coverage is radius + 0.5 - distance (from pixel centres), clamped to 0..1: one pixel of
    // anti-aliasing centred on the brush's edge.
    const float reach = radius_ + 0.5f;
    const float reachSquared = reach * reach;
    // Within reach - 1 of the segment the coverage is whole (never, for brushes under 1 px).
    const float innerSquared = reach > 1 ? (reach - 1) * (reach - 1) : -1.0f;
    const bool opaque = alpha_ >= 1.0f;
    const std::uint8_t opaqueBytes[4] = {rgb_[0], rgb_[1], rgb_[2], 255};
    const Vec2 d = b - a;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    const Vec2 u = length > 0 ? d * (1.0f / length) : Vec2{1, 0};

    const int width = Width();
    const int height = Height();
    const auto floor = [](float v) { return std::floor(v); };
    const auto ceil = [](float v) { return std::ceil(v) + 1; };
    const int y0 = ClampedInt(std::min(a.y, b.y) - reach, 0, height, floor);
    const int y1 = ClampedInt(std::max(a.y, b.y) + reach, 0, height, ceil);
    const int x0 = ClampedInt(std::min(a.x, b.x) - reach, 0, width, floor);
    const int x1 = ClampedInt(std::max(a.x, b.x) + reach, 0, width, ceil);
    if (x0 >= x1 || y0 >= y1)
        return;
    if (maskDirty_.x0 >= maskDirty_.x1) {
        maskDirty_ = {x0, y0, x1, y1};
    } else {
        maskDirty_ = {std::min(maskDirty_.x0, x0), std::min(maskDirty_.y0, y0),
                      std::max(maskDirty_.x1, x1), std::max(maskDirty_.y1, y1)};
    }

    for (int y = y0; y < y1; ++y) {
        const float py = y + 0.5f;
        // A half-pixel margin on the extent: the exact coverage below decides.
        const Interval extent = RowExtent(a, u, length, reach + 0.5f, py);
        if (extent.Empty())
            continue;
        const int from = ClampedInt(extent.lo, x0, x1, floor);
        const int to = ClampedInt(extent.hi, x0, x1, ceil);
        std::uint8_t* mask = mask_.data() + static_cast<size_t>(y) * width;
        const float dy = py - a.y;
        float dx = from + 0.5f - a.x;
        for (int x = from; x < to; ++x, dx += 1.0f) {
            const int before = mask[x];
            if (before == 255)
                continue;  // already at full coverage (consecutive segments overlap mostly)
            const float t = std::clamp(dx * u.x + dy * u.y, 0.0f, length);
            const float ex = dx - u.x * t;
            const float ey = dy - u.y * t;
            const float squared = ex * ex + ey * ey;
            if (squared >= reachSquared)
                continue;
            int now = 255;
            if (squared > innerSquared) {
                const float coverage = reach - std::sqrt(squared);
                now = coverage >= 1 ? 255 : static_cast<int>(coverage * 255.0f + 0.5f);
            }
            if (now <= before)
                continue;
            mask[x] = static_cast<std::uint8_t>(now);
            // Raise this stroke's alpha here from alpha * before to alpha * now: "over" with the
            // same colour composes, so blending (a2 - a1) / (1 - a1) on top gives exactly a2.
            const float a1 = alpha_ * before * (1.0f / 255.0f);
            const float a2 = alpha_ * now * (1.0f / 255.0f);
            std::uint8_t* pixel = texture_->Pixel(x, y);
            if (opaque && now == 255)
                std::memcpy(pixel, opaqueBytes, 4);  // full coverage of an opaque brush
            else
                BlendOver(pixel, rgb_, (a2 - a1) / (1.0f - a1));
        }
    }
    ++texture_->revision;
}

}  // namespace engine::media
