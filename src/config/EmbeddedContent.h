// The authored item files of content/topics/, built into the binary (cmake/EmbedText.cmake): the
// item sets exist without an assets folder and cannot drift from the build.
#pragma once

#include <string_view>

namespace sprout::embedded {

extern const std::string_view kDigitSpanJson;     // content/topics/digit_span.json
extern const std::string_view kCancellationJson;  // content/topics/cancellation.json
extern const std::string_view kVocabularyJson;    // content/topics/vocabulary.json
extern const std::string_view kReasoningJson;     // content/topics/reasoning.json

}  // namespace sprout::embedded
