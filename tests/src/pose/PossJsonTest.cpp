/*
 * Checks that poses written as JSON text come back with the same values, and that malformed text
 * is refused. Whole streams go through WritePossStream and ReadPossStream, one frame to a line,
 * while ParsePossArray takes a single array of poses. Errors in a stream must name the line they
 * came from.
 */
#include "src/pose/PossJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace sprout {
namespace {

Poss TwoPointPose() {
    Poss p;
    p.keypoints = {{0.25f, 0.5f, -0.125f, 0.9f, "nose"}, {1, 2, 3, 1, "left_eye_inner"}};
    p.keypoints3D = {{0.1f, -0.2f, 0.3f, 0.8f, "nose"}};
    return p;
}

TEST(PossJson, RoundTripsStreamsExactly) {
    // The second frame also holds a pose with no keypoints, which must survive as an entry of its
    // own.
    std::vector<PossFrame> frames = {{0, {TwoPointPose()}}, {1.0 / 30, {TwoPointPose(), {}}}};
    std::stringstream text;
    WritePossStream(text, frames);
    text.str(text.str() + "\n  \n");  // trailing blank lines are allowed
    const auto back = ReadPossStream(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_DOUBLE_EQ(back[1].t, 1.0 / 30);
    ASSERT_EQ(back[1].poss.size(), 2u);
    const auto& k = back[0].poss[0].keypoints[0];
    EXPECT_EQ(k.x, 0.25f);
    EXPECT_EQ(k.z, -0.125f);
    EXPECT_EQ(k.name, "nose");
    EXPECT_EQ(back[0].poss[0].keypoints3D[0].y, -0.2f);
}

TEST(PossJson, RefusesTextOfTheWrongShape) {
    const char* const bad[] = {
        "",                                          // not JSON
        "{\"keypoints\": [], \"keypoints3D\": []}",  // an object, not an array
        "[{\"keypoints\": []}]",                     // no keypoints3D
        "[{\"keypoints\": [{\"x\": 1, \"y\": 2, \"z\": 3, \"score\": 1}], \"keypoints3D\": []}]",
        ("[{\"keypoints\": [{\"x\": \"1\", \"y\": 2, \"z\": 3, \"score\": 1, \"name\": \"a\"}],"
         " \"keypoints3D\": []}]"),  // x as a string
    };
    for (const char* text : bad) {
        EXPECT_THROW(ParsePossArray(text), nlohmann::json::exception) << text;
    }
}

TEST(PossJson, NamesTheBadLineOfAStream) {
    std::stringstream text(WritePossFrameLine({0, {TwoPointPose()}}) + "\n{\"t\": 1}\n");
    try {
        ReadPossStream(text);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace sprout
