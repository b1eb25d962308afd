#pragma once

// A command's outcome: a value, or the exact text the page shows the user
// together with what kind of failure it was. Converted to a reply once, at the
// edge of the channel (which sends only the text) or the HTTP server (which
// picks the status from the kind, never from the text).

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>

namespace tarvelo {

using Json = nlohmann::json;

enum class ErrorKind {
    Internal,   // the host or server could not do its part (I/O, a worker gone)
    Invalid,    // the request itself is wrong: arguments, values, a connection url
    NotFound,   // no such database, folder, service or command
    Forbidden,  // outside what the page may reach: a path, a link, a command
    Busy,       // no capacity now (queue full, no connection free); retrying may work
    Conflict,   // a multi-part transfer is gone or held by another: retry it whole
    Database,   // SQLite refused the statement or the file; `code` says why
};

struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::Internal;
    int code = 0;  // SQLite's extended result code for ErrorKind::Database, when known
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}

    explicit operator bool() const { return m_state.index() == 0; }
    bool ok() const { return m_state.index() == 0; }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const Error& error() const { return std::get<1>(m_state); }

private:
    std::variant<T, Error> m_state;
};

inline Error make_error(std::string message, ErrorKind kind = ErrorKind::Internal, int code = 0) {
    return Error{std::move(message), kind, code};
}

}  // namespace tarvelo

// The value of a Result, or an early `return` of its error from the enclosing
// function (whose Result may hold another type): the checked form of
// `auto x = f(); if (!x) return x.error();`. A GNU statement expression, which
// GCC and Clang both support.
#define TRY(expression)                                             \
    ({                                                              \
        auto tarvelo_try_result = (expression);                     \
        if (!tarvelo_try_result) return tarvelo_try_result.error(); \
        std::move(tarvelo_try_result).value();                      \
    })
