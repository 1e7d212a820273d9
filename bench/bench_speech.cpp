// The spoken answer's road on loopback, on the real pieces: the reference game server in this
// process with its local recogniser (pocketsphinx, the digit grammar), the module's web client,
// speech client and recording controller on a real-clock frame loop.
//   - stop to text: wall time from StopTranscribe of a 3-second spoken answer (espeak-ng, the
//     clip's whole 30 s sent, as the module sends it) to its GetTranscribeAudio. Target ≤ 1 s
//     on 2 cores. The token is fetched before the first iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "engine/assets/AudioClip.h"
#include "engine/core/Clock.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/MessageBroker.h"
#include "engine/media/audio/WavMicrophone.h"
#include "engine/net/WebClient.h"
#include "server/GameServer.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/Platform.h"
#include "src/architecture/messages/GetTranscribeAudio.h"
#include "src/services/SpeechRecognitionController.h"

namespace {

using namespace sprout;

// Three seconds of spoken digits at 16 kHz, made once with espeak-ng and sox.
std::filesystem::path SpokenAnswer() {
    const auto folder = std::filesystem::temp_directory_path() / "sprout-bench-speech";
    std::filesystem::create_directories(folder);
    const auto wav = folder / "answer.wav";
    if (!std::filesystem::exists(wav)) {
        const std::string raw = (folder / "raw.wav").string();
        const std::string speak =
            "espeak-ng -v en-us -s 120 -w " + raw + " 'three five eight two six one four'";
        const std::string convert =
            "sox " + raw + " -r 16000 -c 1 -b 16 " + wav.string() + " pad 0 0.5";
        if (std::system(speak.c_str()) != 0 || std::system(convert.c_str()) != 0)
            throw std::runtime_error("espeak-ng and sox make the answer");
    }
    return wav;
}

void BM_StopToText(benchmark::State& state) {
    engine::log::SetLevel(engine::log::Level::Warning);
    engine::SteadyClock clock;
    engine::FrameLoop loop(clock);
    engine::WebClient web(loop);
    ScopedPlatform platform(Platform{.loop = &loop, .web = &web});

    server::ServerSettings settings;
    settings.port = 0;
    settings.clientId = "benchClientIdOf24Chars00";
    settings.clientSecret = "benchClientSecretOf32Characters0";
    server::GameServer server(settings);
    if (!server.Start()) {
        state.SkipWithError("the reference server did not start");
        return;
    }
    GameConfig::ApiBaseUrl = "http://127.0.0.1:" + std::to_string(server.Port());
    GameConfig::GameLanguage = GameLanguage::EN;

    engine::audio::WavMicrophone microphone(loop, SpokenAnswer());
    SpeechRecognitionController::Configure(
        SpeechRecognitionController::Setup{settings.clientId, settings.clientSecret, &microphone});
    auto& controller = SpeechRecognitionController::Instance();
    const auto pump = [&](auto done, double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            loop.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    pump([&] { return controller.Client().Status() == Base::TokenFetchStatus::Success; }, 10);

    engine::Lifetime listening;
    std::optional<std::string> text;
    engine::MessageBroker::Default().Subscribe<GetTranscribeAudio>(
        listening, [&](const GetTranscribeAudio& message) { text = message.Text; });
    std::string heard;
    for (auto _ : state) {
        state.PauseTiming();
        controller.StartTranscribe();
        pump([&] { return microphone.Position() >= 3 * 16000; }, 10);  // the child speaks
        text.reset();
        state.ResumeTiming();
        controller.StopTranscribe();
        if (!pump([&] { return text.has_value(); }, 20)) {
            state.SkipWithError("no text");
            break;
        }
        heard = *text;
    }
    state.SetLabel("heard \"" + heard + "\"");
    SpeechRecognitionController::Configure(std::nullopt);
}
BENCHMARK(BM_StopToText)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
