/*
 * Stores vertices in one shared array and replays the recorded commands against an SDL renderer.
 * Commands refer to their vertices by index, so vertices are appended first and the returned index
 * goes into the command. Replay runs in list order, so later commands draw over earlier ones.
 * Blend mode, tint and clip persist in SDL between calls, so each command sets the state it
 * depends on.
 */
#include "engine/render/DrawList.h"

namespace engine::render {

int DrawList::AddVertices(std::span<const SDL_Vertex> vertices) {
    // An index stays valid when the vector reallocates, where a pointer would not.
    const int first = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    return first;
}

void DrawList::Submit(SDL_Renderer* renderer) const {
    bool clipping = false;
    for (const DrawCommand& c : commands_) {
        const bool wantClip = c.clipped && (c.kind == DrawCommand::Kind::CopyRotated ||
                                            c.kind == DrawCommand::Kind::Geometry);
        // Set anew for each clipped command, since neighbours may carry different rectangles; the
        // flag makes the reset below happen once when clipping ends.
        if (wantClip) {
            SDL_RenderSetClipRect(renderer, &c.clip);
            clipping = true;
        } else if (clipping) {
            SDL_RenderSetClipRect(renderer, nullptr);
            clipping = false;
        }
        const SDL_BlendMode blend = c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        switch (c.kind) {
            case DrawCommand::Kind::Fill:
                SDL_SetRenderDrawBlendMode(renderer, blend);
                SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderFillRectF(renderer, &c.dest);
                break;
            case DrawCommand::Kind::Copy:
            case DrawCommand::Kind::CopyRotated:
                // These settings live on the texture itself, so a texture shared by several
                // commands still has the last one's tint and alpha.
                SDL_SetTextureBlendMode(c.texture, blend);
                SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(c.texture, c.color.a);
                // The null centre makes SDL rotate about the middle of `dest`.
                if (c.kind == DrawCommand::Kind::Copy)
                    SDL_RenderCopyF(renderer, c.texture, &c.source, &c.dest);
                else
                    SDL_RenderCopyExF(renderer, c.texture, &c.source, &c.dest, c.angle, nullptr,
                                      c.flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
                break;
            case DrawCommand::Kind::Geometry:
                if (c.texture) {
                    SDL_SetTextureBlendMode(c.texture, blend);
                    // Resets a tint that an earlier copy may have left on the same texture;
                    // geometry takes its colours from the vertices, and `color` is not used.
                    SDL_SetTextureColorMod(c.texture, 255, 255, 255);
                    SDL_SetTextureAlphaMod(c.texture, 255);
                } else {
                    SDL_SetRenderDrawBlendMode(renderer, blend);
                }
                // Without an index array SDL takes the vertices in threes, one triangle each, so a
                // quad needs six.
                SDL_RenderGeometry(renderer, c.texture, vertices_.data() + c.firstVertex,
                                   c.vertexCount, nullptr, 0);
                break;
        }
    }
    // Needed when the last command was clipped, as no later one switched clipping off.
    if (clipping)
        SDL_RenderSetClipRect(renderer, nullptr);
}

}  // namespace engine::render
