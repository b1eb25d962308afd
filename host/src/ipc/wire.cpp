#include "ipc/wire.h"

#include <glib.h>

namespace tarvelo::ipc {

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> base64_decode(const std::string& text) {
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                  c == '/' || c == '=';
        if (!ok) return std::nullopt;
    }
    gsize length = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &length);
    std::string out(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return out;
}
}  // namespace

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]);
            int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string origin_of(std::string_view uri) {
    auto scheme_end = uri.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
    auto authority_end = uri.find_first_of("/?#", scheme_end + 3);
    return std::string(uri.substr(0, authority_end == std::string_view::npos ? uri.size() : authority_end));
}

std::optional<Invocation> parse_message(std::string_view text, std::string origin) {
    Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return std::nullopt;

    Invocation invocation;
    invocation.origin = std::move(origin);
    if (auto key = message.find("key"); key != message.end() && key->is_string())
        invocation.key = key->get<std::string>();
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) return std::nullopt;
    invocation.command = cmd->get<std::string>();
    if (auto args = message.find("args"); args != message.end()) invocation.args = *args;
    if (auto body = message.find("body"); body != message.end()) {
        if (!body->is_string()) return std::nullopt;
        auto bytes = base64_decode(body->get<std::string>());
        if (!bytes) return std::nullopt;
        invocation.body = std::move(*bytes);
    }
    if (auto headers = message.find("headers"); headers != message.end() && headers->is_object()) {
        for (auto& [name, value] : headers->items())
            if (value.is_string()) invocation.headers.emplace(name, value.get<std::string>());
    }
    return invocation;
}

std::string encode_reply(const Reply& reply) {
    if (reply) return "{\"ok\":" + reply.value().text + "}";
    Json error = {{"error", reply.error().message}};
    return error.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tarvelo::ipc
