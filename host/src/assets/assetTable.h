#pragma once

// The interface's files as compiled into tarvelo and tarvelo-server.
//
// tools/packer generates the table from the built interface: every entry holds
// the file's bytes compressed with Brotli and the content type chosen from its
// extension at build time.

#include <cstddef>
#include <span>
#include <string_view>

namespace tarvelo {

struct AssetEntry {
    std::string_view path;          // as requested, with a leading "/": "/index.html"
    std::string_view content_type;  // "text/html", "text/javascript", ...
    const unsigned char* data;      // Brotli-compressed bytes
    std::size_t size;               // length of `data`
};

// The generated table of the built interface (library tarvelo_assets only).
std::span<const AssetEntry> embedded_assets();

}  // namespace tarvelo
