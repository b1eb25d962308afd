#pragma once

// Finding and unpacking an embedded file for a requested path.
//
// The interface routes on the client ("/invoices/<id>/edit"), so every path that
// names no file is answered with the start page; the four-step order also lets
// "/about" find "/about.html" or "/about/index.html" when such pages exist.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assets/assetTable.h"

namespace tarvelo {

struct Asset {
    std::string bytes;              // decompressed
    std::string_view content_type;  // from the table
    std::string_view path;          // the entry that answered, e.g. "/index.html"
};

// The entry that answers `path` (without query string), trying in order:
// path, path + ".html", path + "/index.html", "/index.html". nullptr when none
// exists (a table without a start page).
const AssetEntry* find_asset(std::span<const AssetEntry> table, std::string_view path);

// The Brotli-decompressed bytes of an entry; nullopt when they are corrupt.
std::optional<std::string> decompress_asset(const AssetEntry& entry);

// find_asset + decompress_asset: nullopt when no entry answers or its bytes
// cannot be unpacked; either way the request fails.
std::optional<Asset> lookup_asset(std::span<const AssetEntry> table, std::string_view path);

// Whether a served path is a page, which then carries the content security policy.
bool is_html_path(std::string_view path);

}  // namespace tarvelo
