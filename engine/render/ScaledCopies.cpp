/*
 * Keeps sprite regions scaled to their drawn size, one entry per texture, region and size. Get
 * records the request and calls Build once the entry is old enough and the byte budget allows it;
 * until then it returns nullptr. Sweep drops entries that are no longer asked for. bytes_ has to
 * change with every texture made or released, since Get checks it against kMaxBytes.
 */
#include "engine/render/ScaledCopies.h"

#include <functional>

#include "engine/render/PixelFormat.h"

namespace engine::render {

size_t ScaledCopies::KeyHash::operator()(const Key& k) const {
    size_t h = std::hash<const void*>()(k.original);
    for (int v : {k.x, k.y, k.w, k.h, k.width, k.height})
        h = h * 1000003u ^ static_cast<size_t>(v);
    return h;
}

SDL_Texture* ScaledCopies::Get(const Texture& picture, SDL_Texture* original, SDL_Rect source,
                               int width, int height, std::int64_t frame) {
    if (source.w <= 0 || source.h <= 0 || width <= 0 || height <= 0 ||
        source.x + source.w > picture.width || source.y + source.h > picture.height)
        return nullptr;
    const Key key{original, source.x, source.y, source.w, source.h, width, height};
    auto [it, added] = entries_.try_emplace(key);
    Entry& entry = it->second;
    if (added)
        entry.firstAsked = frame;
    entry.lastUsed = frame;
    // The copy shows older pixels. Its bytes are given back, and the wait starts over, so a
    // rebuild comes in the next frame at the earliest.
    if (entry.texture && entry.revision != picture.revision) {
        bytes_ -= static_cast<size_t>(width) * height * 4;
        entry.texture.reset();
        entry.firstAsked = frame;  // changing pictures (video) are scaled by SDL
    }
    // First asked for in frame 10, a size is built in frame 11 or later. Eight copies of 1920 ×
    // 1080 (8,294,400 bytes each) fit the budget, a ninth does not. A failed Build leaves the
    // texture null, so a later Get tries again.
    if (!entry.texture && frame > entry.firstAsked &&
        bytes_ + static_cast<size_t>(width) * height * 4 <= kMaxBytes)
        Build(picture, key, entry);
    return entry.texture.get();
}

bool ScaledCopies::Build(const Texture& picture, const Key& key, Entry& entry) {
    SurfacePtr region(
        SDL_CreateRGBSurfaceWithFormat(0, key.w, key.h, 32, SDL_PIXELFORMAT_ARGB8888));
    SurfacePtr scaled(
        SDL_CreateRGBSurfaceWithFormat(0, key.width, key.height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!region || !scaled)
        return false;
    // Copying the region out first keeps the filter from blending in neighbouring sprite pixels at
    // its edges.
    for (int y = 0; y < key.h; ++y)
        SwapRedBlue(
            picture.Pixel(key.x, key.y + y),
            static_cast<std::uint8_t*>(region->pixels) + static_cast<size_t>(y) * region->pitch,
            static_cast<size_t>(key.w));
    if (SDL_SoftStretchLinear(region.get(), nullptr, scaled.get(), nullptr) != 0)
        return false;
    TexturePtr texture(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STATIC, key.width, key.height));
    if (!texture)
        return false;
    SDL_UpdateTexture(texture.get(), nullptr, scaled->pixels, scaled->pitch);
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    // The entry and the byte count change only once everything has succeeded.
    entry.texture = std::move(texture);
    entry.revision = picture.revision;
    bytes_ += static_cast<size_t>(key.width) * key.height * 4;
    return true;
}

void ScaledCopies::Sweep(std::int64_t frame, std::int64_t idleFrames) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        const Entry& e = it->second;
        // A size asked for once and not again (a tween passing through) goes at once.
        const bool stale = e.texture ? e.lastUsed < frame - idleFrames : e.lastUsed < frame - 1;
        if (stale) {
            if (e.texture)
                bytes_ -= static_cast<size_t>(it->first.width) * it->first.height * 4;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::render
