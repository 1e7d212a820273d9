/*
 * Keeps streaming SDL textures in step with pictures whose pixels live in main memory. Get finds
 * the entry, compares it with the picture and calls Upload only on a difference; Upload checks the
 * pixels, creates or reuses the texture and copies the rows. The entry's width, height and
 * revision link the two: Upload writes them on success, Get on failure. Sweep must be given the
 * same frame counter as Get, because it measures idleness against the frames stamped there.
 */
#include "engine/render/TextureCache.h"

#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/PixelFormat.h"

namespace engine::render {

namespace {

enum Problem { kBadPixels = 1, kTooLarge, kCreateFailed };

}  // namespace

// The info struct starts zeroed, so if the query fails the limits stay 0 and the RGBA format is
// chosen.
TextureCache::TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    format_ = software_ ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGBA32;
    maxWidth_ = info.max_texture_width;
    maxHeight_ = info.max_texture_height;
}

CachedTexture TextureCache::Get(const std::shared_ptr<const Texture>& picture, std::int64_t frame) {
    if (!picture)
        return {};
    const Texture& pixels = *picture;
    auto [it, added] = entries_.try_emplace(picture.get());
    Entry& entry = it->second;
    // The same address may now hold another picture: the old one's weak pointer has expired.
    const bool samePicture = !added && entry.picture.lock() == picture;
    const bool changed = !samePicture || entry.revision != pixels.revision ||
                         entry.width != pixels.width || entry.height != pixels.height;
    if (changed) {
        entry.picture = picture;
        // Upload compares the entry's old size with the new one to decide on reuse, so the size
        // must not be overwritten before this call.
        entry.failed = !Upload(pixels, entry);
        if (entry.failed) {
            // Not tried again until the picture changes.
            entry.texture.reset();
            // A failed Upload leaves these untouched; unrecorded, they could make the entry look
            // changed at the next Get.
            entry.revision = pixels.revision;
            entry.width = pixels.width;
            entry.height = pixels.height;
        }
    }
    entry.lastUsed = frame;
    return {entry.texture.get(), &pixels, entry.width, entry.height, entry.opaque};
}

bool TextureCache::Upload(const Texture& picture, Entry& entry) {
    // Negative sizes are clamped before the cast, which would wrap them to huge values. A 4 × 2
    // picture needs 4 * 2 * 4 = 32 bytes.
    const size_t need = static_cast<size_t>(std::max(picture.width, 0)) *
                        static_cast<size_t>(std::max(picture.height, 0)) * 4;
    if (picture.Empty() || picture.rgba.size() < need) {
        if (warned_.First(&picture, kBadPixels))
            log::Warning("Picture {} × {} with {} bytes of pixels ({} needed) is not drawn",
                         picture.width, picture.height, picture.rgba.size(), need);
        return false;
    }
    if ((maxWidth_ > 0 && picture.width > maxWidth_) ||
        (maxHeight_ > 0 && picture.height > maxHeight_)) {
        if (warned_.First(&picture, kTooLarge))
            log::Warning("Picture {} × {} is larger than the renderer's {} × {}; not drawn",
                         picture.width, picture.height, maxWidth_, maxHeight_);
        return false;
    }
    if (!entry.texture || entry.width != picture.width || entry.height != picture.height) {
        entry.texture.reset(SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_STREAMING,
                                              picture.width, picture.height));
        if (!entry.texture) {
            if (warned_.First(&picture, kCreateFailed))
                log::Error("No texture for a picture {} × {}: {}", picture.width, picture.height,
                           SDL_GetError());
            return false;
        }
        SDL_SetTextureScaleMode(entry.texture.get(), SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
    }
    void* target = nullptr;
    int pitch = 0;
    // This error does not go through warned_, but Get remembers the failure, so it is logged at
    // most once per change of the picture.
    if (SDL_LockTexture(entry.texture.get(), nullptr, &target, &pitch) != 0) {
        log::Error("Texture upload failed: {}", SDL_GetError());
        return false;
    }
    bool opaque = true;
    const size_t rowBytes = static_cast<size_t>(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* from = picture.Pixel(0, y);
        // The locked pitch can exceed width * 4, so rows are placed by pitch and copied one at a
        // time.
        auto* to = static_cast<std::uint8_t*>(target) + static_cast<size_t>(y) * pitch;
        if (format_ == SDL_PIXELFORMAT_ARGB8888) {
            opaque &= SwapRedBlue(from, to, static_cast<size_t>(picture.width));
        } else {
            std::memcpy(to, from, rowBytes);
            // Alpha is the fourth byte of a pixel: a row of 2 pixels checks bytes 3 and 7.
            for (size_t i = 3; i < rowBytes; i += 4)
                opaque &= from[i] == 0xFF;
        }
    }
    SDL_UnlockTexture(entry.texture.get());
    entry.width = picture.width;
    entry.height = picture.height;
    entry.revision = picture.revision;
    entry.opaque = opaque;
    ++uploads_;
    return true;
}

void TextureCache::Sweep(std::int64_t frame, std::int64_t idleFrames) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // At frame 1000 with 300 idle frames, an entry last used at 700 stays and one from 699
        // goes.
        if (it->second.picture.expired() || it->second.lastUsed < frame - idleFrames) {
            warned_.Forget(it->first, kBadPixels);
            warned_.Forget(it->first, kTooLarge);
            warned_.Forget(it->first, kCreateFailed);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::render
