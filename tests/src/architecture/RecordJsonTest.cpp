// The generic record encoding on a record of every supported member kind.
#include "src/architecture/RecordJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace sprout {
namespace {

// The gap before 7 separates the numeric value from the position in the list: Blue must be written
// as 7, not as 2.
enum class Colour { Red = 0, Green = 1, Blue = 7 };

// Both defaults differ from zero and empty, so a member that kept its default can be told from one
// that was merely zeroed. The comparison goes member by member.
struct Inner {
    int Value = 5;
    std::string Name = "n";

    bool operator==(const Inner&) const = default;

    // Pairs each JSON name with a pointer to the member it stands for. The name is a separate
    // string, so renaming the C++ member alone leaves the stored text unchanged, and a member left
    // out of the tuple is not encoded.
    static constexpr auto Fields() {
        return std::tuple{RecordField("Value", &Inner::Value), RecordField("Name", &Inner::Name)};
    }
};

// There is no operator== because a defaulted one would compare Owned and Shared by address. The
// tests therefore compare member by member, and the unique_ptr makes the record move-only.
struct Sample {
    int Count = 1;
    float Ratio = 0.5f;
    bool Flag = false;
    Colour Tint = Colour::Green;
    std::string Text = "x";
    // Three states must stay apart in the text: unset is null, set but empty is "", and anything
    // else is the string itself.
    std::optional<std::string> Maybe;
    // The default is not empty, so a list read as [] shows that the reader replaces the old
    // contents instead of appending to them.
    std::vector<int> List{1, 2};
    // JSON object keys are strings, so the int keys of this map and of Scores are written as
    // decimal text and parsed back.
    std::map<int, bool> Passed;
    std::map<int, int> Scores;
    Inner Nested;
    std::optional<Inner> MaybeInner;
    std::unique_ptr<Inner> Owned;
    std::shared_ptr<Inner> Shared;
    std::vector<Inner> Items;

    // The order here matches the declarations above and has to match the expected text in the
    // first test.
    static constexpr auto Fields() {
        using S = Sample;
        return std::tuple{
            RecordField("Count", &S::Count),
            RecordField("Ratio", &S::Ratio),
            RecordField("Flag", &S::Flag),
            RecordField("Tint", &S::Tint),
            RecordField("Text", &S::Text),
            RecordField("Maybe", &S::Maybe),
            RecordField("List", &S::List),
            RecordField("Passed", &S::Passed),
            RecordField("Scores", &S::Scores),
            RecordField("Nested", &S::Nested),
            RecordField("MaybeInner", &S::MaybeInner),
            RecordField("Owned", &S::Owned),
            RecordField("Shared", &S::Shared),
            RecordField("Items", &S::Items),
        };
    }
};

// With a single member the whole output can be compared, which pins down the exact spelling of the
// number.
struct FloatRecord {
    float Value = 0;
    static constexpr auto Fields() { return std::tuple{RecordField("Value", &FloatRecord::Value)}; }
};

TEST(RecordJsonTest, DefaultRecordWritesMembersInDeclarationOrder) {
    // Unset optionals and null pointers appear as null instead of being left out, while empty maps
    // and lists appear as {} and []. Tint is Green and so is written as 1.
    EXPECT_EQ(RecordJson::ToText(Sample{}),
              R"({"Count":1,"Ratio":0.5,"Flag":false,"Tint":1,"Text":"x","Maybe":null,)"
              R"("List":[1,2],"Passed":{},"Scores":{},"Nested":{"Value":5,"Name":"n"},)"
              R"("MaybeInner":null,"Owned":null,"Shared":null,"Items":[]})");
}

TEST(RecordJsonTest, FilledRecordRoundTrips) {
    Sample s;
    s.Count = -42;
    s.Ratio = 0.1f;
    s.Flag = true;
    s.Tint = Colour::Blue;
    s.Text = "男_亚洲_01_";
    // Set but empty, which must not come back as unset.
    s.Maybe = "";
    s.List = {};
    // Inserted out of order on purpose: std::map iterates by ascending key, so the text lists -2,
    // 0, 3.
    s.Passed = {{0, true}, {3, false}, {-2, true}};
    s.Scores = {{10, 2}};
    s.Nested = {9, "nine"};
    s.MaybeInner = Inner{1, "one"};
    s.Owned = std::make_unique<Inner>(Inner{2, "two"});
    s.Shared = std::make_shared<Inner>(Inner{3, "three"});
    s.Items = {{4, "four"}, {5, "five"}};

    std::string text = RecordJson::ToText(s);
    EXPECT_NE(text.find(R"("Passed":{"-2":true,"0":true,"3":false})"), std::string::npos) << text;
    // The float's own shortest decimal is expected. Widened to double first, 0.1f would print as
    // 0.10000000149011612.
    EXPECT_NE(text.find(R"("Ratio":0.1,)"), std::string::npos) << text;

    Sample back = RecordJson::FromText<Sample>(text);
    EXPECT_EQ(back.Count, -42);
    EXPECT_EQ(back.Ratio, 0.1f);
    EXPECT_TRUE(back.Flag);
    EXPECT_EQ(back.Tint, Colour::Blue);
    EXPECT_EQ(back.Text, "男_亚洲_01_");
    EXPECT_EQ(back.Maybe, std::optional<std::string>(""));
    EXPECT_TRUE(back.List.empty());
    EXPECT_EQ(back.Passed, s.Passed);
    EXPECT_EQ(back.Scores, s.Scores);
    EXPECT_EQ(back.Nested, s.Nested);
    EXPECT_EQ(back.MaybeInner, s.MaybeInner);
    // The pointer is asserted before it is dereferenced, so a missing object ends the test instead
    // of crashing it.
    ASSERT_TRUE(back.Owned);
    EXPECT_EQ(*back.Owned, *s.Owned);
    ASSERT_TRUE(back.Shared);
    EXPECT_EQ(*back.Shared, *s.Shared);
    EXPECT_EQ(back.Items, s.Items);
    // Encoding the result again covers the whole record at once, including any member not compared
    // above.
    EXPECT_EQ(RecordJson::ToText(back), text);
}

TEST(RecordJsonTest, MissingMembersKeepDefaultsAndUnknownMembersAreIgnored) {
    // Extra holds a nested array and object to show that an unknown value is skipped whole. Nested
    // is present but carries no known member, and Owned is given just one of its two.
    Sample s = RecordJson::FromText<Sample>(
        R"({"Extra":[1,{"a":2}],"Count":9,"Nested":{"Other":true},"Owned":{"Name":"o"}})");
    EXPECT_EQ(s.Count, 9);
    EXPECT_EQ(s.Ratio, 0.5f);
    EXPECT_EQ(s.Tint, Colour::Green);
    EXPECT_EQ(s.List, (std::vector<int>{1, 2}));
    EXPECT_EQ(s.Nested, Inner{});
    ASSERT_TRUE(s.Owned);
    // Owned starts out null. The object in the text makes the reader create an Inner, whose Value
    // keeps its default 5 while Name becomes "o".
    EXPECT_EQ(*s.Owned, (Inner{5, "o"}));
    EXPECT_FALSE(s.Shared);
}

// These four kinds have an empty state that null can map to. Count, Ratio and Text have none, and
// the error table below shows them rejecting null.
TEST(RecordJsonTest, NullEmptiesNullableMembers) {
    Sample s = RecordJson::FromText<Sample>(
        R"({"Maybe":null,"MaybeInner":null,"Owned":null,"Shared":null})");
    EXPECT_FALSE(s.Maybe);
    EXPECT_FALSE(s.MaybeInner);
    EXPECT_FALSE(s.Owned);
    EXPECT_FALSE(s.Shared);
}

TEST(RecordJsonTest, IntegerMembersAcceptIntegralFloats) {
    // 3.0 is a floating-point token in JSON but has no fractional part, so it converts exactly.
    // 1.5 is refused in the table below.
    EXPECT_EQ(RecordJson::FromText<Sample>(R"({"Count":3.0})").Count, 3);
    EXPECT_EQ(RecordJson::FromText<Sample>(R"({"Tint":7})").Tint, Colour::Blue);
}

TEST(RecordJsonTest, WrongValueThrowsNamingTheMember) {
    struct Case {
        const char* text;
        const char* fragment;  // expected in the message
    };
    // Messages give the path to the bad value: List[1] for an element, Scores["2"] for a map
    // entry, Nested.Value for a member and Items[0].Name for a mix of these, with (record) as the
    // root. 3000000000 is a whole number but exceeds the int maximum 2147483647. Map keys must be
    // integers in full, so "", " 1" and "1.5" all fail.
    const Case cases[] = {
        {R"({"Count":"9"})", "'Count' expects an integer, got string"},
        {R"({"Count":1.5})", "'Count'"},
        {R"({"Count":3000000000})", "'Count'"},
        {R"({"Count":null})", "'Count' expects an integer, got null"},
        {R"({"Flag":1})", "'Flag' expects a boolean"},
        {R"({"Tint":"Red"})", "'Tint' expects an integer"},
        {R"({"Ratio":"fast"})", "'Ratio' expects a number"},
        {R"({"Ratio":null})", "'Ratio' expects a number"},
        {R"({"Text":null})", "'Text' expects a string"},
        {R"({"Maybe":5})", "'Maybe' expects a string"},
        {R"({"List":{"0":1}})", "'List' expects an array"},
        {R"({"List":[1,"a"]})", "'List[1]'"},
        {R"({"Passed":[]})", "'Passed' expects an object"},
        {R"({"Passed":{"x":true}})", R"('Passed' has key "x")"},
        {R"({"Passed":{"1.5":true}})", R"('Passed' has key "1.5")"},
        {R"({"Passed":{"":true}})", R"('Passed' has key "")"},
        {R"({"Passed":{" 1":true}})", R"('Passed' has key " 1")"},
        {R"({"Scores":{"2":true}})", R"('Scores["2"]' expects an integer)"},
        {R"({"Nested":{"Value":1.5}})", "'Nested.Value'"},
        {R"({"Nested":[]})", "'Nested' expects an object"},
        {R"({"Items":[{"Name":7}]})", "'Items[0].Name' expects a string"},
        {R"({"Owned":{"Value":"v"}})", "'Owned.Value'"},
        {R"([1])", "'(record)' expects an object"},
    };
    for (const auto& c : cases) {
        try {
            RecordJson::FromText<Sample>(c.text);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const RecordJsonError& e) {
            // Fragments are matched instead of full messages, and on a mismatch both the input and
            // the real message are printed.
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos)
                << c.text << " -> " << e.what();
        }
    }
}

TEST(RecordJsonTest, TextThatIsNotJsonThrows) {
    // Empty text is an error at this level, although the storage utilities treat an empty stored
    // string as absent. The last entry starts with a complete object, so the parser must also
    // insist on reaching the end of the text.
    for (const char* text : {"", "{", "{\"Count\":}", "nul", "{} trailing"}) {
        try {
            RecordJson::FromText<Sample>(text);
            ADD_FAILURE() << '"' << text << "\" was accepted";
        } catch (const RecordJsonError& e) {
            EXPECT_NE(std::string(e.what()).find("invalid JSON"), std::string::npos) << e.what();
        }
    }
}

// Non-finite floats are written as strings so that the record reads back; finite floats as the
// shortest decimal of the float.
TEST(RecordJsonTest, FloatsRoundTripIncludingNonFinite) {
    struct Case {
        float value;
        const char* text;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // 3.4028235e38 is the largest finite float and 1e-45 rounds to the smallest positive one, so
    // both ends of the range are covered. A whole number keeps its ".0", as in 0.0, and the sign
    // of negative zero is kept.
    const Case cases[] = {
        {0.0f, R"({"Value":0.0})"},
        {-0.0f, R"({"Value":-0.0})"},
        {0.1f, R"({"Value":0.1})"},
        {1.0f / 3.0f, R"({"Value":0.33333334})"},
        {0.0021f, R"({"Value":0.0021})"},
        {-12.5f, R"({"Value":-12.5})"},
        {3.4028235e38f, R"({"Value":3.4028235e+38})"},
        {1e-45f, R"({"Value":1e-45})"},
        {inf, R"({"Value":"Infinity"})"},
        {-inf, R"({"Value":"-Infinity"})"},
        {std::numeric_limits<float>::quiet_NaN(), R"({"Value":"NaN"})"},
    };
    for (const auto& c : cases) {
        std::string text = RecordJson::ToText(FloatRecord{c.value});
        EXPECT_EQ(text, c.text);
        float back = RecordJson::FromText<FloatRecord>(text).Value;
        // NaN compares unequal to everything, itself included, and its bit pattern may differ
        // after a round trip, so being NaN is all that is required.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(back)) << text;
        } else {
            // The bytes are compared because == treats 0.0 and -0.0 as equal and would miss a lost
            // sign.
            EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << text << " -> " << back;
        }
    }
}

// Without a decimal point the parser yields an integer, which a float member has to convert
// instead of rejecting.
TEST(RecordJsonTest, FloatMembersAcceptIntegers) {
    EXPECT_EQ(RecordJson::FromText<FloatRecord>(R"({"Value":3})").Value, 3.0f);
    EXPECT_EQ(RecordJson::FromText<FloatRecord>(R"({"Value":-7})").Value, -7.0f);
}

}  // namespace
}  // namespace sprout
