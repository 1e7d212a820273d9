// Records as JSON: a record is a plain struct that lists its fields once, in declaration order,
// through a static Fields() function returning a tuple of RecordField (member name + pointer):
//
//     struct Point {
//         int X = 0;
//         std::optional<std::string> Label;
//         static constexpr auto Fields() {
//             return std::tuple{RecordField("X", &Point::X), RecordField("Label", &Point::Label)};
//         }
//     };
//
// Writing gives an nlohmann::ordered_json object whose members follow that order. Encoding:
// integers and floats as numbers, enumerations as their integer values, bool as true/false,
// std::optional / std::unique_ptr / std::shared_ptr as null when empty, std::vector as arrays,
// std::map with integer keys as objects whose member names are the keys in decimal, nested
// records as objects.
//
// Reading accepts the same form: members missing from the text keep the record's defaults,
// members the record lacks are ignored. A value of the wrong JSON type (a string for an int, null
// for a member that cannot be empty, a map key that is not a decimal integer, an integer out of
// range) throws RecordJsonError naming the member by its path ("CopyImgTopics.questions[2].score").
//
// Non-finite floats: a plain JSON writer turns NaN and ±infinity into null, which a float member
// could not read back, so the record would be unreadable on the next load. They are written as
// the strings "NaN", "Infinity" and "-Infinity" instead, and read back from them: the record
// stays loadable and all three values survive exactly (null would lose the sign of an infinity).
// They are also the spellings Json.NET writes by default. Finite floats are written as the
// shortest decimal that reads back as the same float (0.1f is written 0.1, not 0.100000001).
//
// Header-only; no state.
#pragma once

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace sprout {

class RecordJsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

template <class Owner, class Member>
struct RecordField {
    constexpr RecordField(std::string_view name, Member Owner::*member)
        : name(name), member(member) {}
    std::string_view name;
    Member Owner::*member;
};

namespace RecordJson {

using Json = nlohmann::ordered_json;

template <class T>
concept Record = requires {
    T::Fields();
};

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsPointer : std::false_type {};
template <class T>
struct IsPointer<std::unique_ptr<T>> : std::true_type {};
template <class T>
struct IsPointer<std::shared_ptr<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsIntMap : std::false_type {};
template <std::integral K, class V, class C, class A>
struct IsIntMap<std::map<K, V, C, A>> : std::bool_constant<!std::is_same_v<K, bool>> {};

template <class T>
concept Integer = std::integral<T> && !std::is_same_v<T, bool>;

inline const char* TypeName(const Json& j) {
    return j.type_name();
}

[[noreturn]] inline void Fail(const std::string& path, std::string_view expected, const Json& j) {
    throw RecordJsonError("member '" + path + "' expects " + std::string(expected) + ", got " +
                          TypeName(j));
}

inline std::string Child(const std::string& path, std::string_view name) {
    return path.empty() ? std::string(name) : path + "." + std::string(name);
}

template <std::floating_point F>
Json WriteFloat(F value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    if constexpr (std::is_same_v<F, float>) {
        // Shortest decimal of the float, held as the double of that decimal, so that the
        // writer prints it as short as the float needs.
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        double shortest = value;
        if (ec == std::errc())
            std::from_chars(buffer, end, shortest);
        return shortest;
    } else {
        return static_cast<double>(value);
    }
}

template <std::floating_point F>
F ReadFloat(const Json& j, const std::string& path) {
    if (j.is_number())
        return static_cast<F>(j.get<double>());
    if (j.is_string()) {
        const auto& text = j.get_ref<const std::string&>();
        if (text == "NaN")
            return std::numeric_limits<F>::quiet_NaN();
        if (text == "Infinity")
            return std::numeric_limits<F>::infinity();
        if (text == "-Infinity")
            return -std::numeric_limits<F>::infinity();
    }
    Fail(path, "a number", j);
}

template <Integer I>
I ReadInteger(const Json& j, const std::string& path) {
    auto inRange = [](auto v) { return std::in_range<I>(v); };
    if (j.is_number_unsigned()) {
        auto v = j.get<std::uint64_t>();
        if (inRange(v))
            return static_cast<I>(v);
    } else if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        if (inRange(v))
            return static_cast<I>(v);
    } else if (j.is_number_float()) {
        // "3.0" is an integer written by a lax writer; 3.5 is not.
        double v = j.get<double>();
        if (std::isfinite(v) && v == std::trunc(v) && v >= -9.3e18 && v <= 9.3e18 &&
            inRange(static_cast<std::int64_t>(v)))
            return static_cast<I>(v);
    } else {
        Fail(path, "an integer", j);
    }
    throw RecordJsonError("member '" + path + "' holds " + j.dump() +
                          ", which is not an integer in range");
}

template <Integer K>
K ParseKey(const std::string& key, const std::string& path) {
    K value{};
    const char* first = key.data();
    const char* last = key.data() + key.size();
    auto [end, ec] = std::from_chars(first, last, value);
    if (key.empty() || ec != std::errc() || end != last)
        throw RecordJsonError("member '" + path + "' has key \"" + key +
                              "\", which is not a decimal integer");
    return value;
}

}  // namespace detail

template <class T>
Json Write(const T& value);

template <class T>
void Read(const Json& j, T& out, const std::string& path);

template <class T>
Json Write(const T& value) {
    using namespace detail;
    if constexpr (Record<T>) {
        Json object = Json::object();
        std::apply(
            [&](const auto&... field) {
                ((object[std::string(field.name)] = Write(value.*(field.member))), ...);
            },
            T::Fields());
        return object;
    } else if constexpr (std::is_same_v<T, bool>) {
        return value;
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<std::underlying_type_t<T>>(value);
    } else if constexpr (Integer<T>) {
        return value;
    } else if constexpr (std::floating_point<T>) {
        return WriteFloat(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (IsOptional<T>::value || IsPointer<T>::value) {
        return value ? Write(*value) : Json(nullptr);
    } else if constexpr (IsVector<T>::value) {
        Json array = Json::array();
        for (const auto& item : value)
            array.push_back(Write(item));
        return array;
    } else if constexpr (IsIntMap<T>::value) {
        Json object = Json::object();
        for (const auto& [key, item] : value)
            object[std::to_string(key)] = Write(item);
        return object;
    } else {
        static_assert(sizeof(T) == 0, "RecordJson: unsupported member type");
    }
}

template <class T>
void Read(const Json& j, T& out, const std::string& path) {
    using namespace detail;
    if constexpr (Record<T>) {
        if (!j.is_object())
            Fail(path.empty() ? "(record)" : path, "an object", j);
        std::apply(
            [&](const auto&... field) {
                auto readOne = [&](const auto& f) {
                    auto it = j.find(std::string(f.name));
                    if (it != j.end())
                        Read(*it, out.*(f.member), Child(path, f.name));
                };
                (readOne(field), ...);
            },
            T::Fields());
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean())
            Fail(path, "a boolean", j);
        out = j.get<bool>();
    } else if constexpr (std::is_enum_v<T>) {
        out = static_cast<T>(ReadInteger<std::underlying_type_t<T>>(j, path));
    } else if constexpr (Integer<T>) {
        out = ReadInteger<T>(j, path);
    } else if constexpr (std::floating_point<T>) {
        out = ReadFloat<T>(j, path);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string())
            Fail(path, "a string", j);
        out = j.get<std::string>();
    } else if constexpr (IsOptional<T>::value) {
        if (j.is_null()) {
            out.reset();
        } else {
            typename T::value_type value{};
            Read(j, value, path);
            out = std::move(value);
        }
    } else if constexpr (IsPointer<T>::value) {
        if (j.is_null()) {
            out.reset();
        } else {
            using V = typename T::element_type;
            auto value = std::make_unique<V>();
            Read(j, *value, path);
            out = std::move(value);
        }
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array())
            Fail(path, "an array", j);
        T items;
        items.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            typename T::value_type item{};
            Read(j[i], item, path + "[" + std::to_string(i) + "]");
            items.push_back(std::move(item));
        }
        out = std::move(items);
    } else if constexpr (IsIntMap<T>::value) {
        if (!j.is_object())
            Fail(path, "an object", j);
        T items;
        for (const auto& [key, value] : j.items()) {
            typename T::mapped_type item{};
            auto k = ParseKey<typename T::key_type>(key, path);
            Read(value, item, path + "[\"" + key + "\"]");
            items[k] = std::move(item);
        }
        out = std::move(items);
    } else {
        static_assert(sizeof(T) == 0, "RecordJson: unsupported member type");
    }
}

// A record read from JSON: a fresh default record with the members of `j` read into it.
template <Record T>
T FromJson(const Json& j) {
    T record{};
    Read(j, record, "");
    return record;
}

// Compact JSON text. Invalid UTF-8 in a string is replaced rather than thrown on, so a name
// with a broken byte cannot make a save fail.
template <Record T>
std::string ToText(const T& record) {
    return Write(record).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Throws RecordJsonError when the text is not JSON or does not fit the record.
template <Record T>
T FromText(std::string_view text) {
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::parse_error& e) {
        throw RecordJsonError(std::string("invalid JSON: ") + e.what());
    }
    return FromJson<T>(j);
}

}  // namespace RecordJson
}  // namespace sprout
