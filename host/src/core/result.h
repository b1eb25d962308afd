#pragma once

// A command's outcome: a value, or the exact text the page shows the user.
// Converted to a reply once, at the edge of the channel or the HTTP server.

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>

namespace tarvelo {

using Json = nlohmann::json;

struct Error {
    std::string message;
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

inline Error make_error(std::string message) { return Error{std::move(message)}; }

}  // namespace tarvelo
