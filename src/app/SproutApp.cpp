/*
 * Assembles the module and ties its parts to one app object. The constructor's member list builds
 * the services and puts the process-wide container on the given store. The body then fills the
 * configuration, registers component readers, loads texts and builds the UI root, and creates the
 * start-up object and game manager last because they use all of that. Nothing is attached to the
 * host until Start runs. The destructor closes the panels while the services they use still exist.
 */
#include "src/app/SproutApp.h"

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/media/audio/AudioSourceReader.h"
#include "engine/media/audio/LoadAudioSourceClips.h"
#include "engine/media/picture/PaintingSurfaceReader.h"
#include "engine/media/video/MixerAudioOutput.h"
#include "engine/media/video/VideoPlayer.h"
#include "engine/store/SqliteStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/models/ISettingModel.h"
#include "src/audio/SceneAudioItem.h"
#include "src/services/SpeechRecognitionController.h"
#include "src/ui/common/ShellComponentReaders.h"
#include "src/ui/common/UiRoot.h"

namespace sprout {

// Leaves audio and microphone null, so a caller that wants sound or recording must set them before
// building the app.
SproutApp::Options SproutApp::OptionsFrom(const SproutSettings& settings) {
    Options options;
    options.assetsRoot = settings.assetsRoot;
    options.store = engine::SqliteStore::Open(settings.dataFolder / "sprout.db");
    options.apiBaseUrl = settings.apiBaseUrl;
    options.isDebug = settings.isDebug;
    options.speechApiKey = settings.speechApiKey;
    options.speechSecretKey = settings.speechSecretKey;
    return options;
}

// Reset destroys the earlier container, and Interface builds the new one at once, running every
// model's OnInit inside this call. References into the earlier container dangle afterwards, so two
// apps must not be alive together. The returned reference belongs to the new container.
engine::KeyValueStore& SproutApp::InstallStore(std::unique_ptr<engine::KeyValueStore> store) {
    OrrinArchitecture::Reset(std::move(store));
    return OrrinArchitecture::Interface().Store();
}

// Members are initialised in the order the class declares them, not the order written here. The
// panels need the template and sprite sources, and platform_ installs the store, so the
// controllers declared after it already find the container. Only audio and store are moved out of
// options here; the body still reads the rest.
SproutApp::SproutApp(engine::FrameLoop& loop, engine::HostBridge& host, Options options,
                     ApplicationControl* control)
    : audio_(options.audio ? std::move(options.audio) : engine::audio::AudioOutput::OpenNull(loop)),
      assets_(options.assetsRoot, loop),
      templates_(assets_),
      sprites_(assets_),
      panels_(templates_, &sprites_),
      web_(loop),
      platform_(Platform{&loop, &assets_, &panels_, &localization_, &host, &web_,
                         &InstallStore(std::move(options.store))}) {
    // Model initialisation has already run inside the member list, so an OnInit sees the values
    // from before these assignments.
    GameConfig::ApiBaseUrl = options.apiBaseUrl;
    GameConfig::IsDebug = options.isDebug;
    panels_.SetLocalization(&localization_);
    audioController_ = std::make_unique<AudioController>(
        audio_->SharedMixer(), OrrinArchitecture::Get<ISettingModel>(), panels_.Root());
    RegisterMediaComponents(options.assetsRoot);
    LoadLocalization(options.assetsRoot / "Localization");
    // Moved into the member first, so that the raw pointer handed over below stays valid as long
    // as the app; it is null when no microphone was given.
    microphone_ = std::move(options.microphone);
    // Made on first use (the level that records), with these settings.
    SpeechRecognitionController::Configure(SpeechRecognitionController::Setup{
        options.speechApiKey, options.speechSecretKey, microphone_.get()});
    BuildUiRoot(options.isDebug);
    // The start-up object binds the UI root's debug buttons: the root must be complete first.
    first_ = std::make_unique<First>();
    gameManager_ = std::make_unique<GameManager>(host, *first_, loop, control);
    engine::log::Info("Sprout module ready (assets: {})", options.assetsRoot.string());
}

// The speech configuration holds a raw pointer to the microphone, so it is cleared before the
// members are destroyed. The container is not destroyed here: it lives on until the next Reset or
// the end of the process.
SproutApp::~SproutApp() {
    panels_.CloseAllPanels();
    SpeechRecognitionController::Configure(std::nullopt);
}

// The receive operations are registered before the start-up object runs, so a host that answers
// its first message finds them in place.
void SproutApp::Start() {
    gameManager_->Attach();
    first_->Start();
}

void SproutApp::RegisterMediaComponents(const std::filesystem::path& assetsRoot) {
    auto& instantiator = panels_.Instantiator();
    // Held weakly, so that the video opener below does not keep the mixer alive; once the mixer is
    // gone the opener returns null instead of a stream.
    std::weak_ptr<engine::audio::Mixer> mixer = audio_->SharedMixer();
    engine::audio::RegisterAudioSourceReader(instantiator, mixer);
    // A story video's sound is a voice of the story, not background music.
    engine::video::VideoPlayer::RegisterPrefabReader(
        instantiator, assetsRoot, engine::video::MixerAudioOpener([mixer](int rate, int channels) {
            auto shared = mixer.lock();
            return shared ? shared->OpenStream(engine::audio::Channel::Voice, rate, channels)
                          : nullptr;
        }));
    engine::media::RegisterPaintingSurfaceReader(instantiator);
    RegisterSceneAudioItemReader(instantiator);
    RegisterShellComponentReaders(instantiator);
    // Templates' music and voices load with their pictures, before the panel shows.
    panels_.AddBuildStep([this](engine::ui::Node& built) -> engine::Task<void> {
        co_await engine::audio::LoadAudioSourceClips(built, assets_);
    });
}

void SproutApp::LoadLocalization(const std::filesystem::path& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    // With an error code, a folder that cannot be opened yields an empty range instead of an
    // exception. The loop is then skipped, the warning below is logged and the app continues
    // without texts.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // The comparison is exact, so a file ending in ".JSON" is skipped.
        if (entry.path().extension() == ".json")
            files.push_back(entry.path());
    }
    if (error)
        engine::log::Warning("No localisation folder {}: {}", folder.string(), error.message());
    std::sort(files.begin(), files.end());  // later files win: keep the order stable
    for (const auto& file : files)
        localization_.LoadFile(file);
}

void SproutApp::BuildUiRoot(bool isDebug) {
    // Objects of the UI root that several screens address by name. Drawing order: the mask
    // behind the panels, the back-to-host button over the ordinary panels and under the
    // loading panel, the debug buttons over everything.
    auto& root = panels_.Root();
    auto& mask = root.AddChild(UiRoot::kLoadingMask);
    mask.Transform() = engine::ui::RectTransform::Stretch();
    auto& maskImage = mask.AddComponent<engine::ui::Image>();
    maskImage.color = {0.62f, 0.84f, 0.93f, 1};  // the sky of the home picture
    // The image covers the whole root, so it must not be a target for the pointer.
    maskImage.raycastTarget = false;
    mask.SetSiblingIndex(0);

    auto& back = root.AddChild(UiRoot::kBackAppButton);
    back.Transform() = {{0, 1}, {0, 1}, {0, 1}, {40, -40}, {140, 140}, {1, 1, 1}};
    back.AddComponent<engine::ui::Image>().SetSpriteAddress(
        "Assets/ProjectAssets/UI/Art/Common/btn_back.png");
    back.AddComponent<engine::ui::Button>();
    // Read after the mask has taken index 0, since that move shifts the siblings behind it. For
    // example, with the Common layer at index 3 the button goes to 4, directly in front of it.
    back.SetSiblingIndex(panels_.LayerNode(engine::ui::PanelLayer::Common).SiblingIndex() + 1);
    // Both buttons are created in every build and only deactivated without debug, so a lookup by
    // name finds them either way.
    for (const char* name : {"TestStartBtn", "TestRemoveAllBtn"}) {
        auto& button = root.AddChild(name);
        button.AddComponent<engine::ui::Button>();
        button.SetActive(isDebug);
    }
    // The constructor does not wait for the picture. The task is tied to lifetime_, which is
    // declared after the panels and the sprite source and so is destroyed before them.
    LoadUiRootArt().Forget(lifetime_);
}

// Finds the button again through UiRoot and loads the address BuildUiRoot stored on its image.
// Without a button or an image it ends quietly. Failures are caught here because no caller awaits
// the task.
engine::Task<void> SproutApp::LoadUiRootArt() {
    auto* back = UiRoot::BackAppButton();
    auto* image = back ? back->Owner().GetComponent<engine::ui::Image>() : nullptr;
    if (!image)
        co_return;
    try {
        image->SetSprite(co_await sprites_.LoadSprite(image->SpriteAddress()), "btn_back");
    } catch (const std::exception& e) {
        // The button still works where it is; it is only not drawn.
        engine::log::Error("Back-to-host button picture not loaded: {}", e.what());
    }
}

}  // namespace sprout
