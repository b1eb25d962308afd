/*
 * Draws random bytes from the kernel and spells each one as two hex digits.
 */
#include "core/randomHex.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace tarvelo {

std::string random_hex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop asks
    // for the rest.
    while (filled < bytes) {
        const ssize_t got = getrandom(raw.data() + filled, bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char k_digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char c : raw) {
        // High half first: 0xa7 becomes "a7".
        out += k_digits[c >> 4];
        out += k_digits[c & 15];
    }
    return out;
}

}  // namespace tarvelo
