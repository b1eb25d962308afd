#pragma once

// Command dispatch, in the order the page relies on:
//   1. wrong or missing key: dropped, nothing runs, no reply at all;
//      right key but a message that could not be read: its `malformed` text;
//   2. page not of our origin, or command not in the permission table:
//      "Command <command> not allowed by ACL";
//   3. no such service: "plugin <service> not found";
//      no such operation: "Command <operation> not found";
//   4. the operation runs on a worker (its own argument errors included) and
//      its outcome is handed to the main thread through `post_to_main`; an
//      operation that can start without waiting (a statement handed straight
//      to its database's thread) starts here instead, saving the worker's two
//      thread switches, and its outcome takes the same way back; so does one
//      that runs on the main thread (a dialog: ipc/mainThread.h).
// Refusals travel the same way, so every reply reaches the page on the main
// thread, never from inside dispatch().

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/command.h"
#include "ipc/workerPool.h"

namespace tarvelo::ipc {

struct Invocation {
    std::optional<std::string> key;
    std::string origin;   // origin of the page that sent the message
    std::string command;  // "plugin:<service>|<operation>"
    Json args;            // named arguments (null for raw-byte commands)
    std::string body;     // raw bytes
    Headers headers;
    // Why the message could not be read, when only its key could.
    std::optional<std::string> malformed;
};

using Reply = Result<JsonText>;
using ReplyFn = std::function<void(Reply)>;

enum class Dispatched { Dropped, Refused, Queued };

class Dispatcher {
public:
    Dispatcher(std::string key, std::string own_origin,
               std::span<const std::string_view> permissions, WorkerPool& pool,
               PostToMain post_to_main);

    void add_plugin(Plugin plugin);

    Dispatched dispatch(Invocation invocation, ReplyFn reply);

private:
    const Plugin* find_plugin(std::string_view name) const;
    void answer(ReplyFn reply, Reply outcome);

    std::string m_key;
    std::string m_origin;
    std::span<const std::string_view> m_permissions;
    WorkerPool& m_pool;
    PostToMain m_post;
    std::vector<Plugin> m_plugins;
};

}  // namespace tarvelo::ipc
