// A video player component: plays a video file into a Texture that a RawImage shows, in the
// manner of a game engine's video player. The file is opened and decoded on the loop's worker
// pool (FramePump, VideoFileSource); the main thread shows each picture when its time comes on
// the frame clock's game time (FrameScheduler), so a time scale of 0, Pause, or an inactive node
// holds the picture. The shown Texture is one object for the player's life, updated in place,
// its revision bumped for every new picture.
//
//   auto& player = node.AddComponent<VideoPlayer>();
//   player.SetAsset("Assets/ProjectAssets/Video/jump.mp4", assetsRoot);
//   player.SetLooping(true);
//   player.SetTargetImage(rawImage);            // rawImage.texture = player.GetTexture()
//   player.LoopPointReached().Add(owner, [] { ... });
//   player.Play();                              // prepares first when needed
//
// Events, on the main thread during the loop's per-frame callbacks: Prepared (opened and the
// first picture shown), LoopPointReached (each time the end is reached; with looping the clip
// goes on), ErrorReceived (with the reason; the same text is logged at error level). A missing,
// unreadable or corrupt file gives ErrorReceived and leaves the player stopped; it never throws.
//
// Sound: with an audio opener (SetAudioOpener; the app gives one that opens a mixer stream) the
// first sound track is decoded ahead and pushed into the output it opens, paused whenever the
// picture is held and whenever it has got ahead of the picture (kMaxAudioLead). Sound that comes
// late (an output that ran dry) is not caught up: it then lags by the gap.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/FrameLoop.h"
#include "engine/core/Texture.h"
#include "engine/media/video/FramePump.h"
#include "engine/media/video/FrameScheduler.h"
#include "engine/media/video/VideoAudioOutput.h"
#include "engine/ui/Component.h"
#include "engine/ui/ListenerList.h"
#include "engine/ui/NodeHandle.h"

namespace engine::ui {
class PrefabInstantiator;
class RawImage;
}  // namespace engine::ui

namespace engine::video {

class VideoFileSource;

class VideoPlayer final : public ui::Component {
  public:
    // Decoded pictures held ahead of the shown one: the memory bound (4 RGBA pictures).
    static constexpr size_t kQueueSlots = 4;
    // The sound is held while it has played this many seconds more than the picture shown
    // (the picture waits for a slow decoder; the sound device does not).
    static constexpr double kMaxAudioLead = 0.08;

    explicit VideoPlayer(ui::Node& owner, FrameLoop& loop = FrameLoop::Require());
    ~VideoPlayer() override;

    // What to play: a file path, or an asset address under an assets root. Either stops the
    // player. A refused address gives ErrorReceived when preparing.
    void SetUrl(std::filesystem::path file);
    void SetAsset(std::string address, std::filesystem::path assetsRoot);
    const std::filesystem::path& Url() const { return url_; }
    const std::string& AssetAddress() const { return address_; }

    // Takes effect at the next end the decoder reaches (it decodes a few pictures ahead).
    void SetLooping(bool looping);
    bool IsLooping() const { return looping_; }
    // Play when the node first updates (for templates).
    bool playOnAwake = false;

    // Opens the file and shows its first picture, without playing.
    void Prepare();
    // Plays from where it is; after the end (not looping) starts over; prepares first if needed.
    void Play();
    void Pause();
    // Stops, lets go of the file and returns to the start; the last picture stays shown.
    void Stop();

    bool IsPrepared() const { return prepared_; }
    bool IsPlaying() const { return playing_; }
    // The last error's text; empty when none since the source was set or Play/Prepare called.
    const std::string& ErrorText() const { return error_; }

    // Seconds into the clip of the shown moment (back to 0 at each loop).
    double Time() const;
    // The shown picture's number in the clip; -1 before the first.
    std::int64_t Frame() const { return scheduler_.PictureIndex(); }
    // Pictures in the clip: from the file's header, exact once a pass has been decoded; 0 before
    // Prepared.
    std::int64_t FrameCount() const { return frameCount_; }
    double Length() const { return info_.duration; }
    double FrameRate() const { return info_.frameRate; }
    int Width() const { return info_.width; }
    int Height() const { return info_.height; }

    // Pictures decoded and waiting (the end counts as one); while there are none the clock
    // waits for the decoder.
    size_t BufferedFrames() const { return pump_ ? pump_->Queue().ReadyCount() : 0; }

    // The shown picture: the same object for the player's life.
    std::shared_ptr<const Texture> GetTexture() const { return texture_; }
    // Blanks the shown picture (transparent black) without changing its size.
    void ClearTexture();
    // Shows the texture in `image` (sets its texture).
    void SetTargetImage(ui::RawImage& image);

    void SetAudioOpener(VideoAudioOpener opener) { audioOpener_ = std::move(opener); }

    ui::ListenerList<>& Prepared() { return preparedListeners_; }
    ui::ListenerList<>& LoopPointReached() { return loopPointListeners_; }
    ui::ListenerList<std::string>& ErrorReceived() { return errorListeners_; }

    // Reads "VideoPlayer" components in prefab templates: `url` (a file path) or `address` (an
    // asset address under `assetsRoot`), `isLooping` (false), `playOnAwake` (false), `target`
    // (path from the template's root to a node with a RawImage, resolved at the first update),
    // `enabled` (true).
    static void RegisterPrefabReader(ui::PrefabInstantiator& instantiator,
                                     std::filesystem::path assetsRoot,
                                     VideoAudioOpener opener = {});

    std::unique_ptr<Component> CloneFor(ui::Node& owner, const ui::NodeRemap& remap) const override;
    void ResolveClone(const Component& original, const ui::NodeRemap& remap) override;

  private:
    void Update();
    void StartPump();
    bool FinishPreparing();
    void OpenAudio();
    void SetAudioPaused(bool paused);
    bool AudioAhead() const;
    void ReportError(std::string error);
    void ResolveTarget();
    // Invokes `list` and tells whether this player and its current pump outlived the listeners.
    template <class List, class... Args>
    bool Notify(List& list, const Args&... args);

    FrameLoop& loop_;
    std::filesystem::path url_;
    std::string address_;
    std::filesystem::path assetsRoot_;
    bool looping_ = false;
    VideoAudioOpener audioOpener_;

    std::unique_ptr<FramePump> pump_;
    VideoFileSource* file_ = nullptr;  // the pump's source
    std::shared_ptr<VideoAudioOutput> audio_;
    bool audioPaused_ = true;
    FrameScheduler scheduler_;
    SourceInfo info_;
    std::int64_t frameCount_ = 0;
    std::shared_ptr<Texture> texture_ = std::make_shared<Texture>();

    bool prepared_ = false;
    bool playing_ = false;
    bool wantPlay_ = false;
    bool ended_ = false;
    bool started_ = false;
    std::string error_;
    std::string pendingError_;

    ui::NodeHandle targetRoot_;  // with targetPath_: a target named by a template
    std::string targetPath_;
    ui::NodeHandle target_;

    ui::ListenerList<> preparedListeners_;
    ui::ListenerList<> loopPointListeners_;
    ui::ListenerList<std::string> errorListeners_;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace engine::video
