// libFuzzer target: any byte string through the model reader and the load-time folding. Both
// must return a value or an error; a crash, a sanitizer report or a leak is a finding.
#include "tflite/model/ConstantFolder.h"
#include "tflite/model/ModelReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so that AddressSanitizer sees any read past the end.
    const std::vector<std::uint8_t> bytes(data, data + size);
    auto model = tflite::ModelReader::Read(bytes);
    if (!model.IsOk())
        return 0;
    for (std::size_t s = 0; s < model->subgraphs.size(); ++s)
        (void)tflite::ConstantFolder::Fold(*model, s).IsOk();
    return 0;
}
