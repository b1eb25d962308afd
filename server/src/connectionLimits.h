#pragma once

// How long and how much a client of tarvelo-server may take; see
// connectionGate.h for what each bound guards.

#include <chrono>
#include <cstddef>

namespace tarvelo::server {

struct ConnectionLimits {
    // From the connection's opening, or the end of the previous reply.
    std::chrono::milliseconds head_timeout{10000};
    // From the head's arrival.
    std::chrono::milliseconds body_timeout{30000};
    // From the reply's first byte.
    std::chrono::milliseconds reply_timeout{60000};
    // After a refusal: what the client still sends is read and dropped for
    // this long, so closing does not reset the connection before the client
    // has read the refusal.
    std::chrono::milliseconds linger_timeout{5000};
    std::size_t max_head_bytes = 32 * 1024;
    std::size_t max_header_count = 100;
    // Connections waiting for a head or lingering; more are closed at once.
    std::size_t max_watched = 512;
    std::size_t workers = 16;
};

}  // namespace tarvelo::server
