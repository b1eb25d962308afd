#pragma once

// Z85, the ZeroMQ base-85 text form of binary data: printable, quote-free and
// safe to embed in a script literal, which is why the command key uses it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarvelo::ipc {

// Encodes bytes whose count is a multiple of 4; nullopt otherwise.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace tarvelo::ipc
