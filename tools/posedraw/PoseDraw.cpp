// posedraw IN.(jpg|png) OUT.png [--model lite|full|heavy] [--models DIR] [--input INPUT.png]:
// runs BlazePose on a picture (the detector, then two more frames of tracking on the same picture,
// as a still camera would give) and writes the picture with the debug drawing over it. Prints the
// scores and where the side landmarks landed, in pixels, so a reader can tell left from right.
//
// --input also writes the landmark model's input of the last frame (the crop as the model sees
// it). Models: --models, else $SPROUT_MODELS_DIR, else the build's assets tree.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "src/pose/BlazePose.h"
#include "src/pose/BlazePoseDrawer.h"
#include "src/pose/TflitePoseInterpreter.h"
#include "tools/picturefile/PictureFile.h"

namespace {

constexpr int kFrames = 3;

struct Arguments {
    std::filesystem::path in;
    std::filesystem::path out;
    std::string model = "full";
    std::filesystem::path models;
    std::filesystem::path input;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: posedraw IN.(jpg|png) OUT.png [--model lite|full|heavy] [--models DIR] "
                 "[--input INPUT.png]\n");
    return 2;
}

bool Parse(int argc, char** argv, Arguments& args) {
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--model" && i + 1 < argc) {
            args.model = argv[++i];
        } else if (a == "--models" && i + 1 < argc) {
            args.models = argv[++i];
        } else if (a == "--input" && i + 1 < argc) {
            args.input = argv[++i];
        } else if (!a.starts_with("--") && positional < 2) {
            (positional++ == 0 ? args.in : args.out) = a;
        } else {
            return false;
        }
    }
    if (args.models.empty()) {
        const char* env = std::getenv("SPROUT_MODELS_DIR");
        args.models = env && *env ? env : SPROUT_POSEDRAW_MODELS_DIR;
    }
    return positional == 2 &&
           (args.model == "lite" || args.model == "full" || args.model == "heavy");
}

void PrintLandmark(const sprout::PoseLandmarkDetect::Result& result, int index, const char* name,
                   int width, int height) {
    const sprout::Vector4& l = result.viewportLandmarks[index];
    std::printf("  %2d %-15s x %6.1f  y %6.1f  visibility %6.2f\n", index, name, l.x * width,
                (1 - l.y) * height, l.w);
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!Parse(argc, argv, args))
        return Usage();
    try {
        const engine::Texture picture = sprout::pictures::ReadPicture(args.in);
        sprout::BlazePose::Options options;
        options.detect.modelPath = "pose_detection.tflite";
        options.landmark.modelPath = "pose_landmark_" + args.model + ".tflite";
        sprout::BlazePose pose(options, sprout::TflitePoseInterpreter::Runtime(args.models));
        // Viewport landmarks in the picture's own proportions: the drawer's container.
        pose.SetScreenSize(picture.width, picture.height);
        const sprout::PoseLandmarkDetect::Result* result = nullptr;
        for (int i = 0; i < kFrames; ++i)
            result = pose.Invoke(picture);

        engine::Texture drawing = picture;
        sprout::BlazePoseDrawer::Options drawerOptions;
        drawerOptions.aspectMode = options.detect.aspectMode;
        sprout::BlazePoseDrawer(drawerOptions)
            .Draw(drawing, sprout::BlazePoseDrawer::Scene::Of(pose));
        sprout::pictures::WritePng(drawing, args.out);
        if (!args.input.empty() && result)
            sprout::pictures::WritePng(pose.LandmarkInputTexture(), args.input);

        std::printf("%s (%dx%d), pose_landmark_%s\n", args.in.c_str(), picture.width,
                    picture.height, args.model.c_str());
        if (!result) {
            std::printf("  nobody found\n");
        } else {
            std::printf(
                "  detector %.3f, landmarks %.4f; pixels, top-down:\n",
                pose.Detector().Results().empty() ? -1.0f : pose.Detector().Results().front().score,
                result->score);
            PrintLandmark(*result, 0, "nose", picture.width, picture.height);
            PrintLandmark(*result, 11, "left shoulder", picture.width, picture.height);
            PrintLandmark(*result, 12, "right shoulder", picture.width, picture.height);
            PrintLandmark(*result, 23, "left hip", picture.width, picture.height);
            PrintLandmark(*result, 24, "right hip", picture.width, picture.height);
            PrintLandmark(*result, 27, "left ankle", picture.width, picture.height);
            PrintLandmark(*result, 28, "right ankle", picture.width, picture.height);
        }
        std::printf("  wrote %s\n", args.out.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "posedraw: %s\n", e.what());
        return 1;
    }
    return 0;
}
