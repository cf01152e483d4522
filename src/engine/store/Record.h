#pragma once
// Record serialisation from one field list per record class.
//
// A record is plain data with public fields. Its class names its fields once, inside the class body:
//
//     struct RankHistory {
//         std::string rankName;
//         int index = 0;
//         bool isShowSettlement = true;
//         HONEYCOMB_RECORD(RankHistory, rankName, index, isShowSettlement)
//     };
//
// and from that list get: Encode (a JSON object with the fields by name, in list order), Decode (lenient,
// below), Clone, field lookup and assignment by name, and nlohmann's to_json/from_json for both json and
// ordered_json. A derived record lists the base fields it wants stored as well as its own.
//
// Field types: bool, integers, floating point, enums (stored as their integer), std::string,
// std::optional<T> (absent is null), std::vector<T>, std::array<T, N>, std::map<std::string, T>, OrderedJson
// (kept as it is) and other records, nested to any depth.
//
// Decode never throws and never fails as a whole: a field that is missing keeps the value it had (the
// class default when decoding into a new record), a member the class does not know is ignored, and a
// field whose stored value has the wrong type (under the reading rules of engine/json/Json.h) keeps its
// value and is reported in `issues`. A list element of the wrong type becomes a default element, so the
// positions of the others hold.

#include "engine/CharConv.h"
#include "engine/json/Json.h"

#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// Declares the stored fields of a record class; put it inside the class body, after the fields.
// The functions are hidden friends, found by argument-dependent lookup only.
#define HONEYCOMB_RECORD(Type, ...)                                                     \
    template <class HoneycombVisitor>                                                   \
    friend void HoneycombVisitFields(Type& self, HoneycombVisitor&& visit) {            \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(HONEYCOMB_RECORD_VISIT_, __VA_ARGS__)) \
    }                                                                                   \
    template <class HoneycombVisitor>                                                   \
    friend void HoneycombVisitFields(const Type& self, HoneycombVisitor&& visit) {      \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(HONEYCOMB_RECORD_VISIT_, __VA_ARGS__)) \
    }                                                                                   \
    friend void to_json(::nlohmann::ordered_json& j, const Type& value) {               \
        j = ::engine::record::Encode(value);                                            \
    }                                                                                   \
    friend void from_json(const ::nlohmann::ordered_json& j, Type& value) {             \
        ::engine::record::Decode(j, value);                                             \
    }                                                                                   \
    friend void to_json(::nlohmann::json& j, const Type& value) {                       \
        j = ::nlohmann::json(::engine::record::Encode(value));                          \
    }                                                                                   \
    friend void from_json(const ::nlohmann::json& j, Type& value) {                     \
        ::engine::record::Decode(::nlohmann::ordered_json(j), value);                   \
    }

#define HONEYCOMB_RECORD_VISIT_(field) visit(#field, self.field);

namespace engine::record {

/// Field paths whose stored value had the wrong type (for example "rankHistory.index", "list[3]").
using Issues = std::vector<std::string>;

namespace detail {
struct NoVisit {
    template <class F>
    void operator()(const char*, F&) const {}
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Where a value sits in the record being decoded; turned into text only when something is reported.
struct Path {
    enum class Kind { Root, Field, Key, Index };
    const Path* parent = nullptr;
    Kind kind = Kind::Root;
    std::string_view name;  // field name or map key
    std::size_t index = 0;

    Path Field(std::string_view field) const { return {this, Kind::Field, field, 0}; }
    Path Key(std::string_view key) const { return {this, Kind::Key, key, 0}; }
    Path Index(std::size_t i) const { return {this, Kind::Index, {}, i}; }

    std::string Text() const {
        std::string out = parent ? parent->Text() : std::string();
        switch (kind) {
            case Kind::Root:
                break;
            case Kind::Field:
                if (!out.empty()) out += '.';
                out += name;
                break;
            case Kind::Key:
                out += '[';
                out += name;
                out += ']';
                break;
            case Kind::Index:
                out += '[' + std::to_string(index) + ']';
                break;
        }
        return out;
    }
};

template <class T>
bool DecodeAt(const OrderedJson& json, T& out, Issues* issues, const Path& path);

inline void Report(Issues* issues, const Path& path) {
    if (issues) issues->push_back(path.Text());
}
}  // namespace detail

/// A class that declared its fields with HONEYCOMB_RECORD.
template <class T>
concept Record = requires(T& t, const T& c) {
    HoneycombVisitFields(t, detail::NoVisit{});
    HoneycombVisitFields(c, detail::NoVisit{});
};

template <class T>
OrderedJson Encode(const T& value);
template <class T>
bool Decode(const OrderedJson& json, T& out, Issues* issues = nullptr);

/// Calls `visit(name, field)` for each declared field of `record`, in list order.
template <Record T, class V>
void ForEachField(T& record, V&& visit) {
    HoneycombVisitFields(record, visit);
}

/// The declared field names of T, in list order.
template <Record T>
std::vector<std::string> FieldNames() {
    std::vector<std::string> names;
    const T probe{};
    HoneycombVisitFields(probe, [&names](const char* name, const auto&) { names.emplace_back(name); });
    return names;
}

/// Calls `visit(field)` for the field named `name`; false when T has no such field.
template <Record T, class V>
bool VisitField(T& record, std::string_view name, V&& visit) {
    bool found = false;
    HoneycombVisitFields(record, [&](const char* fieldName, auto& field) {
        if (!found && name == fieldName) {
            found = true;
            visit(field);
        }
    });
    return found;
}

/// The field named `name` as JSON; nullopt when there is none.
template <Record T>
std::optional<OrderedJson> GetField(const T& record, std::string_view name) {
    std::optional<OrderedJson> out;
    VisitField(record, name, [&out](const auto& field) { out = Encode(field); });
    return out;
}

/// Sets the field named `name` from `value`. False, and the field unchanged, when there is no such field
/// or `value` has the wrong type for it.
template <Record T>
bool SetField(T& record, std::string_view name, const OrderedJson& value) {
    bool ok = false;
    VisitField(record, name, [&](auto& field) {
        auto copy = field;
        Issues issues;
        if (Decode(value, copy, &issues) && issues.empty()) {
            field = std::move(copy);
            ok = true;
        }
    });
    return ok;
}

/// A copy of `record` with every field copied. Fields are values, so the copy shares nothing with the
/// source: changing a list of the copy leaves the source's list as it is.
template <Record T>
T Clone(const T& record) {
    return T(record);
}

template <class T>
OrderedJson Encode(const T& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, OrderedJson>) {
        return value;
    } else if constexpr (Record<V>) {
        OrderedJson out = OrderedJson::object();
        HoneycombVisitFields(value,
                             [&out](const char* name, const auto& field) { out[name] = Encode(field); });
        return out;
    } else if constexpr (std::is_same_v<V, bool> || std::is_integral_v<V> || std::is_same_v<V, double> ||
                         std::is_same_v<V, std::string>) {
        return OrderedJson(value);
    } else if constexpr (std::is_floating_point_v<V>) {
        // Through the shortest decimal of the narrow type, so 0.1f is written "0.1", not 0.100000001490116.
        char text[64];
        auto result = engine::ToChars(text, text + sizeof(text) - 1, value);
        *result.ptr = '\0';
        return OrderedJson(std::strtod(text, nullptr));
    } else if constexpr (std::is_enum_v<V>) {
        return OrderedJson(static_cast<std::underlying_type_t<V>>(value));
    } else if constexpr (detail::IsOptional<V>::value) {
        return value ? Encode(*value) : OrderedJson(nullptr);
    } else if constexpr (detail::IsVector<V>::value || detail::IsStdArray<V>::value) {
        OrderedJson out = OrderedJson::array();
        for (const auto& element : value) out.push_back(Encode(element));
        return out;
    } else if constexpr (detail::IsStringMap<V>::value) {
        OrderedJson out = OrderedJson::object();
        for (const auto& [key, element] : value) out[key] = Encode(element);
        return out;
    } else {
        static_assert(sizeof(V) == 0, "field type not supported by the record serialisation");
    }
}

/// Decodes `json` into `out` by the rules at the top of this file. Returns false when `json` itself has
/// the wrong type for T (then `out` is unchanged); wrong-typed parts inside it go to `issues`.
template <class T>
bool Decode(const OrderedJson& json, T& out, Issues* issues) {
    return detail::DecodeAt(json, out, issues, detail::Path{});
}

namespace detail {

template <class T>
bool DecodeAt(const OrderedJson& json, T& out, Issues* issues, const Path& path) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, OrderedJson>) {
        out = json;
        return true;
    } else if constexpr (Record<V>) {
        if (!json.is_object()) return false;
        HoneycombVisitFields(out, [&](const char* name, auto& field) {
            const OrderedJson* member = json::Find(json, name);
            if (!member) return;
            Path fieldPath = path.Field(name);
            if (!DecodeAt(*member, field, issues, fieldPath)) Report(issues, fieldPath);
        });
        return true;
    } else if constexpr (std::is_same_v<V, bool>) {
        auto v = json::AsBool(json);
        if (v) out = *v;
        return v.has_value();
    } else if constexpr (std::is_integral_v<V>) {
        auto v = json::AsInteger<V>(json);
        if (v) out = *v;
        return v.has_value();
    } else if constexpr (std::is_floating_point_v<V>) {
        auto v = json::AsDouble(json);
        if (v) out = static_cast<V>(*v);
        return v.has_value();
    } else if constexpr (std::is_enum_v<V>) {
        auto v = json::AsInteger<std::underlying_type_t<V>>(json);
        if (v) out = static_cast<V>(*v);
        return v.has_value();
    } else if constexpr (std::is_same_v<V, std::string>) {
        const std::string* v = json::AsString(json);
        if (v) out = *v;
        return v != nullptr;
    } else if constexpr (IsOptional<V>::value) {
        if (json.is_null()) {
            out.reset();
            return true;
        }
        typename V::value_type value = out ? *out : typename V::value_type{};
        if (!DecodeAt(json, value, issues, path)) return false;
        out = std::move(value);
        return true;
    } else if constexpr (IsVector<V>::value) {
        if (!json.is_array()) return false;
        V values;
        values.reserve(json.size());
        for (const OrderedJson& element : json) {
            Path elementPath = path.Index(values.size());
            typename V::value_type value{};
            if (!DecodeAt(element, value, issues, elementPath)) Report(issues, elementPath);
            values.push_back(std::move(value));
        }
        out = std::move(values);
        return true;
    } else if constexpr (IsStdArray<V>::value) {
        // Stored elements beyond the array's length are dropped; missing ones keep their value.
        if (!json.is_array()) return false;
        V values = out;
        for (std::size_t i = 0; i < values.size() && i < json.size(); ++i) {
            Path elementPath = path.Index(i);
            values[i] = typename V::value_type{};
            if (!DecodeAt(json[i], values[i], issues, elementPath)) Report(issues, elementPath);
        }
        out = std::move(values);
        return true;
    } else if constexpr (IsStringMap<V>::value) {
        if (!json.is_object()) return false;
        V values;
        for (auto it = json.begin(); it != json.end(); ++it) {
            Path elementPath = path.Key(it.key());
            typename V::mapped_type value{};
            if (!DecodeAt(it.value(), value, issues, elementPath)) Report(issues, elementPath);
            values.insert_or_assign(it.key(), std::move(value));
        }
        out = std::move(values);
        return true;
    } else {
        static_assert(sizeof(V) == 0, "field type not supported by the record serialisation");
    }
}

}  // namespace detail

}  // namespace engine::record
