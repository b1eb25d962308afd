/*
 * Looks up named arguments in a command's JSON object, checks their type and copies them out, so
 * the results outlive the input. Each getter starts from find(), directly or through array(),
 * which reports absent and null alike as nullptr; the required getters then ask present_but_null()
 * which it was. For a wrong type, type_mismatch() words the reason and invalid() the sentence
 * around it.
 */
#include "ipc/args.h"

#include <cmath>

namespace tarvelo::ipc {

Error missing_key(std::string_view operation, std::string_view key) {
    return make_error(
        "command " + std::string(operation) + " missing required key " + std::string(key),
        ErrorKind::Invalid);
}

Error invalid_args(std::string_view operation, std::string_view key, std::string_view reason) {
    return make_error("invalid args `" + std::string(key) + "` for command `" +
                          std::string(operation) + "`: " + std::string(reason),
                      ErrorKind::Invalid);
}

// Describes the value by type and, for booleans, numbers and strings, by content: 5 where a string
// was expected gives "invalid type: integer `5`, expected a string". Arrays and objects are only
// named, which keeps their content out of the message.
std::string type_mismatch(const Json& value, std::string_view expected) {
    std::string what;
    switch (value.type()) {
        case Json::value_t::null:
            what = "null";
            break;
        case Json::value_t::boolean:
            what = std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
            break;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            what = "integer `" + value.dump() + "`";
            break;
        case Json::value_t::number_float:
            what = "floating point `" + value.dump() + "`";
            break;
        case Json::value_t::string:
            // With the replace handler, invalid UTF-8 in the string becomes replacement
            // characters; the default handler would throw. dump() also adds the quotes.
            what = "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
            break;
        case Json::value_t::array:
            what = "sequence";
            break;
        case Json::value_t::object:
            what = "map";
            break;
        default:
            what = "value";
            break;
    }
    return "invalid type: " + what + ", expected " + std::string(expected);
}

const Json* ArgReader::find(std::string_view key) const {
    // The arguments are null for a raw-byte body, so every key then reads as absent.
    if (!m_args.is_object()) return nullptr;
    auto it = m_args.find(key);
    if (it == m_args.end() || it->is_null()) return nullptr;
    return &*it;
}

namespace {
bool present_but_null(const Json& args, std::string_view key) {
    if (!args.is_object()) return false;
    auto it = args.find(key);
    return it != args.end() && it->is_null();
}
}  // namespace

Result<std::string> ArgReader::string(std::string_view key) const {
    const Json* value = find(key);
    if (!value) {
        // A null value is reported as a wrong type, an absent key as missing.
        if (present_but_null(m_args, key)) return invalid(key, type_mismatch(nullptr, "a string"));
        return missing_key(m_operation, key);
    }
    if (!value->is_string()) return invalid(key, type_mismatch(*value, "a string"));
    return value->get<std::string>();
}

// Success with an empty optional means "not given"; a present value of another type is still an
// error.
Result<std::optional<std::string>> ArgReader::optional_string(std::string_view key) const {
    const Json* value = find(key);
    if (!value) return std::optional<std::string>{};
    if (!value->is_string()) return invalid(key, type_mismatch(*value, "a string"));
    return std::optional<std::string>{value->get<std::string>()};
}

Result<std::int64_t> ArgReader::integer(std::string_view key) const {
    const Json* value = find(key);
    if (!value) {
        if (present_but_null(m_args, key))
            return invalid(key, type_mismatch(nullptr, "an integer"));
        return missing_key(m_operation, key);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        auto u = value->get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
    }
    if (value->is_number_float()) {
        double d = value->get<double>();
        // A whole float such as 14.0 is accepted as 14, while 14.5 falls through to the error
        // below. The bound lies just under 2^53 (about 9.007e15), up to which a double holds every
        // integer exactly.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e15)
            return static_cast<std::int64_t>(d);
    }
    return invalid(key, type_mismatch(*value, "an integer"));
}

Result<Json> ArgReader::array(std::string_view key) const {
    const Json* value = find(key);
    if (!value) {
        if (present_but_null(m_args, key))
            return invalid(key, type_mismatch(nullptr, "a sequence"));
        return missing_key(m_operation, key);
    }
    if (!value->is_array()) return invalid(key, type_mismatch(*value, "a sequence"));
    return *value;
}

Result<std::optional<Json>> ArgReader::optional_object(std::string_view key) const {
    const Json* value = find(key);
    if (!value) return std::optional<Json>{};
    if (!value->is_object()) return invalid(key, type_mismatch(*value, "a map"));
    return std::optional<Json>{*value};
}

Result<std::vector<std::string>> ArgReader::string_array(std::string_view key) const {
    const Json list = TRY(array(key));
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const Json& item : list) {
        // One wrong item refuses the whole list, and the message describes that item, not the
        // array.
        if (!item.is_string()) return invalid(key, type_mismatch(item, "a string"));
        out.push_back(item.get<std::string>());
    }
    return out;
}

}  // namespace tarvelo::ipc
