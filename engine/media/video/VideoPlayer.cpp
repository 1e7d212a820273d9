/*
 * Takes one clip from file to texture on the main thread: a per-frame Update leads the decoding
 * pump from opening, through a first picture, to timed playback, and tells listeners what
 * happened. The public calls mostly set flags or build and drop the pump, and Update acts on them.
 * A non-null `pump_` means a clip is opening or open; Stop undoes that state as a whole, so
 * changing the source, restarting and failing all go through it. Listeners may stop, restart or
 * destroy the player, so Update goes on after a notification only if Notify allows it.
 */
#include "engine/media/video/VideoPlayer.h"

#include <algorithm>
#include <stdexcept>

#include "engine/assets/AssetError.h"
#include "engine/assets/AssetFiles.h"
#include "engine/core/Log.h"
#include "engine/media/video/VideoFileSource.h"
#include "engine/ui/Node.h"
#include "engine/ui/PrefabInstantiator.h"
#include "engine/ui/RawImage.h"

namespace engine::video {

VideoPlayer::VideoPlayer(ui::Node& owner, FrameLoop& loop) : Component(owner), loop_(loop) {
    loop_.OnUpdate(owner.Life(), [this] { Update(); });
}

VideoPlayer::~VideoPlayer() {
    // The decoder may still share the output for a while, so queued sound is dropped here.
    if (audio_)
        audio_->Clear();
}

void VideoPlayer::SetUrl(std::filesystem::path file) {
    Stop();
    url_ = std::move(file);
    // StartPump prefers a non-empty address, so a leftover one would win over the new path.
    address_.clear();
    error_.clear();
}

void VideoPlayer::SetAsset(std::string address, std::filesystem::path assetsRoot) {
    Stop();
    address_ = std::move(address);
    assetsRoot_ = std::move(assetsRoot);
    url_.clear();
    error_.clear();
}

void VideoPlayer::SetLooping(bool looping) {
    // Kept for pumps built later; a running one is told directly.
    looping_ = looping;
    if (pump_)
        pump_->SetLooping(looping);
}

double VideoPlayer::Time() const {
    if (!prepared_)
        return 0;
    // The clock runs on across loops: with a 2 s clip at clock 5 and the pass started at 4, this
    // gives 1.
    return std::max(0.0, scheduler_.Clock() - scheduler_.PassStart());
}

void VideoPlayer::Prepare() {
    if (!pump_)
        StartPump();
}

void VideoPlayer::Play() {
    // A finished clip still has its pump; dropping it makes the next lines open the file again
    // from the start.
    if (ended_)
        Stop();
    if (!pump_)
        StartPump();
    // Must follow StartPump, whose Stop clears this flag. While the file is still opening,
    // FinishPreparing later turns it into `playing_`.
    wantPlay_ = true;
    if (prepared_)
        playing_ = true;
}

void VideoPlayer::Pause() {
    // Cleared too, so that a Pause during opening leaves the clip prepared but held.
    wantPlay_ = false;
    playing_ = false;
    SetAudioPaused(true);
}

void VideoPlayer::Stop() {
    // Detached first, so the decoder pushes nothing more into what is cleared. The output
    // closes when the decoder's job lets go of it.
    if (file_)
        file_->SetAudioOutput(nullptr);
    if (audio_) {
        audio_->SetPaused(true);
        audio_->Clear();
    }
    audio_.reset();
    audioPaused_ = true;
    // Points into the source the pump owns, so the two are dropped together.
    file_ = nullptr;
    pump_.reset();
    scheduler_.Reset();
    // `error_`, `info_` and the texture are left alone: the last picture, its size and the error
    // text outlast a Stop.
    prepared_ = playing_ = wantPlay_ = ended_ = false;
    pendingError_.clear();
}

void VideoPlayer::ClearTexture() {
    std::fill(texture_->rgba.begin(), texture_->rgba.end(), 0);
    // The pixels change in place, so the revision is what shows that they did.
    ++texture_->revision;
}

void VideoPlayer::SetTargetImage(ui::RawImage& image) {
    target_ = image.Owner().Handle();
    // An image set directly replaces a template's target that is still waiting to be resolved.
    targetPath_.clear();
    image.texture = texture_;
}

// Failures found here are only stored, and `pump_` stays null. Update reports them, so
// ErrorReceived is not raised inside Play or Prepare.
void VideoPlayer::StartPump() {
    Stop();
    error_.clear();
    std::filesystem::path path = url_;
    if (!address_.empty()) {
        try {
            path = ResolveAddress(assetsRoot_, address_);
        } catch (const AssetError& e) {
            pendingError_ = e.what();
            return;
        }
    }
    if (path.empty()) {
        pendingError_ = "no video set";
        return;
    }
    VideoFileOptions options;
    options.decodeAudio = static_cast<bool>(audioOpener_);
    auto source = std::make_unique<VideoFileSource>(path, options);
    // Taken before the move; the source stays at the same address inside the pump.
    file_ = source.get();
    pump_ = std::make_unique<FramePump>(std::move(source), kQueueSlots, FramePump::Mode::Pool,
                                        loop_.Workers(), looping_);
}

template <class List, class... Args>
bool VideoPlayer::Notify(List& list, const Args&... args) {
    std::weak_ptr<const int> alive = alive_;
    FramePump* pump = pump_.get();
    list.Invoke(args...);
    // `alive` is tested first because `pump_` can't be read once a listener has destroyed the
    // player. A listener that called Stop or SetUrl during playback has changed `pump_`, which
    // also gives false.
    return !alive.expired() && pump_.get() == pump;
}

// `error` is taken by value because Stop clears `pendingError_` and destroys the pump, the two
// places the text comes from. `error_` is set after Stop so the player is already stopped when
// listeners run.
void VideoPlayer::ReportError(std::string error) {
    Stop();
    error_ = std::move(error);
    log::Error("video: {}", error_);
    Notify(errorListeners_, error_);
}

void VideoPlayer::OpenAudio() {
    // Lack of an opener, a sound track or an output is no error: the clip plays silently.
    if (!audioOpener_ || !file_ || info_.audioRate <= 0)
        return;
    audio_ = audioOpener_(info_.audioRate, info_.audioChannels);
    if (!audio_)
        return;
    // Paused before the decoder can push into it, so no sound is heard ahead of the picture.
    audio_->SetPaused(true);
    audioPaused_ = true;
    file_->SetAudioOutput(audio_);
    // Fill the output before playing starts.
    pump_->RequestService();
}

void VideoPlayer::SetAudioPaused(bool paused) {
    // Update calls this every frame; the output hears only of changes.
    if (audio_ && paused != audioPaused_)
        audio_->SetPaused(paused);
    audioPaused_ = paused;
}

bool VideoPlayer::AudioAhead() const {
    if (!audio_ || info_.audioRate <= 0)
        return false;
    // At 48000 Hz, 52800 played frames are 1.1 s; with the clock at 1.0 the lead of 0.1 exceeds
    // 0.08 and the sound is held.
    double played = static_cast<double>(audio_->PlayedFrames()) / info_.audioRate;
    return played - scheduler_.Clock() > kMaxAudioLead;
}

bool VideoPlayer::FinishPreparing() {
    FrameQueue& queue = pump_->Queue();
    // Update has already handled Opening and Failed. A pump that has otherwise left Running is
    // accepted with an empty queue instead of being waited on.
    if (pump_->GetState() == FramePump::State::Running && queue.ReadyCount() == 0)
        return false;
    info_ = pump_->Info();
    frameCount_ = info_.frameCount;
    OpenAudio();
    // A step of 0 shows the first picture without moving the clock.
    scheduler_.Advance(0, queue, *texture_);
    prepared_ = true;
    playing_ = wantPlay_;
    return true;
}

void VideoPlayer::ResolveTarget() {
    if (targetPath_.empty())
        return;
    std::string path = std::move(targetPath_);
    // Emptied before the lookup, so a wrong path is warned about once and not every frame.
    targetPath_.clear();
    ui::Node* root = targetRoot_.Get();
    ui::Node* node = root ? root->Find(path) : nullptr;
    auto* image = node ? node->GetComponent<ui::RawImage>() : nullptr;
    if (!image) {
        log::Warning("video: no RawImage at \"{}\" for the player on {}", path, Owner().Path());
        return;
    }
    SetTargetImage(*image);
}

void VideoPlayer::Update() {
    ResolveTarget();
    if (!started_) {
        // Set whatever `playOnAwake` says, so the flag counts only at the first update.
        started_ = true;
        if (playOnAwake && (!url_.empty() || !address_.empty()))
            Play();
    }
    // Comes before the `pump_` test, since a failed start leaves no pump and would otherwise go
    // unreported.
    if (!pendingError_.empty()) {
        ReportError(std::move(pendingError_));
        return;
    }
    if (!pump_)
        return;
    if (pump_->GetState() == FramePump::State::Failed) {
        ReportError(pump_->Error());
        return;
    }
    if (pump_->GetState() == FramePump::State::Opening)
        return;
    // Playback time starts on the frame after the one that showed the first picture.
    bool justPrepared = false;
    if (!prepared_) {
        if (!FinishPreparing()) {
            pump_->Kick();
            return;
        }
        if (!Notify(preparedListeners_))
            return;
        justPrepared = true;
    }
    // A time scale of 0 makes DeltaTime 0, which holds picture and sound just as Pause does.
    bool advancing = playing_ && !justPrepared && IsActiveAndEnabled() && loop_.DeltaTime() > 0;
    FrameScheduler::Step step =
        scheduler_.Advance(advancing ? loop_.DeltaTime() : 0, pump_->Queue(), *texture_);
    // A count from a fully decoded pass replaces the header's figure.
    if (scheduler_.LastPassCount() > 0)
        frameCount_ = scheduler_.LastPassCount();
    if (step.finished) {
        playing_ = false;
        wantPlay_ = false;
        // Set before the listeners run, so a Play from LoopPointReached starts the clip over.
        ended_ = true;
    }
    SetAudioPaused(!(advancing && !ended_) || AudioAhead());
    pump_->Kick();
    // A long frame can cross several ends of a short clip, and each gets its own event. The final
    // end is not among them and is announced below.
    for (int i = 0; i < step.passesEnded; ++i) {
        if (!Notify(loopPointListeners_))
            return;
    }
    if (step.finished)
        Notify(loopPointListeners_);
}

namespace {

// The template's fields, each checked for its type; an unknown one is refused.
const nlohmann::ordered_json* Field(const nlohmann::ordered_json& fields, const char* name,
                                    bool (nlohmann::ordered_json::*is)() const, const char* kind) {
    auto it = fields.find(name);
    if (it == fields.end())
        return nullptr;
    // `is` is a member test such as is_string; a missing field gives null, which leaves the
    // default to the caller.
    if (!((*it).*is)())
        throw std::runtime_error(std::string("\"") + name + "\" must be " + kind);
    return &*it;
}

}  // namespace

void VideoPlayer::RegisterPrefabReader(ui::PrefabInstantiator& instantiator,
                                       std::filesystem::path assetsRoot, VideoAudioOpener opener) {
    instantiator.RegisterComponent(
        "VideoPlayer", [assetsRoot = std::move(assetsRoot), opener = std::move(opener)](
                           ui::Node& node, ui::Node& root, const nlohmann::ordered_json& fields) {
            using Json = nlohmann::ordered_json;
            static const char* const known[] = {"type",      "enabled",     "url",   "address",
                                                "isLooping", "playOnAwake", "target"};
            // All checks come before AddComponent, so a bad template throws without leaving a
            // half-configured player on the node.
            for (const auto& [key, value] : fields.items()) {
                if (std::find(std::begin(known), std::end(known), key) == std::end(known))
                    throw std::runtime_error("unknown field \"" + key + "\"");
            }
            const Json* url = Field(fields, "url", &Json::is_string, "a string");
            const Json* address = Field(fields, "address", &Json::is_string, "a string");
            // Each setter clears the other's source, so the second would silently win.
            if (url && address)
                throw std::runtime_error("\"url\" and \"address\" both given");
            const Json* looping = Field(fields, "isLooping", &Json::is_boolean, "a boolean");
            const Json* awake = Field(fields, "playOnAwake", &Json::is_boolean, "a boolean");
            const Json* enabled = Field(fields, "enabled", &Json::is_boolean, "a boolean");
            const Json* target = Field(fields, "target", &Json::is_string, "a string");

            auto& player = node.AddComponent<VideoPlayer>();
            if (url)
                player.SetUrl(url->get<std::string>());
            if (address)
                player.SetAsset(address->get<std::string>(), assetsRoot);
            player.SetLooping(looping && looping->get<bool>());
            player.playOnAwake = awake && awake->get<bool>();
            // A missing field means enabled, unlike the two flags above, which default to false.
            player.SetEnabled(!enabled || enabled->get<bool>());
            player.SetAudioOpener(opener);
            if (target) {
                player.targetRoot_ = root.Handle();
                // Only stored here, so the target node need not exist yet; the first Update looks
                // it up.
                player.targetPath_ = target->get<std::string>();
            }
        });
}

// Copies settings, not playback: the clone has its own texture and no pump, and obeys
// `playOnAwake` at its own first update. References to nodes wait for ResolveClone.
std::unique_ptr<ui::Component> VideoPlayer::CloneFor(ui::Node& owner, const ui::NodeRemap&) const {
    auto copy = std::make_unique<VideoPlayer>(owner, loop_);
    CopyBaseTo(*copy);
    copy->url_ = url_;
    copy->address_ = address_;
    copy->assetsRoot_ = assetsRoot_;
    copy->looping_ = looping_;
    copy->playOnAwake = playOnAwake;
    copy->audioOpener_ = audioOpener_;
    copy->targetPath_ = targetPath_;
    return copy;
}

void VideoPlayer::ResolveClone(const Component& original, const ui::NodeRemap& remap) {
    const auto& from = static_cast<const VideoPlayer&>(original);
    // Pairs with the copied `targetPath_`, so an unresolved path is looked up in the cloned tree.
    if (ui::Node* root = from.targetRoot_.Get())
        targetRoot_ = remap(root)->Handle();
    if (ui::Node* target = from.target_.Get()) {
        ui::Node* copy = remap(target);
        // Gives the cloned image this player's texture in place of the original's.
        if (auto* image = copy->GetComponent<ui::RawImage>())
            SetTargetImage(*image);
    }
}

}  // namespace engine::video
