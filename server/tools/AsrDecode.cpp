// sprout-asr-decode: runs the server's local recogniser over 16 kHz mono WAV files, one JSON line
// per file: {"file", "text", "err_no", "audio_seconds", "decode_seconds"}. For measure-asr.
//   sprout-asr-decode [--grammar digits|words] [--model DIR] [--options "-wip 0.01"] FILE...
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/LocalRecognizer.h"
#include "server/ServerSettings.h"

// Paths are collected first and decoded once the argument loop ends, so options and files may come
// in any order and a repeated option keeps its last value.
int main(int argc, char** argv) {
    std::string grammar = "digits";
    std::filesystem::path model = sprout::server::ServerSettings().localModelFolder;
    std::string options = sprout::server::LocalRecognizer::kDefaultOptions;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--grammar" && i + 1 < argc)
            grammar = argv[++i];
        else if (arg == "--options" && i + 1 < argc)
            options = argv[++i];
        else if (arg == "--model" && i + 1 < argc)
            model = argv[++i];
        else
            files.push_back(arg);
    }
    // Checked before the recogniser is built, so an incomplete model folder ends the run with exit
    // code 1 and the names of what is missing.
    if (std::string missing = sprout::server::LocalRecognizer::MissingModelFiles(model);
        !missing.empty()) {
        std::cerr << "sprout-asr-decode: missing model files: " << missing << "\n";
        return 1;
    }
    sprout::server::LocalRecognizer recognizer(model, grammar, 1, options);
    // Loads the decoder before the clock runs, so the first file's time is decoding only.
    sprout::server::Pcm warmUp(sprout::server::kSampleRate / 2);
    // Fills half a second with a repeatable pattern between -1000 and 1000: i = 0 gives -1000, i =
    // 1 gives 7919 % 2001 - 1000 = 916. The subtraction is unsigned and wraps for remainders below
    // 1000; the cast to 16 bits brings back the negative value.
    for (std::size_t i = 0; i < warmUp.size(); ++i)
        warmUp[i] = static_cast<std::int16_t>((i * 7919) % 2001 - 1000);
    recognizer.Recognize({1737, "warm-up", warmUp, grammar});
    for (const std::string& file : files) {
        sprout::server::WavResult wav = sprout::server::ReadWav16kMono(file);
        // The ordered JSON type prints keys in insertion order, so "file" leads each line. An
        // unreadable file gets an "error" line, and the run goes on with the next one.
        nlohmann::ordered_json line = {{"file", file}};
        if (!wav.error.empty()) {
            line["error"] = wav.error;
            std::cout << line.dump() << std::endl;
            continue;
        }
        // Taken before the samples are moved into the request below, after which their size can't
        // be relied on. 40000 samples at 16 kHz make 2.5 seconds.
        double audioSeconds = static_cast<double>(wav.samples.size()) / sprout::server::kSampleRate;
        auto started = std::chrono::steady_clock::now();
        sprout::server::AsrAnswer answer =
            recognizer.Recognize({1737, "measure", std::move(wav.samples), grammar});
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        line["text"] = answer.result.empty() ? "" : answer.result.front();
        line["err_no"] = answer.errNo;
        line["audio_seconds"] = audioSeconds;
        line["decode_seconds"] = seconds;
        std::cout << line.dump() << std::endl;
    }
    return 0;
}
