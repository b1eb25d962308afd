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

// The form of an operation that starts on the main thread without waiting
// (it hands the work to a thread of its own, such as a database's) and calls
// `done` once, from any thread. It returns false, never calling `done`, when
// it cannot start without waiting; the operation then runs on a worker.
using Done = std::function<void(Result<JsonText>)>;
using StartOperation = std::function<bool(const CommandInput&, const Done& done)>;

// Hands a task to the main (GTK) thread; callable from any thread.
using PostToMain = std::function<void(std::function<void()>)>;

// One registered service: "plugin:<name>|<operation>". An operation may also
// have a form in `starts`, which then serves first; one that always starts
// (ipc/mainThread.h) has only that form.
struct Plugin {
    std::string name;
    std::map<std::string, Operation, std::less<>> operations;
    std::map<std::string, StartOperation, std::less<>> starts;
};

}  // namespace tarvelo::ipc
