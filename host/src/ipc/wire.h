#pragma once

// The wire form of the command channel (WebKitGTK script message handler
// registered *with reply*, named "tarvelo").
//
// Page -> host: one string, the JSON text of
//     {"key": "<command key>", "cmd": "plugin:<service>|<operation>",
//      "args": <named arguments>                       (JSON commands), or
//      "body": "<base64 of the raw bytes>",            (write_file, write_text_file)
//      "headers": {"path": "<percent-encoded path>", "options": "<JSON text>"}}
// Raw bytes travel base64-encoded because a message is a structured-clone
// value turned into JSON on our side; base64 keeps every byte (a PDF) exact.
// Paths travel as JSON strings (UTF-8) and, in headers, percent-encoded with
// encodeURIComponent, so spaces and non-ASCII arrive unchanged.
//
// Host -> page: the handler's reply, one string: {"ok": <result JSON>} or
// {"error": "<text>"}. The start-up script turns it into the resolved value
// or a rejection with the plain error text. A dropped message (bad key) is
// never answered: its promise stays pending, and nothing ran. A message that
// carries the right key but cannot be read (not JSON, nested more than 64
// levels, no "cmd", a "body" that is not base64) is answered with
// "malformed message: <what is wrong>", and nothing ran.

#include <optional>
#include <string>
#include <string_view>

#include "ipc/dispatcher.h"

namespace tarvelo::ipc {

inline constexpr std::string_view message_handler_name = "tarvelo";

// nullopt when the text is not a message and no key can be read from it (it
// is then dropped like a message without the key); an Invocation with
// `malformed` set when the key was read but the rest was not.
std::optional<Invocation> parse_message(std::string_view text, std::string origin);

std::string encode_reply(const Reply& reply);

// "app://localhost" for "app://localhost/index.html?x": scheme and authority
// as written; empty when the text has no "scheme://".
std::string origin_of(std::string_view uri);

// Percent-decoding of header values; a '%' not followed by two hex digits
// stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace tarvelo::ipc
