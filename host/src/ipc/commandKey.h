#pragma once

// The per-run command key: 16 bytes from the kernel's random generator,
// Z85-encoded to 20 characters. Only the host and the start-up script it
// injects into its own top frame know it.

#include <string>

#include "core/result.h"

namespace tarvelo::ipc {

inline constexpr std::size_t command_key_length = 20;

Result<std::string> make_command_key();

// Compares without an early exit, so the time taken says nothing about how
// much of a guessed key was right.
bool same_key(std::string_view expected, std::string_view offered);

}  // namespace tarvelo::ipc
