/*
 * Answers speech requests with stored transcripts by comparing the received samples with known
 * audio. Clips from a folder and hashes from a JSON file are registered first; a request is then
 * trimmed of trailing silence, looked up by SHA-256, and compared with the clips only when no hash
 * matches. Stored clips are trimmed the same way, so zeros after a stop don't count towards the
 * overlap. Recognize reads both tables without a lock, so registration has to end before server
 * threads call it.
 */
#include "server/ScriptedRecognizer.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

namespace sprout::server {

namespace {

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string out = text.str();
    // A final line break in the text file would otherwise become part of the transcript; tabs and
    // leading spaces stay.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: byte 0x3f gives '3' then 'f', so the 32-byte digest becomes 64
        // characters.
        out.push_back(kDigits[digest[i] >> 4]);
        out.push_back(kDigits[digest[i] & 0xf]);
    }
    return out;
}

ScriptedRecognizer ScriptedRecognizer::FromFiles(const std::filesystem::path& folder,
                                                 const std::filesystem::path& hashFile) {
    ScriptedRecognizer out;
    std::error_code error;
    if (!folder.empty()) {
        std::vector<std::filesystem::path> wavs;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".wav")
                wavs.push_back(entry.path());
        if (error)
            engine::log::Warning("scripted: cannot list {}: {}", folder.string(), error.message());
        // Directory order is unspecified; sorting fixes the registration order, which settles ties
        // in Recognize.
        std::sort(wavs.begin(), wavs.end());
        for (const auto& wav : wavs) {
            auto transcriptPath = std::filesystem::path(wav).replace_extension(".txt");
            if (!std::filesystem::exists(transcriptPath)) {
                engine::log::Warning("scripted: {} has no {}, skipped", wav.filename().string(),
                                     transcriptPath.filename().string());
                continue;
            }
            WavResult clip = ReadWav16kMono(wav);
            if (!clip.error.empty()) {
                engine::log::Warning("scripted: {} skipped: {}", wav.filename().string(),
                                     clip.error);
                continue;
            }
            out.AddClip(wav.stem().string(), std::move(clip.samples), ReadText(transcriptPath));
        }
    }
    if (!hashFile.empty()) {
        // One try covers opening, parsing and the entries: a transcript that isn't a string ends
        // the loop, and the hashes added before it stay.
        try {
            std::ifstream in(hashFile);
            if (!in)
                throw std::runtime_error("cannot open");
            nlohmann::json table = nlohmann::json::parse(in);
            for (const auto& [hash, transcript] : table.items())
                out.AddHash(hash, transcript.get<std::string>());
        } catch (const std::exception& e) {
            engine::log::Warning("scripted: hash file {} skipped: {}", hashFile.string(), e.what());
        }
    }
    engine::log::Info("scripted recogniser (a test double): {} clip(s), {} hash(es)",
                      out.clips_.size(), out.hashes_.size());
    return out;
}

void ScriptedRecognizer::AddClip(std::string name, Pcm samples, std::string transcript) {
    // Only the length of the trimmed result is used: trimming drops nothing but the end, so
    // samples can be cut in place.
    auto trimmed = TrimTrailingSilence(samples);
    samples.resize(trimmed.size());
    if (samples.empty()) {
        engine::log::Warning("scripted: clip {} is silent, skipped", name);
        return;
    }
    clips_.push_back({std::move(name), std::move(samples), std::move(transcript)});
}

void ScriptedRecognizer::AddHash(std::string sha256Hex, std::string transcript) {
    // Sha256Hex writes lower case and the map compares exactly, so upper-case digits would never
    // match.
    std::transform(sha256Hex.begin(), sha256Hex.end(), sha256Hex.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A hash added twice keeps the later transcript.
    hashes_[std::move(sha256Hex)] = std::move(transcript);
}

AsrAnswer ScriptedRecognizer::Recognize(const AsrRequest& request) {
    auto received = TrimTrailingSilence(request.pcm);
    if (received.empty())
        return AsrAnswer::Error(asr_error::kSpeechQuality, "speech quality error");
    if (!hashes_.empty()) {
        auto it = hashes_.find(Sha256Hex(PcmToBytes(received)));
        if (it != hashes_.end())
            return AsrAnswer::Text(it->second);
    }
    const Clip* best = nullptr;
    double bestScore = kMinCorrelation;
    for (const Clip& clip : clips_) {
        // At least half of the clip has to be there: for 32000 samples, 16000 received are
        // compared and 15999 are not.
        if (received.size() * 2 < clip.samples.size())
            continue;
        double score = PrefixCorrelation(received, clip.samples);
        // Starting from kMinCorrelation makes 0.9 itself a match; with >= a tie goes to the clip
        // registered later.
        if (score >= bestScore) {
            bestScore = score;
            best = &clip;
        }
    }
    if (best == nullptr)
        return AsrAnswer::Error(asr_error::kSpeechQuality, "speech quality error");
    engine::log::Debug("scripted: matched {} ({:.3f})", best->name, bestScore);
    return AsrAnswer::Text(best->transcript);
}

}  // namespace sprout::server
