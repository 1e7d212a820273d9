// The SDL textures of the engine's pictures (sprites, RawImage textures, particles), keyed by the
// picture. A picture is uploaded on first use and again only when its pointer or its revision
// changed (video, camera and painting bump the revision); an update of the same size goes into
// the existing streaming texture, so a playing video allocates nothing per frame. Textures whose
// picture has gone, or that have not been drawn for a while, are dropped by Sweep.
//
// Headless (software renderer) textures are ARGB8888, converted on upload; GPU ones RGBA as the
// engine stores them. A picture that cannot be uploaded (no pixels, fewer bytes than its size,
// larger than the renderer allows) is logged once and not drawn.
// Main thread only.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/core/Texture.h"
#include "engine/render/SdlPointers.h"
#include "engine/render/WarnOnce.h"

namespace engine::render {

struct CachedTexture {
    SDL_Texture* texture = nullptr;
    const Texture* picture = nullptr;  // its pixels, while the caller holds the picture
    int width = 0;
    int height = 0;
    bool opaque = false;  // every pixel has alpha 255: drawn without blending when untinted
};

class TextureCache {
  public:
    explicit TextureCache(SDL_Renderer* renderer);

    // The texture for `picture` at `frame`; texture null when it cannot be drawn.
    CachedTexture Get(const std::shared_ptr<const Texture>& picture, std::int64_t frame);
    // Drops textures whose picture is gone or that were last drawn before `frame - idleFrames`.
    void Sweep(std::int64_t frame, std::int64_t idleFrames = 300);

    size_t Count() const { return entries_.size(); }
    // Uploads so far (first uploads and re-uploads), for tests.
    std::uint64_t Uploads() const { return uploads_; }
    bool Software() const { return software_; }

  private:
    struct Entry {
        std::weak_ptr<const Texture> picture;
        TexturePtr texture;
        int width = 0;
        int height = 0;
        std::uint64_t revision = 0;
        std::int64_t lastUsed = 0;
        bool opaque = false;
        bool failed = false;
    };

    bool Upload(const Texture& picture, Entry& entry);

    SDL_Renderer* renderer_;
    bool software_ = false;
    Uint32 format_;
    int maxWidth_ = 0;  // 0: no limit
    int maxHeight_ = 0;
    std::unordered_map<const Texture*, Entry> entries_;
    WarnOnce warned_;
    std::uint64_t uploads_ = 0;
};

}  // namespace engine::render
