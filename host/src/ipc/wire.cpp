/*
 * Translates between the page's message text and the host's Invocation and Reply values.
 * parse_message checks the nesting depth, parses the JSON, then reads key, command, arguments,
 * body and headers in turn, and a fault on the way becomes an Invocation marked malformed if a key
 * can be recovered. That recovery uses a second, streaming read of the same text. encode_reply
 * makes the opposite trip, and the functions keep no state between calls.
 */
#include "ipc/wire.h"

#include <glib.h>

#include "core/boundedJson.h"

namespace tarvelo::ipc {

namespace {
// Gives 0 to 15 for a hex digit in either case and -1 for anything else, which percent_decode uses
// to leave a bad escape alone.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> base64_decode(const std::string& text) {
    // GLib's decoder skips characters outside the base64 alphabet without reporting them, so they
    // are looked for first and make the whole text fail.
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '+' || c == '/' || c == '=';
        if (!ok) return std::nullopt;
    }
    gsize length = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &length);
    // The explicit length keeps zero bytes inside the data; building from the pointer alone would
    // stop at the first one.
    std::string out(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return out;
}

// Reads the top-level "key" of a message that could not be read whole, so a
// message from the page (whose start-up script writes the key first) still
// gets an answer. SAX keeps its own stack, so any nesting is safe here.
class KeyFinder final : public nlohmann::json_sax<Json> {
public:
    // Stays empty unless a string value for a top-level "key" is met before the scan stops.
    std::optional<std::string> found;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool string(string_t& text) override {
        // Depth 1 is the message object itself, so a "key" inside "args", at depth 2 or more, is
        // not taken for the command key.
        if (m_depth == 1 && m_at_key) {
            found = text;
            return false;  // found: nothing after it matters
        }
        return value();
    }
    bool start_object(std::size_t) override { return open(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        // The flag holds for the very next value only: value() and open() clear it, so {"key": 5,
        // "cmd": "x"} does not yield "x".
        m_at_key = m_depth == 1 && name == "key";
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool value() {
        m_at_key = false;
        return true;
    }
    bool open() {
        m_at_key = false;
        // Returning false ends the scan, so a key written after a part that nests too deep is not
        // found.
        return ++m_depth <= max_json_depth;
    }
    bool close() {
        --m_depth;
        return m_depth > 0;  // the message object has ended without a key
    }

    std::size_t m_depth = 0;
    bool m_at_key = false;
};

// The parser's own result is ignored, since it reports failure both for broken text and when
// KeyFinder stops early on success.
std::optional<std::string> key_before_fault(std::string_view text) {
    KeyFinder finder;
    Json::sax_parse(text, &finder, nlohmann::json::input_format_t::json, false);
    return finder.found;
}
}  // namespace

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two more characters must exist, so a '%' near the end is copied unchanged. For "%2F" the
        // digits give 2 * 16 + 15 = 47, the byte '/', and i skips past both digits.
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
    return std::string(
        uri.substr(0, authority_end == std::string_view::npos ? uri.size() : authority_end));
}

std::optional<Invocation> parse_message(std::string_view text, std::string origin) {
    Invocation invocation;
    invocation.origin = std::move(origin);
    // Answered only when the key could be read; the dispatcher checks it.
    auto malformed = [&](std::string reason) -> std::optional<Invocation> {
        // The text is scanned again only if the normal read has not already supplied the key, as
        // happens when the depth check or the parse fails.
        if (!invocation.key) invocation.key = key_before_fault(text);
        if (!invocation.key) return std::nullopt;
        invocation.malformed = "malformed message: " + reason;
        return invocation;
    };

    // This comes before Json::parse so that no tree is built for text nested too deep.
    if (nests_deeper_than(text)) return malformed(too_deep_text());
    Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded())
        return malformed("not valid JSON (a text may hold a lone surrogate)");
    // Valid JSON that is not an object, such as a bare number or an array, has no place for a key
    // and is dropped without an answer.
    if (!message.is_object()) return std::nullopt;

    // A missing or non-string key is not refused here: if the rest is well formed, the Invocation
    // is returned with its key unset.
    if (auto key = message.find("key"); key != message.end() && key->is_string())
        invocation.key = key->get<std::string>();
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) return malformed("\"cmd\" must be a string");
    invocation.command = cmd->get<std::string>();
    if (auto args = message.find("args"); args != message.end()) invocation.args = *args;
    if (auto body = message.find("body"); body != message.end()) {
        auto bytes = body->is_string() ? base64_decode(body->get<std::string>()) : std::nullopt;
        if (!bytes) return malformed("\"body\" must be base64 text");
        invocation.body = std::move(*bytes);
    }
    if (auto headers = message.find("headers"); headers != message.end() && headers->is_object()) {
        // Header values that are not strings are skipped without failing the message.
        for (auto& [name, value] : headers->items())
            if (value.is_string()) invocation.headers.emplace(name, value.get<std::string>());
    }
    return invocation;
}

std::string encode_reply(const Reply& reply) {
    // The result text is spliced in unparsed, so it must already be complete JSON; anything else
    // would make the whole reply unreadable to the page.
    if (reply) return "{\"ok\":" + reply.value().text + "}";
    Json error = {{"error", reply.error().message}};
    // The replace handler puts a substitution character in place of invalid UTF-8, where the
    // default handler would throw and the page would get no reply.
    return error.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tarvelo::ipc
