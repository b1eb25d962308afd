#pragma once

// The script injected into the top frame before any page script: it defines
// __HOST_INTERNALS__ = {invoke, key, os}. See wire.h for what invoke sends.

#include <string>
#include <string_view>

namespace tarvelo::ipc {

// Pages live at app://localhost/; the key is only ever handed to them.
inline constexpr std::string_view own_scheme = "app";
inline constexpr std::string_view own_host = "localhost";

std::string startup_script(std::string_view key, std::string_view os_name);

}  // namespace tarvelo::ipc
