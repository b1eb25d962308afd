#pragma once

// Reads named arguments out of a command's JSON object and words every
// failure the way the page expects:
//   command <operation> missing required key <key>
//   invalid args `<key>` for command `<operation>`: <reason>
// Absent and null both count as "not given" for optional keys.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/command.h"

namespace tarvelo::ipc {

Error missing_key(std::string_view operation, std::string_view key);
Error invalid_args(std::string_view operation, std::string_view key, std::string_view reason);
// "invalid type: <what the value is>, expected <expected>"
std::string type_mismatch(const Json& value, std::string_view expected);

class ArgReader {
public:
    explicit ArgReader(const CommandInput& input)
        : m_args(input.args), m_operation(input.operation) {}

    Result<std::string> string(std::string_view key) const;
    Result<std::optional<std::string>> optional_string(std::string_view key) const;
    Result<std::int64_t> integer(std::string_view key) const;
    // The value itself, checked to be an array / an object.
    Result<Json> array(std::string_view key) const;
    Result<std::optional<Json>> optional_object(std::string_view key) const;
    Result<std::vector<std::string>> string_array(std::string_view key) const;

    Error invalid(std::string_view key, std::string_view reason) const {
        return invalid_args(m_operation, key, reason);
    }

private:
    // nullptr when the key is absent or null.
    const Json* find(std::string_view key) const;

    const Json& m_args;
    std::string_view m_operation;
};

}  // namespace tarvelo::ipc
