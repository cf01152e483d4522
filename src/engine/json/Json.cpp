/*
 * Turns outside text into an ordered JSON tree, reads typed values out of that tree and writes it
 * back as text. Parse runs NestsWithin before it builds anything, so the parser sees only text
 * within the depth limit. The named readers share one path: Find locates the member, a type check
 * accepts or refuses it, and a refusal becomes the type's empty value.
 */
#include "engine/json/Json.h"

namespace engine::json {

bool NestsWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // A backslash as the last byte moves i past the end, which simply finishes the
                // loop.
                ++i;  // the escaped character, whatever it is
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With maxDepth 2, "[[1]]" passes and "[[[" fails at its third bracket.
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            // Bracket kinds are not matched and the depth may drop below zero; such text is left
            // for the parser to reject.
            --depth;
        }
    }
    return true;
}

std::optional<OrderedJson> Parse(std::string_view text, int maxDepth) {
    if (!NestsWithin(text, maxDepth)) return std::nullopt;
    try {
        OrderedJson value = OrderedJson::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded()) return std::nullopt;
        return value;
    } catch (...) {
        // parse() reports syntax errors through the discarded value; this catches only allocation
        // failure on absurd input, which reads as unparsable too.
        return std::nullopt;
    }
}

std::string Write(const OrderedJson& value) {
    try {
        return value.dump(-1, ' ', /*ensure_ascii=*/false, OrderedJson::error_handler_t::replace);
    } catch (...) {
        // Still valid JSON, so a caller can embed the result.
        return "null";
    }
}

const OrderedJson* Find(const OrderedJson& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<double> AsDouble(const OrderedJson& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

std::optional<bool> AsBool(const OrderedJson& value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

const std::string* AsString(const OrderedJson& value) {
    return value.is_string() ? value.get_ptr<const std::string*>() : nullptr;
}

int Int(const OrderedJson& object, std::string_view key) {
    const OrderedJson* v = Find(object, key);
    // A stored 2.9 gives 2, while 3000000000 exceeds int and gives 0, just like an absent key.
    return v ? AsInteger<int>(*v).value_or(0) : 0;
}

std::int64_t Long(const OrderedJson& object, std::string_view key) {
    const OrderedJson* v = Find(object, key);
    return v ? AsInteger<std::int64_t>(*v).value_or(0) : 0;
}

double Double(const OrderedJson& object, std::string_view key) {
    const OrderedJson* v = Find(object, key);
    return v ? AsDouble(*v).value_or(0.0) : 0.0;
}

bool Bool(const OrderedJson& object, std::string_view key) {
    const OrderedJson* v = Find(object, key);
    return v ? AsBool(*v).value_or(false) : false;
}

std::string String(const OrderedJson& object, std::string_view key) {
    const OrderedJson* v = Find(object, key);
    const std::string* s = v ? AsString(*v) : nullptr;
    return s ? *s : std::string();
}

OrderedJson Array(const OrderedJson& object, std::string_view key) {
    const OrderedJson* v = Find(object, key);
    // Returns a copy, so changing the result leaves `object` as it was.
    return v && v->is_array() ? *v : OrderedJson::array();
}

OrderedJson Object(const OrderedJson& object, std::string_view key) {
    const OrderedJson* v = Find(object, key);
    return v && v->is_object() ? *v : OrderedJson::object();
}

}  // namespace engine::json
