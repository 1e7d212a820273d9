/*
 * Checks that a Localization built from JSON files gives each term its text per language, tells
 * subscribers about language changes and rejects bad input without losing what it holds. The
 * fixture writes two overlapping files into a temporary folder and loads them in order, so each
 * test starts from the merged terms. Two of the tests also capture the log, because refusals are
 * reported there as well as by a false return.
 */
#include "engine/ui/Localization.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tests/support/TempFolder.h"

namespace engine::ui {
namespace {

using log::ScopedLogCapture;
using sprout::testing::TempFolder;

struct UiLocalization : ::testing::Test {
    UiLocalization() {
        dir.Write("home.json", R"({
          "Home_Start": { "zh": "开始", "zh-HK": "開始", "en": "Start" },
          "Home_Quit":  { "zh": "退出", "en": "Quit" }
        })");
        // Loading merges language by language. After this file Home_Quit keeps "退出" for zh from
        // the first file, gains "離開" for zh-HK, and its en text changes from "Quit" to "Leave".
        // Swapping the two loads would bring "Quit" back.
        dir.Write("later.json", R"({ "Home_Quit": { "zh-HK": "離開", "en": "Leave" } })");
        EXPECT_TRUE(terms.LoadFile(dir.Path() / "home.json"));
        EXPECT_TRUE(terms.LoadFile(dir.Path() / "later.json"));
    }
    TempFolder dir;
    Localization terms;
};

TEST_F(UiLocalization, TranslatesPerLanguageWithEmptyForMissing) {
    struct Case {
        const char* language;
        const char* term;
        const char* text;
    };
    const Case cases[] = {
        {"zh", "Home_Start", "开始"},
        {"zh-HK", "Home_Start", "開始"},
        {"en", "Home_Start", "Start"},
        {"zh", "Home_Quit", "退出"},
        {"zh-HK", "Home_Quit", "離開"},
        {"en", "Home_Quit", "Leave"},
        {"en", "Nope", ""},
        {"fr", "Home_Start", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(terms.Translate(c.term, c.language), c.text) << c.language << " " << c.term;
    // No test code has set a language yet, so zh is the starting one, and Translate without a
    // language argument uses it.
    EXPECT_EQ(terms.CurrentLanguage(), "zh");
    EXPECT_EQ(terms.Translate("Home_Start"), "开始");
    EXPECT_TRUE(terms.HasTerm("Home_Quit"));
}

TEST_F(UiLocalization, LanguageChangesAreObservedAndUnknownCodesRefused) {
    Lifetime owner;
    std::vector<std::string> seen;
    // Subscribing calls the listener at once with the current code, which is why the expected list
    // starts with a zh entry. Translating inside the callback shows that the new language is
    // already in effect when listeners run.
    terms.Language().Subscribe(owner, [&](const std::string& code) {
        seen.push_back(code + ":" + terms.Translate("Home_Start"));
    });
    EXPECT_TRUE(terms.SetCurrentLanguage("en"));
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(terms.SetCurrentLanguage("fr"));
        EXPECT_TRUE(capture.Contains("Unknown language fr; staying with en"));
    }
    EXPECT_TRUE(terms.SetCurrentLanguage("zh-HK"));
    EXPECT_EQ(terms.CurrentLanguage(), "zh-HK");
    // Three entries for four attempts and one subscription: the refused fr leaves no trace here.
    EXPECT_EQ(seen, (std::vector<std::string>{"zh:开始", "en:Start", "zh-HK:開始"}));
}

TEST_F(UiLocalization, BadFilesAreReportedByName) {
    dir.Write("broken.json", "{ nope");
    dir.Write("shape.json", R"({ "Term": "not an object" })");
    dir.Write("value.json", R"({ "Term": { "en": 3 } })");
    struct Case {
        const char* file;
        const char* message;
    };
    // The cases go from the outside in: unreadable file, invalid JSON, a term that is no object, a
    // text that is no string. The last two messages name the term, and the language where there is
    // one.
    const Case cases[] = {
        {"missing.json", "missing.json cannot be read"},
        {"broken.json", "broken.json is not valid JSON"},
        {"shape.json", "term Term is not an object"},
        {"value.json", "term Term language en is not a text"},
    };
    for (const auto& c : cases) {
        ScopedLogCapture capture;
        EXPECT_FALSE(terms.LoadFile(dir.Path() / c.file)) << c.file;
        EXPECT_TRUE(capture.Contains(c.message)) << c.file;
    }
    EXPECT_EQ(terms.Translate("Home_Start", "en"), "Start");  // earlier terms are kept
}

}  // namespace
}  // namespace engine::ui
