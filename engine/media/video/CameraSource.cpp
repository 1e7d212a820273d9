#include "engine/media/video/CameraSource.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/media/video/DeviceSource.h"
#include "engine/media/video/PictureFolderSource.h"
#include "engine/media/video/VideoFileSource.h"

namespace engine::video {

CameraSource::CameraSource(CameraOptions options, FrameLoop& loop)
    : options_(std::move(options)), loop_(loop) {
    loop_.OnUpdate(lifetime_, [this] { Update(); });
}

CameraSource::~CameraSource() = default;

std::unique_ptr<FrameSource> CameraSource::MakeSource(bool& live) const {
    const std::string& source = options_.source;
    std::error_code code;
    // Only these two forms count as live; live also decides the scheduler's kind and whether the
    // pump gets its own thread or the worker pool.
    live = source == "device" || source.rfind("/dev/", 0) == 0;
    if (live) {
        DeviceOptions device;
        device.device = source == "device" ? "" : source;
        device.folder = options_.deviceFolder;
        device.width = options_.width;
        device.height = options_.height;
        device.frameRate = options_.frameRate;
        device.orientation = options_.Orientation();
        return std::make_unique<DeviceSource>(device);
    }
    // The error code keeps this from throwing: a path that does not exist counts as no folder and
    // goes on as a video file.
    if (std::filesystem::is_directory(source, code))
        return std::make_unique<PictureFolderSource>(source, options_.pictureRate,
                                                     options_.Orientation());
    VideoFileOptions file;
    file.orientation = options_.Orientation();
    return std::make_unique<VideoFileSource>(source, file);
}

void CameraSource::Enable() {
    if (pump_)
        return;
    bool live = false;
    auto source = MakeSource(live);
    // A new scheduler for each start, so nothing of the timeline of an earlier run carries over.
    scheduler_ = FrameScheduler(live);
    state_ = CameraState::Opening;
    error_.clear();
    pump_ = std::make_unique<FramePump>(std::move(source), kQueueSlots,
                                        live ? FramePump::Mode::Thread : FramePump::Mode::Pool,
                                        loop_.Workers(), true);
}

void CameraSource::Disable() {
    pump_.reset();
    // Failed is kept, so State and Error still tell of the failure after Disable; Enable clears
    // both.
    if (state_ != CameraState::Failed)
        state_ = CameraState::Off;
}

// The text is taken by value because it comes from the pump, which is destroyed before the text is
// stored.
void CameraSource::Fail(std::string error) {
    pump_.reset();
    state_ = CameraState::Failed;
    error_ = std::move(error);
    log::Error("camera: {} (source \"{}\")", error_, options_.source);
}

void CameraSource::Update() {
    if (!pump_)
        return;
    switch (pump_->GetState()) {
        case FramePump::State::Opening:
            return;
        case FramePump::State::Failed:
            Fail(pump_->Error());
            return;
        default:
            break;
    }
    if (state_ == CameraState::Opening) {
        state_ = CameraState::Running;
        info_ = pump_->Info();
    }
    FrameScheduler::Step step =
        scheduler_.Advance(loop_.UnscaledDeltaTime(), pump_->Queue(), *texture_);
    // Kicked after Advance, once the scheduler has had its turn at the queue, and even when no new
    // picture came.
    pump_->Kick();
    if (!step.newPicture)
        return;
    if (frameCount_ == 0)
        log::Info("camera: {} × {} frames from \"{}\"", texture_->width, texture_->height,
                  options_.source);
    // Both counters are set before the listeners run, so HasNewFrame is already true inside them.
    // Invoke comes last: a listener may call Disable, and pump_ is not touched afterwards.
    ++frameCount_;
    newFrameAt_ = loop_.FrameCount();
    newFrame_.Invoke(*texture_);
}

}  // namespace engine::video
