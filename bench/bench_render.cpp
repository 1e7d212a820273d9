// The renderer on the heaviest panel we can build from the engine's components: a template of
// about 300 nodes (a full-screen background, a nine-sliced header with icon buttons, a progress
// bar and a radial timer, a scroll view of 34 cards with frames, icons, stars, locks and labels)
// with 40 texts and 2 tweens running, drawn headless at 1920 × 1080 by the software renderer.
//
// Beside it, in the same run, the same frame as plain SDL2 calls: the same sprite and glyph
// textures copied to the same rects (the frame's draw list replayed with SDL_RenderCopyF and
// friends, no tree, no layout). Target: Sprout ≤ 1.25 × plain SDL.
//
// Allocations: operator new is counted by sprout_allocation_counter (the renderer's own
// allocations), and malloc in this binary (everything else, SDL's software blitters included). An
// idle frame (nothing changed) must make no operator new allocation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/TestLoop.h"
#include "engine/render/SoftwareTarget.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/NodeTweens.h"
#include "engine/ui/PrefabInstantiator.h"
#include "tests/support/alloc/AllocationCounter.h"

namespace {

// The count only grows; Time takes the difference of two readings. It is constant-initialised, so
// allocations made before main can already add to it. The functions below stand outside the
// unnamed namespace, because names inside it have internal linkage and would not replace the C
// library's.
std::atomic<std::uint64_t> gMallocs{0};

}  // namespace

// glibc's own entry points, which tie this binary to glibc. The replacements forward to them,
// since calling malloc from inside malloc would recurse. free needs no replacement: the blocks
// still come from glibc's heap.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

// Every C allocation of the process, SDL's included.
extern "C" void* malloc(size_t size) {
    // Relaxed order is enough: threads may allocate at once and no increment may be lost, but no
    // other data is published through the counter.
    gMallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
    gMallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, size_t size) {
    // Counts one call, whether the block moves, grows in place or p is null.
    gMallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}

namespace {

using Json = nlohmann::ordered_json;
using engine::Texture;
using sprout::testing::AllocationCounter;

// Pictures with some alpha, like the art the panels load.
std::shared_ptr<Texture> Picture(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                 bool round) {
    auto t = std::make_shared<Texture>(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = t->Pixel(x, y);
            // Offset of the pixel's centre from the picture's centre, in units of the picture's
            // size. For w = 16, x = 0 gives -0.469 and x = 15 gives 0.469, so the shape is
            // symmetric.
            const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
            // 0.25 is the square of radius 0.5, a circle that touches the four edges. In a 16 x 16
            // picture the corner pixel gives 0.44, so it is outside and transparent.
            const bool inside = !round || dx * dx + dy * dy < 0.25f;
            // Red rises from 70% in the top row to just under 100% in the bottom one, so it can't
            // overflow the byte; 160 runs from about 112 to about 160.
            p[0] = static_cast<std::uint8_t>(r * (0.7f + 0.3f * y / h));
            p[1] = g;
            p[2] = b;
            p[3] = inside ? 255 : 0;
        }
    }
    return t;
}

// The y axis points up, so y is negated: Rect(40, 20, ...) becomes anchoredPosition (40, -20).
// Both anchors are the same point, so sizeDelta is the node's full size, not a difference from the
// parent's.
Json Rect(float x, float y, float w, float h) {
    // Placed from the parent's top-left corner, y downwards as a designer lays a screen out.
    return {{"anchorMin", {0, 1}},
            {"anchorMax", {0, 1}},
            {"pivot", {0, 1}},
            {"anchoredPosition", {x, -y}},
            {"sizeDelta", {w, h}}};
}

Json ImageNode(const std::string& name, const std::string& sprite, Json rect,
               Json extra = Json::object()) {
    Json image = {{"type", "Image"}, {"sprite", sprite}};
    // The extra keys go into the Image component, not the node, and replace "type" or "sprite" if
    // they repeat them.
    for (auto& [k, v] : extra.items())
        image[k] = v;
    // The array is spelled out because a braced list with a single json value may be read as a
    // copy of that value instead of an array holding it.
    return {{"name", name}, {"rect", std::move(rect)}, {"components", Json::array({image})}};
}

Json TextNode(const std::string& name, const std::string& text, Json rect, float size) {
    return {{"name", name},
            {"rect", std::move(rect)},
            {"components", Json::array({{{"type", "Text"},
                                         {"text", text},
                                         {"fontSize", size},
                                         {"alignment", "middleCenter"},
                                         {"color", {0.15, 0.2, 0.15}}}})}};
}

// The panel template: 299 nodes, 40 texts.
Json HeavyPanel() {
    // The node count adds up as panel 1, header 48 (itself, title, 3 buttons with labels, 40
    // dots), progress bar 4, timer 2, list and content 2, cards 34 x 7 = 238, bottom buttons 4:
    // 299 in all.
    Json children = Json::array();
    Json header =
        ImageNode("Header", "frame", Rect(40, 20, 1840, 160), {{"border", {16, 16, 16, 16}}});
    header["children"] = Json::array();
    header["children"].push_back(
        TextNode("Title", "第一关 小动物找朋友", Rect(40, 20, 900, 120), 64));
    for (int i = 0; i < 3; ++i) {
        Json button =
            ImageNode("Tool" + std::to_string(i), "button", Rect(1100 + i * 240, 32, 220, 96));
        // The Button joins the Image on the same node, so it adds a component but no node.
        button["components"].push_back({{"type", "Button"}});
        button["children"] = Json::array({TextNode("Label",
                                                   i == 0   ? "设置"
                                                   : i == 1 ? "帮助"
                                                            : "Back",
                                                   Rect(0, 0, 220, 96), 40)});
        header["children"].push_back(button);
    }
    for (int i = 0; i < 40; ++i)
        header["children"].push_back(
            ImageNode("Dot" + std::to_string(i), "dot", Rect(60 + i * 44, 136, 16, 16)));
    // push_back copies the header here, so whatever belongs under it must be added before this
    // line. The same holds for the bar, the timer, the cards and the list below.
    children.push_back(header);

    // Scene looks up "Progress/Glow" to run the alpha tween, so these two names must stay in step
    // with it.
    Json bar =
        ImageNode("Progress", "frame", Rect(40, 200, 1200, 64), {{"border", {16, 16, 16, 16}}});
    bar["children"] =
        Json::array({ImageNode("Fill", "fill", Rect(8, 8, 1184, 48), {{"fillAmount", 0.6}}),
                     ImageNode("Glow", "dot", Rect(700, 0, 64, 64)),
                     TextNode("Percent", "60%", Rect(1000, 0, 180, 64), 40)});
    children.push_back(bar);
    Json timer = ImageNode("Timer", "icon", Rect(1300, 190, 128, 128),
                           {{"fillMethod", "radial360"}, {"fillOrigin", 2}, {"fillAmount", 0.7}});
    timer["children"] = Json::array({TextNode("Seconds", "42", Rect(0, 0, 128, 128), 48)});
    children.push_back(timer);

    // The ScrollRect refers to its content by node name, so "Content" here must match the child's
    // name below.
    Json viewport = {
        {"name", "List"},
        {"rect", Rect(40, 330, 1840, 620)},
        {"components", Json::array({{{"type", "ScrollRect"}, {"content", "Content"}}})}};
    Json content = {
        {"name", "Content"}, {"rect", Rect(0, 0, 1840, 1300)}, {"children", Json::array()}};
    const char* names[] = {"小猫", "小狗", "熊猫", "兔子", "狐狸", "老虎", "大象", "猴子"};
    for (int i = 0; i < 34; ++i) {
        // Six columns, with the row taken by integer division: card 7 is column 1, row 1, at x =
        // 320, y = 340. The last column ends at 1800 of the list's 1840, and rows from the third
        // on start at 660, below its 620 height.
        const float x = 20 + (i % 6) * 300, y = 20 + (i / 6) * 320;
        Json card = ImageNode("Card" + std::to_string(i), "frame", Rect(x, y, 280, 300),
                              {{"border", {16, 16, 16, 16}}});
        // The eight names repeat, but the number makes each card's label a different string: card
        // 0 is "小猫 1" and card 8 is "小猫 9".
        card["children"] =
            Json::array({ImageNode("Icon", "icon", Rect(76, 20, 128, 128)),
                         ImageNode("Star1", "star", Rect(60, 160, 32, 32)),
                         ImageNode("Star2", "star", Rect(124, 160, 32, 32)),
                         ImageNode("Star3", "star", Rect(188, 160, 32, 32)),
                         TextNode("Name", names[i % 8] + std::string(" ") + std::to_string(i + 1),
                                  Rect(20, 200, 240, 60), 40),
                         ImageNode("Lock", "lock", Rect(216, 16, 48, 48))});
        content["children"].push_back(card);
    }
    viewport["children"] = Json::array({content});
    children.push_back(viewport);

    for (int i = 0; i < 2; ++i) {
        // Scene finds the first of these by the name "Start" and runs the scale tween on it.
        Json button = ImageNode(i ? "Next" : "Start", "button", Rect(560 + i * 520, 970, 280, 96));
        button["components"].push_back({{"type", "Button"}});
        button["children"] =
            Json::array({TextNode("Label", i ? "下一步" : "开始", Rect(0, 0, 280, 96), 48)});
        children.push_back(button);
    }
    // Anchors at opposite corners with a zero sizeDelta stretch the panel over its parent, so it
    // takes its size from the root and not from Rect.
    Json panel = ImageNode("HeavyPanel", "bg",
                           {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}});
    panel["children"] = children;
    return panel;
}

// Counts the node itself and everything below it, so a leaf gives 1. BM_SideBySide reports the
// result as its "nodes" counter, which shows any change to the template.
int CountNodes(const engine::ui::Node& node) {
    int n = 1;
    for (size_t i = 0; i < node.ChildCount(); ++i)
        n += CountNodes(node.Child(i));
    return n;
}

// One panel with its own loop, render target and renderer. Each benchmark builds a fresh one, so
// caches and tween positions don't carry over from one to the next. The constructor makes the
// tree, gives the images their pictures and starts both tweens; Frame then runs it.
struct Scene {
    Scene()
        : target(engine::render::SoftwareTarget::Create(1920, 1080)), renderer(target->Renderer()) {
        root.Transform() = engine::ui::RectTransform::Stretch();
        // The keys must cover each sprite name used in HeavyPanel, because at() below throws on
        // one that is absent.
        const std::map<std::string, std::shared_ptr<Texture>> sprites = {
            {"bg", Picture(1920, 1080, 160, 215, 235, false)},
            {"frame", Picture(64, 64, 250, 240, 220, true)},
            {"button", Picture(256, 96, 250, 185, 70, false)},
            {"icon", Picture(128, 128, 120, 180, 90, true)},
            {"star", Picture(32, 32, 250, 210, 40, true)},
            {"lock", Picture(48, 48, 90, 90, 90, true)},
            {"dot", Picture(16, 16, 255, 255, 255, true)},
            {"fill", Picture(16, 16, 90, 200, 90, false)}};
        panel = &engine::ui::PrefabInstantiator().Instantiate(HeavyPanel(), root, "HeavyPanel");
        // Text nodes, the list and its content have no Image, so GetComponent gives null for them
        // and they are passed over.
        panel->Walk([&](engine::ui::Node& node) {
            if (auto* image = node.GetComponent<engine::ui::Image>())
                image->SetSprite(sprites.at(image->SpriteAddress()), image->SpriteAddress());
        });
        // The 10 warm-up and 600 measured frames make about 10 s of loop time. A tween of one
        // short pass would end early and leave the later frames with nothing moving.
        engine::TweenOptions forever;
        forever.loops = -1;
        forever.yoyo = true;
        // Both lookups are dereferenced straight away, so the paths must exist in the instantiated
        // panel.
        scaleTween = engine::ui::TweenUniformScale(*panel->Find("Start"), 1.1f, 0.6, forever);
        alphaTween = engine::ui::TweenAlpha(
            *panel->Find("Progress/Glow")->GetComponent<engine::ui::Image>(), 0.2f, 0.8, forever);
    }
    // Each frame advances the loop by a fixed 1/60 s, however long drawing took, so every run
    // steps the tweens by the same amounts. The step comes first so that the draw shows this
    // frame's values.
    void Frame() {
        loop.Step(1.0 / 60);
        renderer.Draw(root);
        target->Present();
    }

    engine::TestLoop loop;
    engine::ui::Node root{"UIRoot"};
    engine::ui::Node* panel = nullptr;
    // Must stay declared before renderer: members are initialised in this order and the renderer
    // is built from target->Renderer(). Destruction runs in reverse, so the renderer goes first.
    std::unique_ptr<engine::render::SoftwareTarget> target;
    engine::render::UiRenderer renderer;
    engine::TweenId scaleTween = 0;
    engine::TweenId alphaTween = 0;
};

// One frame as plain SDL2 calls: the draw list replayed on the same textures.
class PlainReplay {
  public:
    // Copies the commands and vertices, so later frames of the scene don't change the replay: it
    // keeps the tween positions of the captured frame. The commands still refer to the scene's
    // textures, so the scene must outlive this object.
    explicit PlainReplay(const engine::render::DrawList& list)
        : commands_(list.Commands().begin(), list.Commands().end()),
          vertices_(list.Vertices().begin(), list.Vertices().end()) {}
    void Frame(SDL_Renderer* r) const {
        // Set again each frame, because Fill commands change the draw colour and SDL_RenderClear
        // uses it.
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (const auto& c : commands_) {
            const SDL_BlendMode blend = c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
            if (c.kind == engine::render::DrawCommand::Kind::Fill) {
                SDL_SetRenderDrawBlendMode(r, blend);
                SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderFillRectF(r, &c.dest);
            } else if (c.kind == engine::render::DrawCommand::Kind::Geometry) {
                SDL_SetTextureBlendMode(c.texture, blend);
                // All geometry shares one vertex array, and firstVertex finds this command's part.
                // With no index list SDL takes vertices in order, three to a triangle, so 6 make
                // two triangles. Colours come with the vertices, so no tint is set here.
                SDL_RenderGeometry(r, c.texture, vertices_.data() + c.firstVertex, c.vertexCount,
                                   nullptr, 0);
            } else {
                SDL_SetTextureBlendMode(c.texture, blend);
                // Tint and alpha stay on the texture after the call, so they are set for each
                // copy; otherwise a sprite would inherit the values of the last command that used
                // its texture.
                SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(c.texture, c.color.a);
                SDL_RenderCopyF(r, c.texture, &c.source, &c.dest);
            }
        }
        SDL_RenderPresent(r);
    }
    int Count() const { return static_cast<int>(commands_.size()); }

  private:
    std::vector<engine::render::DrawCommand> commands_;
    std::vector<SDL_Vertex> vertices_;
};

// One line of the final table: a median time, but mean allocation counts per frame.
struct Row {
    double ms = 0;
    double news = 0;
    double mallocs = 0;
    int draws = 0;
};
// Filled by the benchmarks and read by main after they finish. With repetitions, each run adds its
// own row.
std::vector<std::pair<std::string, Row>>& Results() {
    static std::vector<std::pair<std::string, Row>> results;
    return results;
}

// Times and allocations of one call of `frame`.
struct Sample {
    double seconds;
    std::uint64_t news;
    std::uint64_t mallocs;
};
// Reads the counters before the clock starts and after it stops, so reading them isn't timed. Both
// counters cover the whole process, so allocations made by other threads during the call are
// included.
template <class F>
Sample Time(F&& frame) {
    const auto n0 = AllocationCounter::Total(), m0 = gMallocs.load();
    const auto start = std::chrono::steady_clock::now();
    frame();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // With 12 mallocs and 5 operator news during the call, the sample holds 5 news and 7 mallocs.
    // The values are unsigned, so the subtraction relies on every counted new reaching the malloc
    // above.
    const auto news = AllocationCounter::Total() - n0;
    // Each operator new is also one malloc: counted once, as a new.
    return {seconds, news, gMallocs.load() - m0 - news};
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper middle
// value: of 600 times, index 300, the 301st smallest. A few frames held up by the system hardly
// move it.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Sprout's frame (tweens stepped, the tree walked, laid out, drawn) and the plain replay of the
// same draws, alternating frame by frame so both see the same machine; medians of each.
void BM_SideBySide(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < 10; ++i)
        scene.Frame();  // warm-up: textures, glyphs, layouts, scaled copies
    // Captured after the warm-up. It is declared after the scene and so destroyed before it.
    const PlainReplay plain(scene.renderer.LastFrame());
    SDL_Renderer* r = scene.target->Renderer();
    std::vector<double> sprout, replay;
    std::uint64_t news = 0, mallocs = 0, plainMallocs = 0;
    for (auto _ : state) {
        const Sample a = Time([&] { scene.Frame(); });
        const Sample b = Time([&] { plain.Frame(r); });
        sprout.push_back(a.seconds);
        replay.push_back(b.seconds);
        news += a.news;
        mallocs += a.mallocs;
        plainMallocs += b.mallocs;
    }
    const double frames = static_cast<double>(state.iterations());
    // The framework's own time covers both frames of an iteration together, so the separate
    // figures come from these samples.
    const double ms = Median(sprout) * 1e3, plainMs = Median(replay) * 1e3;
    const int draws = static_cast<int>(scene.renderer.LastFrame().Commands().size());
    // main picks the rows for the ratio by how their names begin, "Sprout, 2" and "plain", so a
    // renamed row must still match there.
    Results().push_back({"Sprout, 2 tweens running", {ms, news / frames, mallocs / frames, draws}});
    Results().push_back(
        {"plain SDL2, the same draws", {plainMs, 0, plainMallocs / frames, plain.Count()}});
    state.counters["sprout_ms"] = ms;
    state.counters["plain_ms"] = plainMs;
    state.counters["ratio"] = ms / plainMs;
    state.counters["nodes"] = CountNodes(*scene.panel);
}
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->Iterations(600);

// Nothing changes: no tween, nothing moved, every text as before.
void BM_IdleFrame(benchmark::State& state) {
    Scene scene;
    // Both tweens are stopped before the first frame, so the loop still steps but changes nothing
    // in the tree.
    scene.loop.loop.KillTween(scene.scaleTween);
    scene.loop.loop.KillTween(scene.alphaTween);
    for (int i = 0; i < 120; ++i)
        scene.Frame();  // past the caches' first sweep
    std::vector<double> times;
    std::uint64_t news = 0, mallocs = 0;
    for (auto _ : state) {
        const Sample s = Time([&] { scene.Frame(); });
        times.push_back(s.seconds);
        news += s.news;
        mallocs += s.mallocs;
    }
    const double frames = static_cast<double>(state.iterations());
    Results().push_back({"Sprout, idle frame",
                         {Median(times) * 1e3, news / frames, mallocs / frames,
                          static_cast<int>(scene.renderer.LastFrame().Commands().size())}});
    // A mean, so one allocation in 300 frames appears as 0.0033 here, while the table's two
    // decimals round it to 0.00.
    state.counters["new/frame"] = news / frames;
    state.counters["malloc/frame"] = mallocs / frames;
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

// The walk and draw-list build alone (no pixels): the renderer's own share of a frame.
void BM_BuildOnly(benchmark::State& state) {
    Scene scene;
    // Full frames first, so that glyphs and layouts are ready and the timing below shows the
    // steady cost.
    for (int i = 0; i < 10; ++i)
        scene.Frame();
    std::vector<double> times;
    for (auto _ : state)
        times.push_back(Time([&] {
                            // The tweens still run here, so the tree differs from frame to frame
                            // and the build has changes to take in.
                            scene.loop.Step(1.0 / 60);
                            scene.renderer.Build(scene.root);
                        }).seconds);
    // Only the time is kept from each sample; the two zeros fill the allocation columns and are
    // not measurements.
    Results().push_back({"Sprout, tree to draw list only",
                         {Median(times) * 1e3, 0, 0,
                          static_cast<int>(scene.renderer.LastFrame().Commands().size())}});
}
BENCHMARK(BM_BuildOnly)->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the table can be printed once all the benchmarks
// have run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "\n| 1920 × 1080, software renderer (median) | ms / frame | draw calls | new / frame | "
        "malloc / frame |\n|---|---|---|---|---|\n");
    double sprout = 0, plain = 0;
    for (const auto& [name, row] : Results()) {
        std::printf("| %s | %.3f | %d | %.2f | %.2f |\n", name.c_str(), row.ms, row.draws, row.news,
                    row.mallocs);
        // A later match replaces an earlier one, so with repetitions the ratio comes from the last
        // run.
        if (name.starts_with("Sprout, 2"))
            sprout = row.ms;
        if (name.starts_with("plain"))
            plain = row.ms;
    }
    // plain stays 0 when a filter leaves out BM_SideBySide; the ratio is then not printed, which
    // also avoids dividing by zero. For example, 5 ms against 4 ms prints 1.25.
    if (plain > 0)
        std::printf("\nSprout / plain SDL2: %.2f × (target ≤ 1.25 ×)\n", sprout / plain);
    return 0;
}
