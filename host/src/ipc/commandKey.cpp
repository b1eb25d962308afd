/*
 * Makes the command key and compares an offered key with it.
 */
#include "ipc/commandKey.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "ipc/z85.h"

namespace tarvelo::ipc {

Result<std::string> make_command_key() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    // A short read is continued and an interrupted call retried; other failures come back as a
    // Result error, not an exception.
    while (filled < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return make_error(std::string("getrandom failed: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    // Z85 turns 4 bytes into 5 characters, so 16 bytes give 20.
    auto key = z85_encode(bytes);
    if (!key) return make_error("command key encoding failed");
    return std::move(*key);
}

bool same_key(std::string_view expected, std::string_view offered) {
    if (expected.size() != offered.size()) return false;
    // Gathers the differing bits of all positions, so a single mismatch leaves it non-zero.
    unsigned char diff = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ offered[i]);
    return diff == 0;
}

}  // namespace tarvelo::ipc
