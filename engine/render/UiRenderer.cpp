/*
 * Walks the UI tree depth first, turns each visible component into draw commands and then plays
 * the list on the SDL renderer. Build fills the list and Submit draws it, so Build has to come
 * first. The recursion shares clip_ and clipped_, which a ScrollRect narrows for its children,
 * while frame_ stamps the texture, scaled-copy and text-layout caches so that Sweep can tell what
 * is idle. Upright quads are cropped to the clip here; turned quads and radial fans carry the clip
 * in their command instead.
 */
#include "engine/render/UiRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/ImageShapes.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ParticleEmitter.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace engine::render {

namespace {

// Warnings are keyed by different objects: kZeroSize by the node, kMissingSprite by the Image,
// kTextTooLong by the key of the text's layout.
enum Problem { kZeroSize = 1, kMissingSprite, kTextTooLong };

constexpr int kMinOutputWidth = 32;
constexpr int kMinOutputHeight = 18;
constexpr std::int64_t kSweepEvery = 60;   // frames
constexpr std::int64_t kIdleFrames = 300;  // a layout or texture not drawn this long goes

// Clamping comes first because the cast would wrap: 1.2 would become 306 and then 50. A value of
// 0.5 gives 127.5, rounded to 128.
std::uint8_t Channel(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
}

SDL_Color ToSdl(const ui::Color& c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

ui::Color Multiply(const ui::Color& a, const ui::Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Rects that do not meet give a size of 0, never a negative one: spans 0 to 10 and 20 to 30 give x
// 20 and width 0. Callers test the size, not the position.
SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// Edges rounded to whole pixels, so neighbouring rects meet without gaps or overlaps.
SDL_Rect Snap(const ScreenRect& r) {
    // Rects from 0 to 10.4 and from 10.4 to 20.6 become 0 to 10 and 10 to 21. Rounding the second
    // width by itself (10.2 to 10) would leave column 20 uncovered.
    const int x0 = static_cast<int>(std::lround(r.x));
    const int y0 = static_cast<int>(std::lround(r.y));
    const int x1 = static_cast<int>(std::lround(r.x + r.width));
    const int y1 = static_cast<int>(std::lround(r.y + r.height));
    return {x0, y0, x1 - x0, y1 - y0};
}

// Strict comparisons: a rect that only touches the clip's edge does not overlap it. Used for the
// commands that are not cropped here.
bool Overlaps(const ScreenRect& r, const SDL_Rect& clip) {
    return r.x < clip.x + clip.w && r.y < clip.y + clip.h && r.x + r.width > clip.x &&
           r.y + r.height > clip.y;
}

}  // namespace

// The scaler and the glyph cache read options_, not the moved-from parameter, so options_ must be
// declared before them in the class.
UiRenderer::UiRenderer(SDL_Renderer* renderer, RendererOptions options)
    : renderer_(renderer),
      options_(std::move(options)),
      scaler_(options_.matchWidthOrHeight),
      glyphs_(renderer, options_.font),
      textures_(renderer) {
    // Stays null on a GPU renderer, which is why each use of scaled_ tests it first.
    if (textures_.Software())
        scaled_ = std::make_unique<ScaledCopies>(renderer);
}

UiRenderer::~UiRenderer() = default;

void UiRenderer::Draw(const ui::Node& root) {
    Build(root);
    Submit();
}

void UiRenderer::Build(const ui::Node& root) {
    // Advanced before the walk, so everything drawn in this pass is stamped with the same number.
    ++frame_;
    glyphs_.BeginFrame();
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    CheckOutputSize(width, height);
    scaler_.SetScreenSize(width, height);
    list_.Clear();
    // At least 1 × 1, because DrawNode skips the children under an empty clip and the walk would
    // end at the root when the output has no size.
    clip_ = {0, 0, std::max(width, 1), std::max(height, 1)};
    clipped_ = false;
    DrawNode(root);
    // Runs after the walk, when what this frame used already carries the current stamp; the queued
    // commands still point at those textures until Submit. With a sweep each 60 frames, a layout
    // last used at frame 10 goes at frame 360, the first sweep where 10 < frame - 300.
    if (frame_ % kSweepEvery == 0)
        Sweep();
}

// The commands hold raw texture pointers, so this has to run before those textures are dropped or
// recreated.
void UiRenderer::Submit() {
    SDL_RenderSetClipRect(renderer_, nullptr);
    const SDL_Color& bg = options_.background;
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, bg.a);
    SDL_RenderClear(renderer_);
    list_.Submit(renderer_);
}

void UiRenderer::CheckOutputSize(int width, int height) {
    const bool small = width < kMinOutputWidth || height < kMinOutputHeight;
    // Warns on the change from large enough to small, not on each frame. An output of 30 × 200 is
    // small by its width alone; once it has grown again, the next shrink warns anew.
    if (small && !outputTooSmall_)
        log::Warning(
            "Render output is {} × {} pixels, too small to show the UI ({} × {} at "
            "least); drawing goes on",
            width, height, kMinOutputWidth, kMinOutputHeight);
    outputTooSmall_ = small;
}

void UiRenderer::Sweep() {
    // Scaled copies first: they are keyed by the textures the cache may drop.
    if (scaled_)
        scaled_->Sweep(frame_, kIdleFrames);
    textures_.Sweep(frame_, kIdleFrames);
    for (auto it = texts_.begin(); it != texts_.end();) {
        // The warning is forgotten along with the layout, so a text that comes back after a long
        // pause, or another component at the same address, can be reported again.
        if (it->second.lastUsed < frame_ - kIdleFrames) {
            warned_.Forget(it->first, kTextTooLong);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

// Takes the size in canvas units, before any scale. The answer is the same on each call and only
// the log is limited to once per node. Callers first return for graphics that are invisible
// anyway, so a fully transparent one with no size is not reported.
bool UiRenderer::ZeroSized(const ui::Node& node, ui::Vec2 size) {
    if (size.x > 0 && size.y > 0)
        return false;
    if (warned_.First(&node, kZeroSize))
        log::Warning("{} has a graphic but its rect is {} × {}; nothing is drawn", node.Path(),
                     size.x, size.y);
    return true;
}

// Draws the node's own components in a fixed order and then its children in index order, so later
// siblings and deeper nodes end up on top. An inactive or destroyed node takes its whole subtree
// with it.
void UiRenderer::DrawNode(const ui::Node& node) {
    if (!node.ActiveSelf() || node.IsDestroyed())
        return;
    const ui::Rect world = node.WorldRect();
    const ScreenRect rect = scaler_.CanvasToScreen(world);
    const ui::Vec2 size = node.Size();
    if (const auto* image = node.GetComponent<ui::Image>(); image && image->Enabled())
        DrawImage(node, *image, rect, size);
    if (const auto* raw = node.GetComponent<ui::RawImage>(); raw && raw->Enabled())
        DrawRawImage(node, *raw, rect, size);
    if (const auto* text = node.GetComponent<ui::Text>(); text && text->Enabled()) {
        // The component's address is the key of the cached layout. A negative visible count means
        // all characters.
        DrawText(node, text, text->Value(),
                 {text->fontSize, text->color, text->alignment, text->VisibleCharacters()}, rect,
                 size);
    }
    if (const auto* field = node.GetComponent<ui::InputField>(); field && field->Enabled())
        DrawInputField(node, *field, rect, size);
    if (const auto* emitter = node.GetComponent<ui::ParticleEmitter>();
        emitter && emitter->Enabled())
        DrawParticles(node, *emitter, rect, size);
    if (node.ChildCount() == 0)
        return;

    // Saved on the stack of this call, so nested ScrollRects each restore what their parent had.
    const SDL_Rect outerClip = clip_;
    const bool outerClipped = clipped_;
    if (const auto* scroll = node.GetComponent<ui::ScrollRect>(); scroll && scroll->Enabled()) {
        // Intersecting with the current clip means an inner ScrollRect can only narrow the area,
        // never reach outside an outer one. The node's own graphics were queued above and are not
        // cut by it.
        clip_ = Intersect(clip_, Snap(rect));
        clipped_ = true;
    }
    // With nothing visible the whole subtree is skipped, so its layouts and textures get no new
    // stamp and age towards the sweep.
    if (clip_.w > 0 && clip_.h > 0) {
        for (size_t i = 0; i < node.ChildCount(); ++i)
            DrawNode(node.Child(i));
    }
    clip_ = outerClip;
    clipped_ = outerClipped;
}

// Queues an upright quad, cropped to clip_ by shrinking both rect and source, so the command needs
// no clip of its own. Without a texture it becomes a solid fill. The steady flag allows a copy
// already scaled to the final size.
void UiRenderer::AddQuad(const ui::Node& node, const CachedTexture& texture,
                         const SDL_FRect& source, const ScreenRect& dest, SDL_Color color,
                         int glyphIndex, bool steady) {
    if (color.a == 0)
        return;
    const SDL_Rect full = Snap(dest);
    // Drops mirrored rects, whose size is negative, and slivers: one from 10.0 to 10.4 snaps to
    // width 0.
    if (full.w <= 0 || full.h <= 0)
        return;
    const SDL_Rect shown = Intersect(full, clip_);
    if (shown.w <= 0 || shown.h <= 0)
        return;
    DrawCommand c;
    c.node = &node;
    c.glyphIndex = glyphIndex;
    c.color = color;
    c.dest = {static_cast<float>(shown.x), static_cast<float>(shown.y), static_cast<float>(shown.w),
              static_cast<float>(shown.h)};
    if (!texture.texture) {
        c.kind = DrawCommand::Kind::Fill;
        c.opaque = color.a == 255;
        list_.Add(c);
        return;
    }
    // Glyph pages come without a picture, so they skip this branch.
    if (steady && scaled_ && texture.picture) {
        const SDL_Rect whole{
            static_cast<int>(std::lround(source.x)), static_cast<int>(std::lround(source.y)),
            static_cast<int>(std::lround(source.w)), static_cast<int>(std::lround(source.h))};
        // At equal sizes there is nothing to scale and the original texture is copied directly.
        if (whole.w != full.w || whole.h != full.h) {
            if (SDL_Texture* ready = scaled_->Get(*texture.picture, texture.texture, whole, full.w,
                                                  full.h, frame_)) {
                c.kind = DrawCommand::Kind::Copy;
                c.texture = ready;
                // The copy is as large as the full rect, so its source is counted in screen
                // pixels: a rect at x 100 cut by a clip starting at 130 reads from column 30.
                c.source = {shown.x - full.x, shown.y - full.y, shown.w, shown.h};
                c.opaque = texture.opaque && color.a == 255;
                list_.Add(c);
                return;
            }
        }
    }
    // The visible part of the source, in proportion to the visible part of the rect.
    const float fx = source.w / static_cast<float>(full.w);
    const float fy = source.h / static_cast<float>(full.h);
    // Both edges are mapped and rounded, not the size. A source 64 wide shown 128 wide has fx 0.5;
    // with its left 32 pixels cut off, it is read from 16 to 64.
    const int sx0 = static_cast<int>(std::lround(source.x + (shown.x - full.x) * fx));
    const int sy0 = static_cast<int>(std::lround(source.y + (shown.y - full.y) * fy));
    const int sx1 = static_cast<int>(std::lround(source.x + (shown.x + shown.w - full.x) * fx));
    const int sy1 = static_cast<int>(std::lround(source.y + (shown.y + shown.h - full.y) * fy));
    c.kind = DrawCommand::Kind::Copy;
    c.texture = texture.texture;
    // Strong magnification can round both edges to the same column: 4 source pixels over 400 give
    // fx 0.01, and a visible part of 10 pixels maps to 0 and 0. One pixel is kept so that the copy
    // is not empty.
    c.source = {sx0, sy0, std::max(sx1 - sx0, 1), std::max(sy1 - sy0, 1)};
    c.opaque = texture.opaque && color.a == 255;
    list_.Add(c);
}

// Picks one way to draw, in this order: nine-slice when the image has a border, radial fan,
// mirrored copy, then a plain or linearly filled quad. A bordered image returns early, so its
// aspect and partial fill settings are not applied.
void UiRenderer::DrawImage(const ui::Node& node, const ui::Image& image, const ScreenRect& rect,
                           ui::Vec2 size) {
    ui::Color tint = image.color;
    // The pressed colour multiplies the tint, alpha included: 0.8 over 0.5 gives 0.4. This comes
    // before the alpha test, so a pressed colour with alpha 0 hides the image.
    if (const auto* button = node.GetComponent<ui::Button>(); button && button->Pressed())
        tint = Multiply(tint, button->pressedColor);
    const SDL_Color color = ToSdl(tint);
    if (color.a == 0 || image.FillAmount() <= 0)
        return;
    if (ZeroSized(node, size))
        return;
    CachedTexture texture;
    // A sprite that cannot be uploaded draws nothing, while an image with no sprite at all goes on
    // and fills its rect with the colour.
    if (image.Sprite()) {
        texture = textures_.Get(image.Sprite(), frame_);
        if (!texture.texture)
            return;  // logged by the cache
    } else if (!image.SpriteAddress().empty() && warned_.First(&image, kMissingSprite)) {
        log::Warning("{}: sprite {} is not loaded; its rect is drawn in its colour", node.Path(),
                     image.SpriteAddress());
    }
    const SDL_FPoint spriteSize = texture.texture ? SDL_FPoint{static_cast<float>(texture.width),
                                                               static_cast<float>(texture.height)}
                                                  : SDL_FPoint{1, 1};
    const SDL_FRect whole{0, 0, spriteSize.x, spriteSize.y};

    // ZeroSized has returned for a size of 0, so the divisions below are defined. A node 200 units
    // wide shown 300 pixels wide gives 1.5 pixels per unit.
    if (texture.texture && image.border.Any()) {
        // Sprite pixels are canvas units of the node: scaled with the node and the canvas.
        const SDL_FPoint perUnit{rect.width / std::fabs(size.x), rect.height / std::fabs(size.y)};
        std::array<ImageQuad, 9> quads;
        const int count = SliceQuads(rect, spriteSize, image.border, perUnit, quads);
        for (int i = 0; i < count; ++i)
            AddQuad(node, texture, quads[i].source, quads[i].dest, color, -1, true);
        return;
    }
    ScreenRect dest = rect;
    if (texture.texture && image.preserveAspect)
        dest = FitAspect(rect, spriteSize.x / spriteSize.y);
    if (image.FillAmount() < 1 && image.fillMethod == ui::FillMethod::Radial360) {
        DrawRadial(node, image, texture, dest, color);
        return;
    }
    if (texture.texture && node.Transform().localScale.x < 0 && image.FillAmount() >= 1) {
        // A negative horizontal scale of its own mirrors the picture (a speech bubble turned to
        // the speaker on the right).
        AddTurnedQuad(node, texture, dest, color, 0, true);
        return;
    }
    ImageQuad quad{whole, dest};
    if (image.FillAmount() < 1)
        quad = FillQuad(quad, image.fillMethod, image.fillOrigin, image.FillAmount());
    AddQuad(node, texture, quad.source, quad.dest, color, -1, true);
}

// Cuts the fill into triangles around the fan's first point and queues them as one geometry
// command.
void UiRenderer::DrawRadial(const ui::Node& node, const ui::Image& image,
                            const CachedTexture& texture, const ScreenRect& rect, SDL_Color color) {
    if (!Overlaps(rect, clip_))
        return;
    std::array<SDL_FPoint, 7> fan;
    const int points = RadialFan(image.FillAmount(), image.fillOrigin, image.fillClockwise, fan);
    if (points < 3)
        return;
    std::array<SDL_Vertex, 3 * 6> vertices;
    int count = 0;
    // A fan point in 0 to 1 serves twice, as the position inside the rect and as the normalised
    // texture coordinate, so the picture stays in place while the fill grows.
    auto vertex = [&](SDL_FPoint unit) {
        return SDL_Vertex{
            {rect.x + unit.x * rect.width, rect.y + unit.y * rect.height}, color, {unit.x, unit.y}};
    };
    // Each pair of neighbouring outline points closes a triangle with fan[0]: 4 points give 2
    // triangles and 6 vertices, and the full 7 points give 15, within the array's 18.
    for (int i = 1; i + 1 < points; ++i) {
        vertices[count++] = vertex(fan[0]);
        vertices[count++] = vertex(fan[i]);
        vertices[count++] = vertex(fan[i + 1]);
    }
    DrawCommand c;
    c.kind = DrawCommand::Kind::Geometry;
    c.node = &node;
    c.texture = texture.texture;
    c.color = color;
    // The dest below is the whole rect although the fan may paint only part of it, so the command
    // must not count as covering it.
    c.opaque = false;
    c.clipped = clipped_;
    c.clip = clip_;
    c.firstVertex = list_.AddVertices(std::span<const SDL_Vertex>(vertices.data(), count));
    c.vertexCount = count;
    c.dest = {rect.x, rect.y, rect.width, rect.height};
    list_.Add(c);
}

void UiRenderer::DrawRawImage(const ui::Node& node, const ui::RawImage& raw, const ScreenRect& rect,
                              ui::Vec2 size) {
    const SDL_Color color = ToSdl(raw.color);
    // Tested before the cache is asked, so a hidden picture that keeps changing costs no uploads.
    // Unlike an Image, a RawImage without a texture draws nothing.
    if (color.a == 0 || !raw.texture)
        return;
    if (ZeroSized(node, size))
        return;
    const CachedTexture texture = textures_.Get(raw.texture, frame_);
    if (!texture.texture)
        return;
    const SDL_FRect whole{0, 0, static_cast<float>(texture.width),
                          static_cast<float>(texture.height)};
    AddQuad(node, texture, whole, rect, color);
}

// Returns the layout kept for this key, built again only when something it depends on differs. The
// text is compared last, after the cheap tests.
TextLayout* UiRenderer::LayoutFor(const void* key, std::string_view value, int pixelSize,
                                  TextBox box, ui::TextAlignment alignment) {
    TextEntry& entry = texts_[key];
    entry.lastUsed = frame_;
    if (entry.built && entry.pixelSize == pixelSize && entry.box == box &&
        entry.alignment == alignment && entry.generation == glyphs_.Generation() &&
        entry.text == value)
        return &entry.layout;
    entry.text.assign(value);
    entry.pixelSize = pixelSize;
    entry.box = box;
    entry.alignment = alignment;
    // The layout stores pointers to glyphs, so it is tied to the generation they came from. Taken
    // before Build: if building moves the generation on, the next call sees a difference and lays
    // out again.
    entry.generation = glyphs_.Generation();
    entry.built = true;
    entry.layout.Build(glyphs_, value, pixelSize, box, alignment, options_.maxTextCharacters);
    return &entry.layout;
}

// Works in two scales: the layout is made in pixels of the rasterised font size, then each glyph
// is stretched into the rect on the screen. Text and InputField both draw through it.
void UiRenderer::DrawText(const ui::Node& node, const void* key, std::string_view value,
                          const TextStyle& style, const ScreenRect& rect, ui::Vec2 size) {
    const SDL_Color color = ToSdl(style.color);
    if (value.empty() || color.a == 0 || style.visible == 0 || !glyphs_.Ready())
        return;
    if (ZeroSized(node, size))
        return;
    // Glyphs are rasterised at their size on the screen, leaving out node scales (a scale tween
    // stretches them instead of rasterising a new size every frame).
    const float exact = style.fontSize * scaler_.Scale();
    if (exact < 1.5f)
        return;  // not legible: nothing to rasterise
    // With font size 30 and canvas scale 1.25, exact is 37.5 and pixelSize 38, unless capped, so
    // raster is about 0.987. A node 400 units wide then gets a box of 500 / 0.987, about 507
    // pixels: the box grows with the glyphs, so lines break nearly as they would at the exact
    // size.
    const int pixelSize = std::min(static_cast<int>(std::lround(exact)), GlyphCache::kMaxPixelSize);
    const float raster = exact / static_cast<float>(pixelSize);
    const TextBox box{static_cast<int>(std::lround(std::fabs(size.x) * scaler_.Scale() / raster)),
                      static_cast<int>(std::lround(std::fabs(size.y) * scaler_.Scale() / raster))};
    if (box.width <= 0 || box.height <= 0)
        return;
    TextLayout* layout = LayoutFor(key, value, pixelSize, box, style.alignment);
    if (layout->CodePointCount() > options_.maxTextCharacters && warned_.First(key, kTextTooLong))
        log::Warning("{}: text of {} characters; only the first {} are laid out and drawn",
                     node.Path(), layout->CodePointCount(), options_.maxTextCharacters);
    // The rect includes the node's scales and the box does not, so the ratio carries them along
    // with the rounding or capping of the font size.
    const float px = rect.width / static_cast<float>(box.width);
    const float py = rect.height / static_cast<float>(box.height);
    // Lines below the viewport are not looked at.
    const float bottom = static_cast<float>(clip_.y + clip_.h);
    for (const PlacedGlyph& g : layout->Glyphs()) {
        // Glyphs are in text order, so the first hidden one ends the loop. Indices count spaces
        // too: of "a b" with 2 visible, b has index 2 and only a is drawn.
        if (style.visible >= 0 && g.index >= style.visible)
            break;
        const SDL_Rect& src = g.glyph->source;
        const ScreenRect dest{rect.x + g.x * px, rect.y + g.y * py, src.w * px, src.h * py};
        if (dest.y > bottom)
            break;
        const SDL_FRect source{static_cast<float>(src.x), static_cast<float>(src.y),
                               static_cast<float>(src.w), static_cast<float>(src.h)};
        // Marked as not opaque, because the area around a glyph's ink has to blend with what lies
        // behind it.
        AddQuad(node, {g.glyph->page, nullptr, GlyphCache::kPageSize, GlyphCache::kPageSize, false},
                source, dest, color, g.index);
    }
}

void UiRenderer::DrawInputField(const ui::Node& node, const ui::InputField& field,
                                const ScreenRect& rect, ui::Vec2 size) {
    if (node.GetComponent<ui::Text>())
        return;  // a Text on the same node shows what the module put there
    const bool empty = field.Value().empty();
    const std::string& value = empty ? field.placeholder : field.Value();
    if (value.empty())
        return;
    // The field's own text, inset from its edges, a line as tall as fits.
    constexpr float kInset = 12;
    // A field 40 units high gets size 24; from 60 units upwards the size stays at 36.
    const float fontSize = std::min(36.0f, std::fabs(size.y) * 0.6f);
    // A quarter of the width at most, so a narrow field keeps half its width for text: 40 units
    // give an inset of 10 and leave 20.
    const float inset = std::min(kInset, std::fabs(size.x) / 4);
    const float perUnit = size.x != 0 ? rect.width / std::fabs(size.x) : 0;
    const ScreenRect inner{rect.x + inset * perUnit, rect.y, rect.width - 2 * inset * perUnit,
                           rect.height};
    const ui::Color color =
        empty ? ui::Color{0.5f, 0.5f, 0.5f, 0.8f} : ui::Color{0.2f, 0.2f, 0.2f, 1};
    // The rect was inset in pixels and the size is inset here in canvas units by the same amount.
    // They must shrink together, or DrawText would squeeze the glyphs.
    DrawText(node, &field, value,
             {fontSize, color, {ui::HorizontalAlignment::Left, ui::VerticalAlignment::Middle}, -1},
             inner, {std::fabs(size.x) - 2 * inset, size.y});
}

// Does not call ZeroSized: an emitter may sit on a node without a size, and the scales then come
// from the canvas and the node's own scale.
void UiRenderer::DrawParticles(const ui::Node& node, const ui::ParticleEmitter& emitter,
                               const ScreenRect& rect, ui::Vec2 size) {
    if (emitter.AliveCount() == 0)
        return;
    const ui::Vec2 pivot = node.Transform().pivot;
    // Canvas units of the node to screen pixels, with the node's scales.
    const float perUnitX = size.x != 0 ? rect.width / std::fabs(size.x)
                                       : scaler_.Scale() * node.Transform().localScale.x;
    const float perUnitY = size.y != 0 ? rect.height / std::fabs(size.y)
                                       : scaler_.Scale() * node.Transform().localScale.y;
    // Particle positions start at the pivot. Canvas y points up and screen y down, so a pivot y of
    // 0.25 lies at 0.75 of the height from the top.
    const ui::Vec2 origin{rect.x + rect.width * pivot.x, rect.y + rect.height * (1 - pivot.y)};
    CachedTexture texture;
    if (emitter.sprite) {
        texture = textures_.Get(emitter.sprite, frame_);
        if (!texture.texture)
            return;
    }
    const SDL_FRect whole{0, 0, static_cast<float>(texture.width),
                          static_cast<float>(texture.height)};
    for (const auto& p : emitter.Particles()) {
        if (!p.alive)
            continue;
        const SDL_Color color = ToSdl(emitter.ColorOf(p));
        const float side = emitter.SizeOf(p);
        const float w = side * perUnitX, h = side * perUnitY;
        // The position is the particle's centre: at 2 pixels per unit, a side of 10 gives w 20,
        // and position x 5 puts the left edge at origin.x + 10 - 10.
        const ScreenRect dest{origin.x + p.position.x * perUnitX - w / 2,
                              origin.y - p.position.y * perUnitY - h / 2, w, h};
        if (color.a == 0 || w <= 0 || h <= 0)
            continue;
        // A particle without a sprite is a plain fill, which has no angle, so its rotation is
        // ignored. Unturned ones take the route that crops here.
        if (!texture.texture || p.rotation == 0) {
            AddQuad(node, texture, whole, dest, color);
            continue;
        }
        // Counter-clockwise in the canvas is clockwise-negative on the screen.
        AddTurnedQuad(node, texture, dest, color, -p.rotation, false);
    }
}

// Queues the whole texture with an angle or a flip. Cropping the rect here would shift the centre
// it turns around and the part a flip shows, so the clip travels with the command.
void UiRenderer::AddTurnedQuad(const ui::Node& node, const CachedTexture& texture,
                               const ScreenRect& dest, SDL_Color color, double angle, bool flipX) {
    if (!Overlaps(dest, clip_))
        return;
    DrawCommand c;
    c.kind = DrawCommand::Kind::CopyRotated;
    c.node = &node;
    c.texture = texture.texture;
    c.source = {0, 0, texture.width, texture.height};
    c.dest = {dest.x, dest.y, dest.width, dest.height};
    c.color = color;
    c.angle = angle;
    c.flipX = flipX;
    c.clipped = clipped_;
    c.clip = clip_;
    list_.Add(c);
}

}  // namespace engine::render
