/*
 * Recognises English speech with PocketSphinx, using a pool of decoders that is filled on demand
 * up to a limit. Recognize turns away what it can without a decoder, then borrows one with
 * Acquire, decodes a prepared copy of the samples, and gives it back with Release. A decoder
 * carries both a digit grammar and the general language model, and the request chooses between
 * them. mutex_ guards idle_ and made_, and released_ wakes threads waiting for a decoder.
 */
#include "server/LocalRecognizer.h"

#include <pocketsphinx.h>

#include <chrono>
#include <cmath>
#include <random>
#include <sstream>

#include "engine/core/Log.h"

namespace sprout::server {

namespace {

constexpr const char* kDigitGrammar =
    "#JSGF V1.0;\n"
    "grammar digits;\n"
    "public <digits> = <digit>*;\n"
    "<digit> = zero | one | two | three | four | five | six | seven | eight | nine;\n";

// Magnitudes up to this (about -60 dBFS) count as silence at the end of a clip.
constexpr int kSilenceThreshold = 32;
// Noise floor RMS: 32767 * 10^(-50/20).
constexpr double kNoiseRms = 103.6;
// A quarter of a second: 16000 / 4 = 4000 samples.
constexpr std::size_t kTailSamples = kSampleRate / 4;

}  // namespace

// Owns one PocketSphinx decoder. The pointer is null when starting it failed, and the destructor
// allows for that.
struct LocalRecognizer::Decoder {
    ps_decoder_t* decoder = nullptr;
    ~Decoder() {
        if (decoder != nullptr)
            ps_free(decoder);
    }
};

// At least one decoder is allowed: with a limit of 0, Acquire would wait forever, as none could be
// made or released.
LocalRecognizer::LocalRecognizer(std::filesystem::path modelFolder, std::string defaultGrammar,
                                 int decoders, std::string decoderOptions)
    : modelFolder_(std::move(modelFolder)),
      defaultGrammar_(std::move(defaultGrammar)),
      decoderOptions_(std::move(decoderOptions)),
      maxDecoders_(decoders < 1 ? 1 : decoders) {}

// Defined here because destroying the pooled unique_ptrs needs the complete Decoder type.
LocalRecognizer::~LocalRecognizer() = default;

// Gives the missing paths joined by commas, or an empty string when all are there. Recognize asks
// on each request, so a model installed later is found without a restart.
std::string LocalRecognizer::MissingModelFiles(const std::filesystem::path& modelFolder) {
    std::string missing;
    for (const char* name : {"en-us/mdef", "en-us/means", "cmudict-en-us.dict", "en-us.lm.bin"}) {
        if (!std::filesystem::exists(modelFolder / name))
            missing += (missing.empty() ? "" : ", ") + (modelFolder / name).string();
    }
    return missing;
}

// Replaces the quiet end of the clip with a quarter second of low noise and lays the same noise
// under the speech: 16000 samples of speech become 20000. The fixed seed gives the same clip the
// same noise, so results can be repeated.
Pcm LocalRecognizer::PrepareForDecoding(std::span<const std::int16_t> pcm) {
    auto speech = TrimTrailingSilence(pcm, kSilenceThreshold);
    Pcm out(speech.size() + kTailSamples);
    std::mt19937 random(12345);
    std::normal_distribution<double> noise(0.0, kNoiseRms);
    for (std::size_t i = 0; i < out.size(); ++i) {
        double value = (i < speech.size() ? speech[i] : 0) + noise(random);
        // Noise can push a loud sample out of range: 32760 + 100 = 32860 is held at 32767 and does
        // not wrap to a negative value.
        out[i] = static_cast<std::int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
    }
    return out;
}

std::unique_ptr<LocalRecognizer::Decoder> LocalRecognizer::Acquire(std::string& error) {
    {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [&] { return !idle_.empty() || made_ < maxDecoders_; });
        if (!idle_.empty()) {
            auto decoder = std::move(idle_.back());
            idle_.pop_back();
            return decoder;
        }
        // The place is taken under the lock, before the slow load. With a limit of 2 and one
        // decoder made, the first of two callers makes it 2 and the second waits.
        ++made_;
    }
    // Made outside the lock: loading the model takes a second.
    auto made = std::make_unique<Decoder>();
    std::string hmm = (modelFolder_ / "en-us").string();
    std::string dict = (modelFolder_ / "cmudict-en-us.dict").string();
    std::string lm = (modelFolder_ / "en-us.lm.bin").string();
    // argv[0] is the program name, as on a command line.
    std::vector<std::string> args = {"sprout-server", "-hmm", hmm,      "-dict",    dict,
                                     "-lm",           lm,     "-logfn", "/dev/null"};
    std::istringstream options(decoderOptions_);
    for (std::string word; options >> word;)
        args.push_back(word);
    // Filled after the last push_back, since growing args could move the strings these pointers
    // refer to.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    cmd_ln_t* config =
        cmd_ln_parse_r(nullptr, ps_args(), static_cast<int32>(argv.size()), argv.data(), TRUE);
    if (config != nullptr)
        made->decoder = ps_init(config);
    if (config != nullptr)
        cmd_ln_free_r(config);  // the decoder keeps its own reference
    if (made->decoder == nullptr ||
        ps_set_jsgf_string(made->decoder, "digits", kDigitGrammar) != 0) {
        error = "pocketsphinx could not start with the model in " + modelFolder_.string() +
                " and options \"" + decoderOptions_ + "\"";
        std::lock_guard lock(mutex_);
        // Gives the place back and wakes a waiter, who may then try to make a decoder itself;
        // otherwise each failure would shrink the pool for good.
        --made_;
        released_.notify_one();
        return nullptr;
    }
    // The search that -lm made is named "_default".
    return made;
}

// made_ stays as it is, because the decoder still exists. One decoder returned can serve one
// waiter, so one is woken.
void LocalRecognizer::Release(std::unique_ptr<Decoder> decoder) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(decoder));
    released_.notify_one();
}

AsrAnswer LocalRecognizer::Recognize(const AsrRequest& request) {
    if (request.devPid == 1537)
        return AsrAnswer::Error(asr_error::kRecognition, kNoMandarin);
    if (request.devPid != 1737)
        return AsrAnswer::Error(asr_error::kParam, "param dev_pid invalid");
    std::string grammar = request.grammar.value_or(defaultGrammar_);
    if (grammar != "digits" && grammar != "words")
        return AsrAnswer::Error(asr_error::kParam, "param grammar invalid: digits or words");
    if (TrimTrailingSilence(request.pcm, kSilenceThreshold).empty())
        return AsrAnswer::Error(asr_error::kSpeechQuality, "speech quality error");
    if (std::string missing = MissingModelFiles(modelFolder_); !missing.empty())
        return AsrAnswer::Error(asr_error::kRecognition,
                                "local recogniser has no model: missing " + missing +
                                    " (Debian package pocketsphinx-en-us)");

    std::string error;
    auto decoder = Acquire(error);
    if (!decoder)
        return AsrAnswer::Error(asr_error::kRecognition, "recognition error: " + error);
    Pcm samples = PrepareForDecoding(request.pcm);
    ps_decoder_t* ps = decoder->decoder;
    std::string text;
    // The chain stops at the first call that fails. FALSE asks for the search to run now, and TRUE
    // says the samples are the whole utterance.
    bool ok = ps_set_search(ps, grammar == "digits" ? "digits" : "_default") == 0 &&
              ps_start_utt(ps) == 0 &&
              ps_process_raw(ps, samples.data(), samples.size(), FALSE, TRUE) >= 0 &&
              ps_end_utt(ps) == 0;
    if (ok) {
        int32 score = 0;
        const char* hyp = ps_get_hyp(ps, &score);
        // The hypothesis text belongs to the decoder, so it is copied before Release lets another
        // thread use that decoder.
        text = hyp != nullptr ? hyp : "";
    }
    // Done before ok is tested, so a failed decode also returns its decoder to the pool.
    Release(std::move(decoder));
    if (!ok)
        return AsrAnswer::Error(asr_error::kRecognition, "recognition error: decoder failed");
    if (text.empty())
        return AsrAnswer::Error(asr_error::kSpeechQuality, "speech quality error");
    return AsrAnswer::Text(text);
}

}  // namespace sprout::server
