#include "assets/assetLookup.h"

#include <brotli/decode.h>

#include <memory>

namespace tarvelo {

namespace {

// 17 entries: a straight scan costs less than hashing the path would.
const AssetEntry* find_exact(std::span<const AssetEntry> table, std::string_view path) {
    for (const auto& entry : table) {
        if (entry.path == path) return &entry;
    }
    return nullptr;
}

}  // namespace

const AssetEntry* find_asset(std::span<const AssetEntry> table, std::string_view path) {
    if (path.empty()) path = "/";
    if (const auto* entry = find_exact(table, path)) return entry;

    std::string candidate(path);
    candidate += ".html";
    if (const auto* entry = find_exact(table, candidate)) return entry;

    // "/" and "/docs/" must find "/index.html" and "/docs/index.html", not "//index.html".
    candidate.assign(path);
    if (!candidate.ends_with('/')) candidate += '/';
    candidate += "index.html";
    if (const auto* entry = find_exact(table, candidate)) return entry;

    return find_exact(table, "/index.html");
}

std::optional<std::string> decompress_asset(const AssetEntry& entry) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) return std::nullopt;

    std::string out;
    // Text assets shrink about four times; start there and grow as needed.
    out.resize(entry.size * 4 + 1024);
    std::size_t available_in = entry.size;
    const uint8_t* next_in = entry.data;
    std::size_t written = 0;
    for (;;) {
        std::size_t available_out = out.size() - written;
        auto* next_out = reinterpret_cast<uint8_t*>(out.data()) + written;
        const auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                          &available_out, &next_out, nullptr);
        written = out.size() - available_out;
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            // Trailing bytes after the end of the stream mean a damaged entry.
            if (available_in != 0) return std::nullopt;
            out.resize(written);
            return out;
        }
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            out.resize(out.size() * 2);
            continue;
        }
        // An error, or input that ends before the stream does.
        return std::nullopt;
    }
}

std::optional<Asset> lookup_asset(std::span<const AssetEntry> table, std::string_view path) {
    const auto* entry = find_asset(table, path);
    if (!entry) return std::nullopt;
    auto bytes = decompress_asset(*entry);
    if (!bytes) return std::nullopt;
    return Asset{std::move(*bytes), entry->content_type, entry->path};
}

bool is_html_path(std::string_view path) { return path.ends_with(".html"); }

}  // namespace tarvelo
