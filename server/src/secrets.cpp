/*
 * Folds every byte's difference into one value, so a mismatch at the first byte never ends the
 * loop early.
 */
#include "secrets.h"

namespace tarvelo::server {

bool constant_time_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace tarvelo::server
