// For the software renderer: sprite regions kept ready at the size they are drawn. SDL's software
// renderer scales a blended, tinted copy with linear filtering through two temporary surfaces per
// call (two allocations and an extra pass every frame); a sprite drawn at the same size frame
// after frame (a stretched background, the slices of a frame) is scaled once here instead, with
// the same filter (SDL_SoftStretchLinear), and copied unscaled from then on.
//
// A size is kept once it has been asked for in two frames, so a scale tween, whose size changes
// every frame, is left to SDL. Copies not drawn for a while are dropped; at most kMaxBytes are
// kept. A GPU renderer scales for free and does not use this.
// Main thread only.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <unordered_map>

#include "engine/core/Texture.h"
#include "engine/render/SdlPointers.h"

namespace engine::render {

class ScaledCopies {
  public:
    static constexpr size_t kMaxBytes = 64u << 20;

    explicit ScaledCopies(SDL_Renderer* renderer) : renderer_(renderer) {}

    // `source` of `picture` (uploaded as `original`) scaled to width × height, or nullptr while
    // that size is new (draw it scaled instead).
    SDL_Texture* Get(const Texture& picture, SDL_Texture* original, SDL_Rect source, int width,
                     int height, std::int64_t frame);
    void Sweep(std::int64_t frame, std::int64_t idleFrames);

    size_t Count() const { return entries_.size(); }
    size_t Bytes() const { return bytes_; }

  private:
    struct Key {
        const SDL_Texture* original;
        int x, y, w, h;
        int width, height;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Entry {
        TexturePtr texture;
        std::uint64_t revision = 0;
        std::int64_t firstAsked = 0;
        std::int64_t lastUsed = 0;
    };

    bool Build(const Texture& picture, const Key& key, Entry& entry);

    SDL_Renderer* renderer_;
    std::unordered_map<Key, Entry, KeyHash> entries_;
    size_t bytes_ = 0;
};

}  // namespace engine::render
