#pragma once

// What a service operation sees of one command, and what it hands back.
//
// A reply is JSON *text*, not a parsed value: the database service returns
// rows whose keys must keep the column order, which a parsed nlohmann object
// (sorted keys) would lose.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tarvelo::ipc {

struct JsonText {
    std::string text;
};

inline JsonText json_text(const Json& value) {
    return JsonText{value.dump(-1, ' ', false, Json::error_handler_t::replace)};
}
inline JsonText json_null() { return JsonText{"null"}; }

using Headers = std::map<std::string, std::string, std::less<>>;

struct CommandInput {
    std::string_view operation;  // "execute" of "plugin:sql|execute"
    const Json& args;            // the named arguments; null for a raw-byte body
    const std::string& body;     // the raw bytes of write_file and write_text_file
    const Headers& headers;      // text values sent next to a raw-byte body
};

using Operation = std::function<Result<JsonText>(const CommandInput&)>;

// One registered service: "plugin:<name>|<operation>".
struct Plugin {
    std::string name;
    std::map<std::string, Operation, std::less<>> operations;
};

}  // namespace tarvelo::ipc
