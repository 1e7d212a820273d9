// modelinfo MODEL.tflite…: per model, the operators by kind and the multiply-accumulates of one
// invoke (convolutions, depthwise convolutions, fully connected layers), read with Sprout's own
// model reader.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tflite/model/ModelReader.h"

namespace {

// Multiplies in 64 bits, since the factors are 32-bit. An empty shape gives 1, the element count
// of a scalar, and a zero dimension gives 0.
long long Elements(const std::vector<std::int32_t>& shape) {
    long long n = 1;
    for (int d : shape)
        n *= d;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: modelinfo MODEL.tflite...\n");
        return 2;
    }
    // The table goes to stdout and errors go to stderr, so redirected output holds only Markdown.
    // Rows are printed as models are read, and a model that fails to read ends the run with status
    // 1 after the rows before it.
    std::printf("| model | operators | multiply-accumulates |\n|---|---|---|\n");
    for (int a = 1; a < argc; ++a) {
        std::ifstream in(argv[a], std::ios::binary);
        // The extra parentheses stop this from being parsed as a function declaration. A file that
        // cannot be opened leaves the vector empty, and the reader gets that empty input.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        auto model = tflite::ModelReader::Read(bytes);
        if (!model.IsOk()) {
            std::fprintf(stderr, "%s: %s\n", argv[a], model.GetStatus().Message().c_str());
            return 1;
        }
        // Only the first subgraph is counted.
        const auto& g = model->subgraphs.front();
        std::map<std::string, int> kinds;
        long long macs = 0;
        for (const auto& op : g.operators) {
            std::int32_t code = model->operatorCodes[op.opcodeIndex].builtinCode;
            kinds[tflite::BuiltinOperatorName(code)]++;
            // Such operators are already in the count by kind; they only skip the arithmetic,
            // which needs a second input for the filter and an output for the shape.
            if (op.inputs.size() < 2 || op.outputs.empty())
                continue;
            const auto& out = g.tensors[op.outputs[0]].shape;
            const auto& filter = g.tensors[op.inputs[1]].shape;  // OHWI, or [1,H,W,C·m]
            // Each output element sums over the filter's height, width and input channels. An
            // output of [1,112,112,32] with a [32,3,3,3] filter takes 401408 * 27, printed as 10.8
            // M.
            if (code == static_cast<std::int32_t>(tflite::BuiltinOperator::Conv2D) &&
                filter.size() == 4)
                macs += Elements(out) * filter[1] * filter[2] * filter[3];
            else if (code == static_cast<std::int32_t>(tflite::BuiltinOperator::DepthwiseConv2D) &&
                     filter.size() == 4)
                macs += Elements(out) * filter[1] * filter[2];
            else if (code == static_cast<std::int32_t>(tflite::BuiltinOperator::FullyConnected) &&
                     filter.size() == 2)
                macs += Elements(out) * filter[1];
        }
        std::string list;
        // The map iterates in name order, so the list does not depend on where the operators stand
        // in the graph.
        for (const auto& [name, count] : kinds)
            list += (list.empty() ? "" : ", ") + name + " " + std::to_string(count);
        std::string name = argv[a];
        // Without a slash the search gives npos, and adding 1 wraps to 0, which keeps the whole
        // name.
        name = name.substr(name.find_last_of('/') + 1);
        std::printf("| %s | %s | %.1f M |\n", name.c_str(), list.c_str(), macs / 1e6);
    }
    return 0;
}
