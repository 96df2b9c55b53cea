#pragma once
// The values of a scene file as the reader takes them: typed, checked, and every fault
// kept as one line "PATH:LINE: KEY: message" that says what was expected and what was
// found. A value that is absent or faulty comes back as nullopt; a faulty one is kept
// as an error. The reader of the sections (scene_file_reader.cpp) builds on this.
#include <toml++/toml.h>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

inline constexpr const char* axisNames[] = {"x", "y", "z"};

using Vector3 = std::array<double, 3>;

// Every value of the configuration file is single precision. A value read from the
// scene lies within that range (SceneValues::number sees to it); one derived from
// several (a run length in periods, an envelope width from a tiny bandwidth) may not,
// and becomes an infinity, which the configuration reader refuses, rather than an
// undefined conversion.
float toSingle(double value);

// A number as the messages show it ("%g").
std::string formatNumber(double value);

// "a string", "an integer", ...: what a node holds, for the messages.
const char* typeName(const toml::node& node);

class SceneValues {
public:
    explicit SceneValues(std::string path) : path_(std::move(path)) {}

    // The faults so far, in the order of their lines; clears them.
    std::vector<std::string> takeErrors();
    void syntaxError(const toml::parse_error& failure);

    void error(const toml::source_region& where, const std::string& key, const std::string& message);
    // Every key of `table` must be one of `allowed`; `prefix` goes before the key in messages.
    void checkKeys(const toml::table& table, const std::string& prefix, const std::set<std::string>& allowed);

    // A finite number within single precision; `unit` is named in the messages.
    std::optional<double> number(const toml::table& t, const char* key, const std::string& keyPath, const char* unit);
    std::optional<double> positive(const toml::table& t, const char* key, const std::string& keyPath, const char* unit);
    std::optional<double> nonNegative(const toml::table& t, const char* key, const std::string& keyPath,
                                      const char* unit);
    std::optional<long long> integer(const toml::table& t, const char* key, const std::string& keyPath, long long low,
                                     long long high);
    std::optional<std::string> text(const toml::table& t, const char* key, const std::string& keyPath);
    std::optional<bool> flag(const toml::table& t, const char* key, const std::string& keyPath);
    // [x, y, z] in metres; with positiveOnly each above 0.
    std::optional<Vector3> triple(const toml::table& t, const char* key, const std::string& keyPath, bool positiveOnly);
    // A string that must be one of `choices`.
    std::optional<std::string> choice(const toml::table& t, const char* key, const std::string& keyPath,
                                      const std::vector<std::string>& choices);
    const toml::table* subTable(const toml::table& t, const char* key, const std::string& keyPath);
    // [[key]] tables.
    const toml::array* tableArray(const toml::table& t, const char* key);

private:
    std::string path_;
    std::vector<std::pair<std::uint32_t, std::string>> errors_;  // line, message
};

}  // namespace velmora
