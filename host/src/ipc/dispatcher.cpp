/*
 * Checks a page's command and routes it to a plugin's operation. dispatch() tests key,
 * readability, origin and permission, then looks up service and operation, and the first failure
 * ends it. Except for a dropped command, outcomes go through answer(), which posts the reply to
 * the main thread. The plugin list is read without a lock, so plugins must be added before
 * commands arrive. Jobs and callbacks hold a pointer to the dispatcher, which must outlive them.
 */
#include "ipc/dispatcher.h"

#include <memory>

#include "ipc/commandKey.h"
#include "ipc/permissions.h"

namespace tarvelo::ipc {

namespace {
constexpr std::string_view k_host_busy = "the host is busy: too many commands in flight";

struct CommandName {
    std::string_view service;
    std::string_view operation;
};

// Splits at the first bar: "plugin:sql|execute" gives "sql" and "execute". Both parts are views
// into the text of `command` and own nothing.
std::optional<CommandName> split_command(std::string_view command) {
    constexpr std::string_view prefix = "plugin:";
    if (command.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view rest = command.substr(prefix.size());
    auto bar = rest.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    return CommandName{rest.substr(0, bar), rest.substr(bar + 1)};
}
}  // namespace

Dispatcher::Dispatcher(std::string key, std::string own_origin,
                       std::span<const std::string_view> permissions, WorkerPool& pool,
                       PostToMain post_to_main)
    : m_key(std::move(key)),
      m_origin(std::move(own_origin)),
      m_permissions(permissions),
      m_pool(pool),
      m_post(std::move(post_to_main)) {}

void Dispatcher::add_plugin(Plugin plugin) { m_plugins.push_back(std::move(plugin)); }

const Plugin* Dispatcher::find_plugin(std::string_view name) const {
    for (const auto& plugin : m_plugins)
        if (plugin.name == name) return &plugin;
    return nullptr;
}

void Dispatcher::answer(ReplyFn reply, Reply outcome) {
    m_post([reply = std::move(reply), outcome = std::move(outcome)]() mutable {
        reply(std::move(outcome));
    });
}

Dispatched Dispatcher::dispatch(Invocation invocation, ReplyFn reply) {
    if (!invocation.key || !same_key(m_key, *invocation.key)) return Dispatched::Dropped;
    // Tested after the key, so only a sender that knows the key learns why its message could not
    // be read.
    if (invocation.malformed) {
        answer(std::move(reply), make_error(*invocation.malformed, ErrorKind::Invalid));
        return Dispatched::Refused;
    }

    const std::string& command = invocation.command;
    if (invocation.origin != m_origin || !is_permitted(m_permissions, command)) {
        answer(std::move(reply),
               make_error("Command " + command + " not allowed by ACL", ErrorKind::Forbidden));
        return Dispatched::Refused;
    }
    auto name = split_command(command);
    const Plugin* plugin = name ? find_plugin(name->service) : nullptr;
    if (!plugin) {
        answer(std::move(reply),
               make_error("plugin " + std::string(name ? name->service : command) + " not found",
                          ErrorKind::NotFound));
        return Dispatched::Refused;
    }
    auto op = plugin->operations.find(name->operation);
    auto start = plugin->starts.find(name->operation);
    if (op == plugin->operations.end() && start == plugin->starts.end()) {
        answer(std::move(reply),
               make_error("Command " + std::string(name->operation) + " not found",
                          ErrorKind::NotFound));
        return Dispatched::Refused;
    }

    if (start != plugin->starts.end()) {
        // This only refers to the invocation of the current call, so a start form must copy
        // whatever it needs after returning.
        CommandInput in{name->operation, invocation.args, invocation.body, invocation.headers};
        // `reply` is copied, not moved: if the start form declines, the code below still needs it.
        // A start form may call `done` before it returns, as the sql one does for bad arguments;
        // the reply is still posted and the result is still Queued.
        Done done = [this, reply](Reply outcome) { answer(reply, std::move(outcome)); };
        if (start->second(in, done)) return Dispatched::Queued;
    }
    if (op == plugin->operations.end()) {  // only a start form, and it declined
        answer(std::move(reply), make_error(std::string(k_host_busy), ErrorKind::Busy));
        return Dispatched::Refused;
    }

    // Shared so that a refused submit still has the reply to answer with.
    auto job =
        std::make_shared<std::pair<Invocation, ReplyFn>>(std::move(invocation), std::move(reply));
    const Operation* operation = &op->second;
    std::string operation_name(name->operation);
    // The job owns the invocation, so the arguments, body and headers that CommandInput refers to
    // exist while the operation runs.
    bool queued = m_pool.submit([this, job, operation, operation_name] {
        const Invocation& in = job->first;
        Reply outcome = (*operation)(CommandInput{operation_name, in.args, in.body, in.headers});
        answer(std::move(job->second), std::move(outcome));
    });
    if (!queued) {
        answer(std::move(job->second), make_error(std::string(k_host_busy), ErrorKind::Busy));
        return Dispatched::Refused;
    }
    return Dispatched::Queued;
}

}  // namespace tarvelo::ipc
