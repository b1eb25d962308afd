#pragma once

#include <cstddef>
#include <string>

namespace tarvelo {

// `bytes` bytes from getrandom(2), as lower-case hex. Throws std::system_error
// when the kernel gives no randomness (nothing to fall back to).
std::string random_hex(std::size_t bytes);

}  // namespace tarvelo
