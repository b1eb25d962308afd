#include "contentTypes.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace tarvelo::pack {

namespace {

// No charset parameters: the page declares UTF-8 in its own meta tag, module
// scripts are always read as UTF-8, and a style sheet inherits the page's
// encoding, so the bare types are exact and enough.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> k_types{{
    {".html", "text/html"},
    {".css", "text/css"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/vnd.microsoft.icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain"},
}};

}  // namespace

std::string_view content_type_for(std::string_view file_name) {
    auto dot = file_name.rfind('.');
    auto slash = file_name.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "application/octet-stream";
    std::string ext;
    for (char c : file_name.substr(dot))
        ext.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    for (const auto& [known, type] : k_types) {
        if (ext == known) return type;
    }
    return "application/octet-stream";
}

bool is_text_type(std::string_view content_type) {
    return content_type.starts_with("text/") || content_type == "application/json" ||
           content_type == "image/svg+xml";
}

}  // namespace tarvelo::pack
