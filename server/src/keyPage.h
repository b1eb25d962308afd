#pragma once

// The page a browser gets instead of the interface when it does not hold this
// run's key: a bookmark of the bare address, a browser restarted after it
// dropped the session cookie, or an address printed by an earlier run. The
// interface itself could only fail on its first statement ("Could not open
// the database"), which sends the user looking in the wrong place.

#include <string>
#include <string_view>

namespace tarvelo::server {

enum class KeyProblem {
    Missing,  // no ?token= and no session cookie
    Stale,    // a ?token= that belongs to another run
};

// A whole HTML page saying what is wrong and how to get a new address.
std::string key_page(KeyProblem problem);

// The page's own policy: it runs no script and loads nothing.
inline constexpr std::string_view key_page_policy =
    "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

}  // namespace tarvelo::server
