// One frame's drawing as a list of SDL draw calls, built by the UiRenderer from the UI tree and
// then submitted. Copies and fills are already clipped to their viewport on the CPU (so SDL never
// clips a scaled copy, which in software costs a temporary surface per call); geometry and
// rotated copies carry the clip rect for SDL. The list keeps its capacity from frame to frame:
// rebuilding an unchanged frame allocates nothing.
// Tests read it to see what each node drew (its node and, for glyphs, the character's index).
// Main thread only.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <span>
#include <vector>

namespace engine::ui {
class Node;
}

namespace engine::render {

struct DrawCommand {
    enum class Kind : std::uint8_t { Copy, CopyRotated, Fill, Geometry };

    Kind kind = Kind::Copy;
    bool opaque = false;   // source and colour have no transparency: drawn without blending
    bool clipped = false;  // CopyRotated and Geometry: `clip` applies
    SDL_Texture* texture = nullptr;  // null for Fill and untextured geometry
    SDL_Rect source{};
    SDL_FRect dest{};
    SDL_Color color{255, 255, 255, 255};
    SDL_Rect clip{};
    double angle = 0;    // CopyRotated: degrees clockwise on the screen
    bool flipX = false;  // CopyRotated: the source mirrored left to right
    int firstVertex = 0;
    int vertexCount = 0;
    const ui::Node* node = nullptr;
    int glyphIndex = -1;  // a text's glyph: the code point's index in its text
};

class DrawList {
  public:
    void Clear() {
        commands_.clear();
        vertices_.clear();
    }
    void Add(const DrawCommand& command) { commands_.push_back(command); }
    // Appends vertices for a Geometry command; returns the index of the first.
    int AddVertices(std::span<const SDL_Vertex> vertices);

    std::span<const DrawCommand> Commands() const { return commands_; }
    std::span<const SDL_Vertex> Vertices() const { return vertices_; }

    // Issues the calls in order. Leaves the renderer without a clip rect.
    void Submit(SDL_Renderer* renderer) const;

  private:
    std::vector<DrawCommand> commands_;
    std::vector<SDL_Vertex> vertices_;
};

}  // namespace engine::render
