#pragma once

// The hash source expression that lets one injected script run under the
// content security policy's script-src. Made with GLib, which the window
// loads anyway: OpenSSL would add a library of its own to the process for one
// digest at start-up.

#include <string>
#include <string_view>

namespace tarvelo {

// "'sha256-<base64 of SHA-256 of the exact script text>'"
std::string csp_hash(std::string_view script_text);

}  // namespace tarvelo
