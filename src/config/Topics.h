// The result record that every level keeps in its saved data and sends to the host ("answer").
// JSON members appear in declaration order (see RecordJson).
//
// A text that holds no value is std::nullopt and is written as null, as are lists never filled:
// a Topics whose `questions` was never filled writes null, one filled with an empty list writes [].
// `scaleCode` is always set by the level that creates the record, so it is a plain string.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "src/architecture/RecordJson.h"

namespace sprout {

struct Options {
    std::optional<std::string> text;
    int score = 0;
    std::optional<std::string> textEn;
    std::optional<std::string> textHant;

    bool operator==(const Options&) const = default;

    static constexpr auto Fields() {
        return std::tuple{
            RecordField("text", &Options::text),
            RecordField("score", &Options::score),
            RecordField("textEn", &Options::textEn),
            RecordField("textHant", &Options::textHant),
        };
    }
};

struct Questions {
    int score = 0;
    std::optional<std::string> title;
    std::optional<std::string> titleEn;
    std::optional<std::string> titleHant;
    std::optional<std::string> answer;
    std::optional<std::string> answerEn;
    std::optional<std::string> answerHant;
    int selected = 0;
    std::optional<std::vector<Options>> options;

    bool operator==(const Questions&) const = default;

    static constexpr auto Fields() {
        return std::tuple{
            RecordField("score", &Questions::score),
            RecordField("title", &Questions::title),
            RecordField("titleEn", &Questions::titleEn),
            RecordField("titleHant", &Questions::titleHant),
            RecordField("answer", &Questions::answer),
            RecordField("answerEn", &Questions::answerEn),
            RecordField("answerHant", &Questions::answerHant),
            RecordField("selected", &Questions::selected),
            RecordField("options", &Questions::options),
        };
    }
};

struct Topics {
    std::string scaleCode;
    float score = 0;
    std::optional<std::vector<Questions>> questions;

    bool operator==(const Topics&) const = default;

    static constexpr auto Fields() {
        return std::tuple{
            RecordField("scaleCode", &Topics::scaleCode),
            RecordField("score", &Topics::score),
            RecordField("questions", &Topics::questions),
        };
    }

    RecordJson::Json ToJson() const;
    // The compact JSON text sent to the host.
    std::string ToJsonText() const;
    // Throws RecordJsonError when `json` does not fit the record.
    static Topics FromJson(const RecordJson::Json& json);
    static Topics FromJsonText(std::string_view text);
};

}  // namespace sprout
