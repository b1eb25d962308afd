#pragma once

// Secrets of one server run: the access token printed at start and the session
// value kept in the browser's cookie.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/randomHex.h"

namespace tarvelo::server {

// Equality whose running time does not depend on where the texts differ, so
// answers cannot be timed to guess a secret byte by byte. The length is not
// secret (every secret of a run has the same length).
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace tarvelo::server
