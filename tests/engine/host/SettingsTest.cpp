/*
 * Checks how Settings reads a JSON file and lays environment values over it. Load takes a path and
 * a map of environment variables, so the tests choose the environment themselves; a key such as
 * "port" is looked up there under its SPROUT_ name and wins over the file. The typed getters
 * convert where they can, and otherwise give the default with a warning. Values whose key looks
 * secret are masked in log lines from the moment they are loaded, and parse errors must not quote
 * them either.
 */
#include "engine/core/Settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

using sprout::testing::TempFolder;

struct NameCase {
    const char* key;
    const char* environmentName;
};
// GoogleTest finds this function by argument-dependent lookup and prints the key when a case
// fails, instead of the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.key;
}

class SettingsNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SettingsNameTest, KeyMapsToUpperSnakeEnvironmentName) {
    EXPECT_EQ(Settings::EnvironmentName(GetParam().key), GetParam().environmentName);
}

// A new word starts at a capital after a small letter or digit, and at the last capital of a run
// when a small letter follows, so "webSocketURLPort" splits into web, Socket, URL and Port. Digits
// stay with the letter before them, as in V2, and a dot becomes an underscore.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsNameTest,
    ::testing::Values(NameCase{"apiBaseUrl", "SPROUT_API_BASE_URL"},
                      NameCase{"dataFolder", "SPROUT_DATA_FOLDER"}, NameCase{"port", "SPROUT_PORT"},
                      NameCase{"webSocketURLPort", "SPROUT_WEB_SOCKET_URL_PORT"},
                      NameCase{"ttsV2Key", "SPROUT_TTS_V2_KEY"},
                      NameCase{"log.file", "SPROUT_LOG_FILE"},
                      NameCase{"already_snake", "SPROUT_ALREADY_SNAKE"},
                      NameCase{"HTTPProxy", "SPROUT_HTTP_PROXY"}));

// The four words are key, secret, token and password, found at any place in the name. So
// "keyRegion" counts as secret, while "passage" shares only its first letters with password and
// does not.
TEST(SettingsTest, IsSecretKeyMatchesTheFourWordsInAnyCase) {
    for (const char* key : {"speechKey", "llmApiKEY", "clientSecret", "authToken", "dbPassword",
                            "SECRET", "keyRegion"})
        EXPECT_TRUE(Settings::IsSecretKey(key)) << key;
    for (const char* key : {"apiBaseUrl", "dataFolder", "port", "passage"})
        EXPECT_FALSE(Settings::IsSecretKey(key)) << key;
}

// GoogleTest builds a new fixture object for each test, so every test starts with a TempFolder of
// its own.
class SettingsFileTest : public ::testing::Test {
  protected:
    TempFolder folder;
};

TEST_F(SettingsFileTest, ReadsTypedValuesWithEnvironmentOverridesAndDefaults) {
    auto file = folder.Write("settings.json", R"({
        "apiBaseUrl": "http://127.0.0.1:8080",
        "webSocketPort": 9001,
        "useCamera": true,
        "timeScale": 1.5,
        "retries": "4",
        "dataFolder": "/from/file",
        "optional": null
    })");
    // The first two entries replace values from the file, and the third adds a key that the file
    // does not have.
    Settings settings = Settings::Load(file, {{"SPROUT_DATA_FOLDER", "/from/env"},
                                              {"SPROUT_WEB_SOCKET_PORT", "9100"},
                                              {"SPROUT_ONLY_IN_ENV", "yes"}});
    EXPECT_EQ(settings.GetString("apiBaseUrl", "x"), "http://127.0.0.1:8080");
    EXPECT_EQ(settings.GetString("dataFolder"), "/from/env");
    // Environment values are text, so the number is parsed from "9100". The file's 9001 must not
    // show through in any of the getters.
    EXPECT_EQ(settings.GetInt("webSocketPort", 0), 9100);
    EXPECT_EQ(settings.GetString("webSocketPort"), "9100");
    EXPECT_TRUE(settings.GetBool("useCamera", false));
    // "yes" is accepted as true, not just the JSON literal.
    EXPECT_TRUE(settings.GetBool("onlyInEnv", false));
    EXPECT_DOUBLE_EQ(settings.GetDouble("timeScale", 0), 1.5);
    EXPECT_EQ(settings.GetString("timeScale"), "1.5");
    // The file holds the text "4", and text that is wholly a number can be read as one.
    EXPECT_EQ(settings.GetInt("retries", 0), 4);
    EXPECT_DOUBLE_EQ(settings.GetDouble("webSocketPort", 0), 9100.0);
    // A JSON null counts as absent, so the getter gives its default.
    EXPECT_FALSE(settings.Has("optional"));
    EXPECT_EQ(settings.GetString("optional", "fallback"), "fallback");
    EXPECT_EQ(settings.GetInt("missing", 42), 42);
    EXPECT_EQ(settings.GetString("missing", "d"), "d");
    EXPECT_NE(settings.Source().find("settings.json"), std::string::npos);
}

TEST_F(SettingsFileTest, ValueOfTheWrongTypeGivesTheDefaultAndAWarning) {
    // None of the four values converts: a word is not a number, a boolean is not a number either,
    // "maybe" is not a boolean, and 2.5 is neither rounded nor cut to an integer.
    Settings settings = Settings::FromJsonText(
        R"({"port": "eighty", "ratio": true, "flag": "maybe", "count": 2.5})");
    log::ScopedLogCapture capture;
    EXPECT_EQ(settings.GetInt("port", 80), 80);
    EXPECT_DOUBLE_EQ(settings.GetDouble("ratio", 0.5), 0.5);
    EXPECT_FALSE(settings.GetBool("flag", false));
    EXPECT_EQ(settings.GetInt("count", 1), 1);
    // One warning for each failed read, four in all.
    EXPECT_EQ(capture.Count("Setting "), 4u);
    EXPECT_TRUE(capture.Contains("port = 'eighty' is not an integer"));
}

TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndTheEnvironment) {
    log::ScopedLogCapture capture;
    Settings settings =
        Settings::Load(folder.Path() / "absent.json", {{"SPROUT_API_BASE_URL", "http://env"}});
    EXPECT_EQ(settings.GetString("apiBaseUrl"), "http://env");
    EXPECT_EQ(settings.GetInt("port", 7), 7);
    // An empty path with an empty environment gives settings without any value, and no exception.
    Settings none = Settings::Load({}, {});
    EXPECT_FALSE(none.Has("apiBaseUrl"));
}

struct MalformedFile {
    const char* name;
    const char* content;
    const char* reason;
};
void PrintTo(const MalformedFile& c, std::ostream* os) {
    *os << c.name;
}

// Joins the fixture that has the folder with a test parameter. TestWithParam cannot be used here
// because it would bring in a second ::testing::Test base.
class SettingsMalformedTest : public SettingsFileTest,
                              public ::testing::WithParamInterface<MalformedFile> {};

TEST_P(SettingsMalformedTest, ErrorNamesTheFileAndTheProblem) {
    auto file = folder.Write("bad-settings.json", GetParam().content);
    try {
        Settings::Load(file, {});
        // Reached only if Load does not throw. FAIL records the failure and returns, so a file
        // that loads by mistake cannot pass unnoticed.
        FAIL() << "no error for " << GetParam().name;
    } catch (const std::runtime_error& e) {
        std::string message = e.what();
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    }
}

// An empty file is an error, unlike a missing one, which just gives defaults. Only one flat object
// is accepted, so a list at the top, a nested object and a list as a value are each refused, the
// last two with the key named. The function at the end turns each case's name into its test name,
// which GoogleTest requires to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsMalformedTest,
    ::testing::Values(MalformedFile{"Empty", "", "not valid JSON"},
                      MalformedFile{"Truncated", R"({"apiBaseUrl": "http://)", "not valid JSON"},
                      MalformedFile{"Array", R"(["apiBaseUrl"])", "one JSON object, not array"},
                      MalformedFile{"Nested", R"({"net": {"port": 1}})", "\"net\" is a object"},
                      MalformedFile{"ListValue", R"({"ports": [1, 2]})", "\"ports\" is a array"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file broken inside a secret's value must not quote it in the error.
TEST_F(SettingsFileTest, AParseErrorGivesThePositionAndNeverTheSecret) {
    const std::string secret = "sk-live-4c7d19e2ab";
    struct Case {
        const char* name;
        std::string content;
        const char* position;
    };
    const Case cases[] = {
        {"Unterminated", "{\n  \"speechApiKey\": \"" + secret, "line 2"},
        {"ControlCharacter", "{\"speechApiKey\": \"" + secret + "\n\"}", "line 1, column 37"},
        {"NumberSecretThenGarbage", "{\"pinPassword\": 4417, \"x\": " + secret + "}", "line 1"},
    };
    for (const auto& c : cases) {
        auto file = folder.Write("secret-settings.json", c.content);
        log::ScopedLogCapture capture;
        try {
            Settings::Load(file, {});
            // Unlike FAIL, this does not return, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.name;
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_THAT(message, ::testing::HasSubstr("is not valid JSON")) << c.name;
            EXPECT_THAT(message, ::testing::HasSubstr(c.position)) << c.name;
            // Looks for the first six characters only, so quoting just a part of the value fails
            // as well.
            EXPECT_THAT(message, ::testing::Not(::testing::HasSubstr(secret.substr(0, 6))))
                << c.name;
            // In the third case this number was read correctly before the parser met the error,
            // and it must not be quoted either.
            EXPECT_THAT(message, ::testing::Not(::testing::HasSubstr("4417"))) << c.name;
        }
        // The problem is reported by the exception alone, so nothing may reach the log.
        EXPECT_TRUE(capture.Lines().empty()) << c.name;
    }
}

TEST_F(SettingsFileTest, ANumericSecretIsMaskedToo) {
    auto file = folder.Write("settings.json", R"({"doorPassword": 4417093})");
    Settings settings = Settings::Load(file, {});
    log::ScopedLogCapture capture;
    // A number is not a boolean, so the default comes back with a warning. For the warning to be
    // masked, the value must have been registered in its text form, although the JSON holds a
    // number.
    EXPECT_EQ(settings.GetBool("doorPassword", false), false);  // warns, printing the value
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_THAT(capture.Lines()[0].text, ::testing::Not(::testing::HasSubstr("4417093")));
}

TEST_F(SettingsFileTest, FolderInPlaceOfTheFileCannotBeRead) {
    try {
        // The path exists, so this is not the missing-file case that quietly gives defaults.
        Settings::Load(folder.Path(), {});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot be read"), std::string::npos) << e.what();
    }
}

TEST_F(SettingsFileTest, SecretValuesFromFileAndEnvironmentNeverReachALogLine) {
    auto file = folder.Write("settings.json", R"({"speechKey": "sk-file-7f3a91c2",
        "greeting": "hello-public-5e1d", "passwordLength": 12})");
    // The test registers no secret itself: loading alone must do it, for the value from the file
    // as well as the one from the environment.
    Settings settings = Settings::Load(file, {{"SPROUT_LLM_API_TOKEN", "tok-env-2b8c44e0"}});
    EXPECT_EQ(settings.GetString("speechKey"), "sk-file-7f3a91c2");  // the value itself is intact
    log::ScopedLogCapture capture;
    log::Info("GET /v1?key={}&token={}&hi={}", settings.GetString("speechKey"),
              settings.GetString("llmApiToken"), settings.GetString("greeting"));
    ASSERT_EQ(capture.Lines().size(), 1u);
    // The greeting's key holds none of the secret words, so its value stays readable.
    EXPECT_EQ(capture.Lines()[0].text, "GET /v1?key=***&token=***&hi=hello-public-5e1d");
}

TEST_F(SettingsFileTest, ProcessEnvironmentIsSnapshottedWithItsPrefix) {
    ::setenv("SPROUT_SETTINGS_TEST_PROBE", "probe-value", 1);
    ::setenv("NOT_SPROUT_SETTINGS_TEST_PROBE", "other", 1);
    // The map is a copy, so the lookups below still work after the variables are removed from the
    // process.
    auto environment = Settings::SproutEnvironment();
    ::unsetenv("SPROUT_SETTINGS_TEST_PROBE");
    ::unsetenv("NOT_SPROUT_SETTINGS_TEST_PROBE");
    EXPECT_EQ(environment["SPROUT_SETTINGS_TEST_PROBE"], "probe-value");
    // This name contains the prefix but does not begin with it, so it must be left out.
    EXPECT_EQ(environment.count("NOT_SPROUT_SETTINGS_TEST_PROBE"), 0u);
    Settings settings = Settings::FromJsonText("{}", environment);
    // Goes the whole way round: the key becomes SPROUT_SETTINGS_TEST_PROBE, which is then found in
    // the copied map.
    EXPECT_EQ(settings.GetString("settingsTestProbe"), "probe-value");
}

}  // namespace
}  // namespace engine
