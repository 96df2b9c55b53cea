/*
 * Takes single values out of a parsed TOML table and turns each fault into a line of text instead
 * of throwing or stopping. The typed readers look a key up, test its type and then its range, and
 * either return the value or record an error and return nothing. The narrower readers stand on the
 * wider ones, so a fault is reported once, by the first test that fails. Errors gather in one list
 * shared by all readers, together with the faults of the TOML syntax, until takeErrors sorts them
 * by line and empties the list.
 */
#include "velmora/config/scene/scene_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

namespace velmora {

// Tests the range before the cast, because converting a double beyond the float range is
// undefined. A value of 1e39 gives infinity and -1e39 minus infinity. Anything above the largest
// float goes to infinity at once, even where rounding to nearest would give the largest float. NaN
// fails both comparisons and passes through the cast as NaN.
float toSingle(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest) return std::numeric_limits<float>::infinity();
    if (value < -largest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Six significant digits: 1234567 appears as 1.23457e+06, so the text can differ slightly from
// what the file says and suits messages only.
std::string formatNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

const char* typeName(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        case toml::node_type::string: return "a string";
        case toml::node_type::integer: return "an integer";
        case toml::node_type::floating_point: return "a number";
        case toml::node_type::boolean: return "a boolean";
        // Dates, times and date-times share this one description.
        default: return "a date or time";
    }
}

// ---------------------------------------------------------------- reporting

void SceneValues::error(const toml::source_region& where, const std::string& key, const std::string& message) {
    std::ostringstream line;
    line << path_ << ':' << where.begin.line << ": " << key << ": " << message;
    // The line number is stored beside the finished text so that sorting need not parse it back
    // out.
    errors_.emplace_back(where.begin.line, line.str());
}

// The errors in the order of their lines in the file.
std::vector<std::string> SceneValues::takeErrors() {
    // Stable, so several faults on one line keep the order in which they were found.
    std::stable_sort(errors_.begin(), errors_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> lines;
    // Moving leaves the stored strings unspecified, hence the clear that follows.
    for (auto& [number, text] : errors_) lines.push_back(std::move(text));
    errors_.clear();
    return lines;
}

// A syntax fault has no key to name, so the column stands in its place. It joins the same list and
// comes out through takeErrors like the others.
void SceneValues::syntaxError(const toml::parse_error& failure) {
    std::ostringstream line;
    line << path_ << ':' << failure.source().begin.line << ": column " << failure.source().begin.column
         << ": not TOML: " << failure.description();
    errors_.emplace_back(failure.source().begin.line, line.str());
}

void SceneValues::checkKeys(const toml::table& table, const std::string& prefix, const std::set<std::string>& allowed) {
    for (auto&& [key, value] : table) {
        if (allowed.count(std::string(key.str())) != 0) continue;
        std::string list;
        // The set is ordered, so the names are listed alphabetically whatever order the caller
        // wrote them in.
        for (const std::string& name : allowed) list += (list.empty() ? "" : ", ") + name;
        error(key.source(), prefix + std::string(key.str()), "unknown key; expected one of " + list);
    }
}

// ---------------------------------------------------------------- typed values

std::optional<double> SceneValues::number(const toml::table& t, const char* key, const std::string& keyPath,
                                          const char* unit) {
    const toml::node* node = t.get(key);
    // An absent key is no error here; whether the key is required is for the caller to decide.
    if (node == nullptr) return std::nullopt;
    // Integers count as numbers too, so 3 and 3.0 both pass. TOML also allows inf and nan as
    // floats, which the finiteness test below refuses.
    const std::optional<double> value = node->is_number() ? node->value<double>() : std::nullopt;
    if (!value || !std::isfinite(*value)) {
        error(node->source(), keyPath,
              std::string("expected a finite number (") + unit + "), found " + typeName(*node));
        return std::nullopt;
    }
    if (std::fabs(*value) > std::numeric_limits<float>::max()) {
        error(node->source(), keyPath,
              std::string("expected a number within single precision (") + unit + "), found " + formatNumber(*value));
        return std::nullopt;
    }
    return value;
}

std::optional<double> SceneValues::positive(const toml::table& t, const char* key, const std::string& keyPath,
                                            const char* unit) {
    const std::optional<double> value = number(t, key, keyPath, unit);
    // A missing or already reported value skips this test. When there is a value the key exists,
    // so the second lookup cannot return null.
    if (value && *value <= 0.0) {
        error(t.get(key)->source(), keyPath,
              std::string("expected a number above 0 (") + unit + "), found " + formatNumber(*value));
        return std::nullopt;
    }
    return value;
}

std::optional<double> SceneValues::nonNegative(const toml::table& t, const char* key, const std::string& keyPath,
                                               const char* unit) {
    const std::optional<double> value = number(t, key, keyPath, unit);
    // Zero passes, and so does -0.0, which does not compare below 0.
    if (value && *value < 0.0) {
        error(t.get(key)->source(), keyPath,
              std::string("expected a number of at least 0 (") + unit + "), found " + formatNumber(*value));
        return std::nullopt;
    }
    return value;
}

std::optional<long long> SceneValues::integer(const toml::table& t, const char* key, const std::string& keyPath,
                                              long long low, long long high) {
    const toml::node* node = t.get(key);
    if (node == nullptr) return std::nullopt;
    // The type decides before the value does: 3.0 is refused although it is whole. Both bounds are
    // allowed.
    const std::optional<long long> value = node->is_integer() ? node->value<long long>() : std::nullopt;
    if (!value || *value < low || *value > high) {
        // With bounds 0 and 7, the integer 8 is reported as "found 8", but 8.0 as "found a
        // number".
        const std::string found = value ? std::to_string(*value) : typeName(*node);
        error(
            node->source(), keyPath,
            "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", found " + found);
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> SceneValues::text(const toml::table& t, const char* key, const std::string& keyPath) {
    const toml::node* node = t.get(key);
    if (node == nullptr) return std::nullopt;
    // Only the type is tested; an empty string is returned as a value.
    if (!node->is_string()) {
        error(node->source(), keyPath, std::string("expected a string, found ") + typeName(*node));
        return std::nullopt;
    }
    return node->value<std::string>();
}

std::optional<bool> SceneValues::flag(const toml::table& t, const char* key, const std::string& keyPath) {
    const toml::node* node = t.get(key);
    if (node == nullptr) return std::nullopt;
    // The integers 0 and 1 are not taken for false and true.
    if (!node->is_boolean()) {
        error(node->source(), keyPath, std::string("expected true or false, found ") + typeName(*node));
        return std::nullopt;
    }
    return node->value<bool>();
}

std::optional<Vector3> SceneValues::triple(const toml::table& t, const char* key, const std::string& keyPath,
                                           bool positiveOnly) {
    const toml::node* node = t.get(key);
    if (node == nullptr) return std::nullopt;
    const toml::array* array = node->as_array();
    const char* expected =
        positiveOnly ? "expected [x, y, z], three numbers above 0 (m)" : "expected [x, y, z], three numbers (m)";
    // A wrong length is reported by its count, as in "found 2 values", and anything but an array
    // by its type.
    if (array == nullptr || array->size() != 3) {
        error(
            node->source(), keyPath,
            std::string(expected) + ", found " +
                (array ? std::to_string(array->size()) + " value" + (array->size() == 1 ? "" : "s") : typeName(*node)));
        return std::nullopt;
    }
    Vector3 values{};
    bool sound = true;
    // Goes on after a bad element so that one pass reports each faulty axis. With positiveOnly,
    // [1, "a", -2] gives two errors, "y = a string" and "z = -2", each at the line of its own
    // element.
    for (int axis = 0; axis < 3; ++axis) {
        const toml::node& element = *array->get(static_cast<std::size_t>(axis));
        const std::optional<double> value = element.is_number() ? element.value<double>() : std::nullopt;
        if (!value || !std::isfinite(*value) || (positiveOnly && *value <= 0.0)) {
            error(element.source(), keyPath,
                  std::string(expected) + ", found " + axisNames[axis] + " = " +
                      (value ? formatNumber(*value) : std::string(typeName(element))));
            sound = false;
        } else {
            values[static_cast<std::size_t>(axis)] = *value;
        }
    }
    // One bad axis discards the whole triple; a partly filled one is never returned.
    if (!sound) return std::nullopt;
    return values;
}

std::optional<std::string> SceneValues::choice(const toml::table& t, const char* key, const std::string& keyPath,
                                               const std::vector<std::string>& choices) {
    const std::optional<std::string> value = text(t, key, keyPath);
    if (!value) return std::nullopt;
    // The comparison is exact, including upper and lower case.
    for (const std::string& c : choices)
        if (*value == c) return value;
    std::string list;
    // Each name is quoted, with the separator before all but the first: "a", "b".
    for (const std::string& c : choices) list += (list.empty() ? "\"" : ", \"") + c + "\"";
    error(t.get(key)->source(), keyPath, "expected one of " + list + ", found \"" + *value + "\"");
    return std::nullopt;
}

const toml::table* SceneValues::subTable(const toml::table& t, const char* key, const std::string& keyPath) {
    const toml::node* node = t.get(key);
    if (node == nullptr) return nullptr;
    if (!node->is_table()) {
        error(node->source(), keyPath, std::string("expected a table, found ") + typeName(*node));
        return nullptr;
    }
    // The pointer refers into the parsed document and is valid only as long as that document
    // lives.
    return node->as_table();
}

const toml::array* SceneValues::tableArray(const toml::table& t, const char* key) {
    const toml::node* node = t.get(key);
    if (node == nullptr) return nullptr;
    // Each element must be a table, so a mixed array is refused, and so is an empty one. Inline
    // tables in an array pass just like [[key]] sections.
    if (!node->is_array_of_tables()) {
        error(node->source(), key, std::string("expected tables [[") + key + "]], found " + typeName(*node));
        return nullptr;
    }
    return node->as_array();
}

}  // namespace velmora
