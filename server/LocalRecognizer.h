// Offline English recognition with Debian's pocketsphinx (0.8+5prealpha) and its en-us model.
//
// Two searches per decoder: "digits", a grammar of any sequence of the words zero .. nine (the
// hearing level's answers), and "words", the full English language model. The request's grammar
// (query parameter) wins over the setting localGrammar.
//
// Input: the module sends its whole 30-second clip with digital zeros after the stop, and
// pocketsphinx hears digits in pure digital silence, so trailing silence is cut and a -50 dBFS
// noise floor (fixed seed, so results repeat) is added before decoding.
//
// Decoders are not thread-safe: a pool of `localDecoders` decoders, made when first needed, each
// used by one request at a time. dev_pid 1537 (Mandarin) gets an error: no Debian or npm package
// ships Mandarin or Cantonese recognition weights.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/Recognizer.h"

namespace sprout::server {

class LocalRecognizer : public Recognizer {
  public:
    // decoderOptions: more pocketsphinx arguments ("-wip 0.01"), not repeating -hmm, -dict, -lm.
    LocalRecognizer(std::filesystem::path modelFolder, std::string defaultGrammar, int decoders,
                    std::string decoderOptions = kDefaultOptions);
    ~LocalRecognizer() override;

    AsrAnswer Recognize(const AsrRequest& request) override;

    // The model files the decoder needs; empty when all are there, else what is missing.
    static std::string MissingModelFiles(const std::filesystem::path& modelFolder);
    // What Recognize decodes: the samples without trailing silence, over a quiet noise floor,
    // with a short quiet tail so the last word ends inside the utterance.
    static Pcm PrepareForDecoding(std::span<const std::int16_t> pcm);

    // A low word insertion penalty: the default (0.65) inserts digits into the pauses between
    // words (measured in docs/speech-recognition-accuracy.md).
    static constexpr const char* kDefaultOptions = "-wip 0.01";

    static constexpr const char* kNoMandarin =
        "no offline recogniser for dev_pid 1537: no Debian or npm package ships Mandarin or "
        "Cantonese recognition weights";

  private:
    struct Decoder;
    std::unique_ptr<Decoder> Acquire(std::string& error);
    void Release(std::unique_ptr<Decoder> decoder);

    std::filesystem::path modelFolder_;
    std::string defaultGrammar_;
    std::string decoderOptions_;
    int maxDecoders_;

    std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::unique_ptr<Decoder>> idle_;
    int made_ = 0;
};

}  // namespace sprout::server
