/*
 * Converts keypoints, poses and timed frames to and from JSON text. The to_json and from_json
 * overloads are found by nlohmann::json through argument-dependent lookup, so converting a vector
 * of poses descends through them to the keypoints. The text functions sit on top, and the stream
 * pair handles one frame per line.
 */
#include "src/pose/PossJson.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace sprout {

namespace {

template <class K>
void WriteKeypoint(nlohmann::json& j, const K& k) {
    j = nlohmann::json{{"x", k.x}, {"y", k.y}, {"z", k.z}, {"score", k.score}, {"name", k.name}};
}

template <class K>
void ReadKeypoint(const nlohmann::json& j, K& k) {
    // A throw here leaves k partly filled; the Parse functions fill local values, so their callers
    // get a whole result or an exception.
    j.at("x").get_to(k.x);
    j.at("y").get_to(k.y);
    j.at("z").get_to(k.z);
    j.at("score").get_to(k.score);
    j.at("name").get_to(k.name);
}

}  // namespace

void to_json(nlohmann::json& j, const Keypoints& k) {
    WriteKeypoint(j, k);
}
void from_json(const nlohmann::json& j, Keypoints& k) {
    ReadKeypoint(j, k);
}
void to_json(nlohmann::json& j, const Keypoints3D& k) {
    WriteKeypoint(j, k);
}
void from_json(const nlohmann::json& j, Keypoints3D& k) {
    ReadKeypoint(j, k);
}

void to_json(nlohmann::json& j, const Poss& p) {
    j = nlohmann::json{{"keypoints", p.keypoints}, {"keypoints3D", p.keypoints3D}};
}

void from_json(const nlohmann::json& j, Poss& p) {
    j.at("keypoints").get_to(p.keypoints);
    j.at("keypoints3D").get_to(p.keypoints3D);
}

std::vector<Poss> ParsePossArray(std::string_view text) {
    auto j = nlohmann::json::parse(text);
    // A lone pose object is refused too, with the library's exception type, so one catch covers
    // this and syntax errors.
    if (!j.is_array()) {
        throw nlohmann::json::type_error::create(302, "a pose message must be a JSON array", &j);
    }
    return j.get<std::vector<Poss>>();
}

std::string WritePossArray(const std::vector<Poss>& poss) {
    return nlohmann::json(poss).dump();
}

// dump() without an indent escapes newlines inside names, so a frame stays on one line, as
// ReadPossStream needs.
std::string WritePossFrameLine(const PossFrame& frame) {
    return nlohmann::json{{"t", frame.t}, {"poss", frame.poss}}.dump();
}

PossFrame ParsePossFrameLine(std::string_view line) {
    const auto j = nlohmann::json::parse(line);
    PossFrame frame;
    j.at("t").get_to(frame.t);
    j.at("poss").get_to(frame.poss);
    return frame;
}

void WritePossStream(std::ostream& out, const std::vector<PossFrame>& frames) {
    for (const auto& frame : frames)
        out << WritePossFrameLine(frame) << '\n';
}

std::vector<PossFrame> ReadPossStream(std::istream& in) {
    std::vector<PossFrame> frames;
    std::string line;
    // Blank lines are counted too: a bad line after one good and one blank line is reported as 3.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        try {
            frames.push_back(ParsePossFrameLine(line));
        } catch (const nlohmann::json::exception& e) {
            throw std::runtime_error("keypoint stream line " + std::to_string(number) + ": " +
                                     e.what());
        }
    }
    return frames;
}

}  // namespace sprout
