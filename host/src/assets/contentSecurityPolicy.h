#pragma once

// The content security policy sent with every page of the interface.
//
// style-src keeps 'unsafe-inline' because the screens set inline style
// attributes throughout; scripts stay limited to our own origin plus the exact
// start-up scripts a host injects, named by hash.

#include <span>
#include <string>
#include <string_view>

namespace tarvelo {

// "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline';
//  script-src 'self' <hashes...>; connect-src ipc: <connect_origin>"
// Each hash is a source expression as made by csp_hash (assets/scriptHash.h). An empty
// connect_origin leaves "connect-src ipc:" alone.
std::string content_security_policy(std::span<const std::string> script_hashes,
                                    std::string_view connect_origin);

}  // namespace tarvelo
