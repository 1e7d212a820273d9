// Draws a UI tree with an SDL renderer, the same code for a window (GPU or software) and for the
// headless software target. Each Draw walks the active nodes in sibling order (children over
// their parent, later siblings over earlier ones; the UI root's "Common" layer is drawn before
// "PopUI"), with the 1920 × 1080 canvas scaled to the output by a CanvasScaler.
//
// Has: Image (sprite, tint and alpha, the pressed tint of a Button on its node, preserve-aspect,
// horizontal, vertical and radial fills, nine-slice borders; without a sprite a filled rect),
// RawImage (any Texture, re-uploaded in place when its revision changes), Text (SDL2_ttf, one
// CJK font face, size, colour, alignment, wrapping in its rect, the visible-character count over
// a layout of the whole text, a glyph cache and a layout cache so unchanged text costs no
// rasterising and no layout), the text or placeholder of an InputField, ParticleEmitter
// particles, ScrollRect viewports clipping their subtree (nested clips intersect). Scaled and
// rotated sprites are filtered linearly.
// Lacks: rotation of nodes (the rect transform has none), masks other than ScrollRect, rich text,
// kerning and shaping (glyphs are placed by their advances), a caret in input fields, Toggle and
// Slider graphics beyond their nodes' own images.
//
// Bad input never stops drawing; each fault is logged once, not per frame: a font that cannot be
// opened (no text is drawn), an Image whose sprite did not load (its rect is drawn in its tint),
// a picture without valid pixels, a node with a drawable component and a zero-sized rect, a text
// longer than maxTextCharacters (only that many are laid out), an output smaller than 32 × 18.
//
// Per-frame cost: an unchanged frame allocates nothing; layouts and textures are kept while they
// are drawn and dropped some seconds after they were last drawn.
// Main thread only; the SDL renderer must outlive this.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/CanvasScaler.h"
#include "engine/render/DrawList.h"
#include "engine/render/GlyphCache.h"
#include "engine/render/ScaledCopies.h"
#include "engine/render/TextLayout.h"
#include "engine/render/TextureCache.h"
#include "engine/render/WarnOnce.h"
#include "engine/ui/Color.h"
#include "engine/ui/Node.h"

namespace engine::ui {
class Image;
class InputField;
class ParticleEmitter;
class RawImage;
class Text;
}  // namespace engine::ui

namespace engine::render {

struct RendererOptions {
    FontFace font;
    float matchWidthOrHeight = 0.5f;
    SDL_Color background{0, 0, 0, 255};  // around the canvas when the aspect differs
    int maxTextCharacters = 16384;
};

class UiRenderer {
  public:
    explicit UiRenderer(SDL_Renderer* renderer, RendererOptions options = {});
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Clears the output and draws the active tree under `root` (nothing when root is inactive).
    // Does not present.
    void Draw(const ui::Node& root);
    // The two halves of Draw: build the frame's draw list, then issue it.
    void Build(const ui::Node& root);
    void Submit();

    const DrawList& LastFrame() const { return list_; }
    // Scaled to the output as of the last Build.
    const CanvasScaler& Scaler() const { return scaler_; }
    GlyphCache& Glyphs() { return glyphs_; }
    TextureCache& Textures() { return textures_; }
    const RendererOptions& Options() const { return options_; }
    std::int64_t FrameCount() const { return frame_; }

  private:
    struct TextEntry {
        std::string text;
        int pixelSize = 0;
        TextBox box;
        ui::TextAlignment alignment;
        std::uint64_t generation = 0;
        std::int64_t lastUsed = 0;
        bool built = false;
        TextLayout layout;
    };
    struct TextStyle {
        float fontSize;
        ui::Color color;
        ui::TextAlignment alignment;
        int visible;  // code points shown, -1 all
    };

    void DrawNode(const ui::Node& node);
    // `size` is node.Size(), worked out once per node: each call walks up to the root.
    void DrawImage(const ui::Node& node, const ui::Image& image, const ScreenRect& rect,
                   ui::Vec2 size);
    void DrawRawImage(const ui::Node& node, const ui::RawImage& raw, const ScreenRect& rect,
                      ui::Vec2 size);
    void DrawText(const ui::Node& node, const void* key, std::string_view value,
                  const TextStyle& style, const ScreenRect& rect, ui::Vec2 size);
    void DrawInputField(const ui::Node& node, const ui::InputField& field, const ScreenRect& rect,
                        ui::Vec2 size);
    void DrawParticles(const ui::Node& node, const ui::ParticleEmitter& emitter,
                       const ScreenRect& rect, ui::Vec2 size);
    void DrawRadial(const ui::Node& node, const ui::Image& image, const CachedTexture& texture,
                    const ScreenRect& rect, SDL_Color color);

    // The whole texture into `dest`, turned by `angle` (degrees clockwise on the screen) and
    // mirrored with `flipX`, clipped to the current clip.
    void AddTurnedQuad(const ui::Node& node, const CachedTexture& texture, const ScreenRect& dest,
                       SDL_Color color, double angle, bool flipX);
    // A copy of `source` (sprite pixels) into `dest`, or a fill without a texture, clipped to
    // the current viewport.
    // With `steady`, a software renderer may copy from a scaled copy kept for that size.
    void AddQuad(const ui::Node& node, const CachedTexture& texture, const SDL_FRect& source,
                 const ScreenRect& dest, SDL_Color color, int glyphIndex = -1, bool steady = false);
    TextLayout* LayoutFor(const void* key, std::string_view value, int pixelSize, TextBox box,
                          ui::TextAlignment alignment);
    bool ZeroSized(const ui::Node& node, ui::Vec2 size);
    void CheckOutputSize(int width, int height);
    void Sweep();

    SDL_Renderer* renderer_;
    RendererOptions options_;
    CanvasScaler scaler_;
    GlyphCache glyphs_;
    TextureCache textures_;
    std::unique_ptr<ScaledCopies> scaled_;  // software renderers only
    DrawList list_;
    std::unordered_map<const void*, TextEntry> texts_;
    WarnOnce warned_;
    SDL_Rect clip_{};
    bool clipped_ = false;
    bool outputTooSmall_ = false;
    std::int64_t frame_ = 0;
};

}  // namespace engine::render
