// JSON of the keypoint records, as the pose feed sends them and as keypoint streams are stored:
//   pose      {"keypoints": [keypoint...], "keypoints3D": [keypoint...]}
//   keypoint  {"x": float, "y": float, "z": float, "score": float, "name": string}
//   stream    one line per frame: {"t": seconds, "poss": [pose...]}
// Parsing is strict: a missing member or a wrong type throws nlohmann::json::exception, so a bad
// message changes nothing.
#pragma once

#include <istream>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "src/pose/Poss.h"

namespace sprout {

void to_json(nlohmann::json& j, const Keypoints& k);
void from_json(const nlohmann::json& j, Keypoints& k);
void to_json(nlohmann::json& j, const Keypoints3D& k);
void from_json(const nlohmann::json& j, Keypoints3D& k);
void to_json(nlohmann::json& j, const Poss& p);
void from_json(const nlohmann::json& j, Poss& p);

// A feed message: a JSON array of poses.
std::vector<Poss> ParsePossArray(std::string_view text);
std::string WritePossArray(const std::vector<Poss>& poss);

// One frame of a keypoint stream.
struct PossFrame {
    double t = 0;  // seconds since the stream started
    std::vector<Poss> poss;
};

std::string WritePossFrameLine(const PossFrame& frame);  // without the newline
PossFrame ParsePossFrameLine(std::string_view line);

// Streams of frames, one JSON line each; blank lines are skipped. Reading throws on the first bad
// line, naming its number.
void WritePossStream(std::ostream& out, const std::vector<PossFrame>& frames);
std::vector<PossFrame> ReadPossStream(std::istream& in);

}  // namespace sprout
