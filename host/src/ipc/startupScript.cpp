/*
 * Builds the JavaScript that gives the page its invoke function, with the run's values filled into
 * a fixed template. startup_script pairs each placeholder name with its value and fill makes a
 * single left-to-right pass, copying plain text and swapping in values as it meets them. Nothing
 * is shared between calls, so the same key and system name give the same text.
 */
#include "ipc/startupScript.h"

#include <algorithm>
#include <initializer_list>

#include "ipc/wire.h"

namespace tarvelo::ipc {

namespace {
// @KEY@, @OS@, @HANDLER@, @SCHEME@ and @HOST@ are replaced; none of them can hold a quote or a
// backslash (Z85 has neither), so plain substitution is safe. They may hold '@' (Z85 has it),
// so the template is read once and a substituted value is never read again.
constexpr std::string_view script_template = R"JS((() => {
  'use strict';
  if (window.top !== window || location.protocol !== '@SCHEME@:' || location.host !== '@HOST@') return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers['@HANDLER@'];
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const key = '@KEY@';
  const isBytes = (v) => v instanceof ArrayBuffer || ArrayBuffer.isView(v);
  const asBytes = (v) => (v instanceof ArrayBuffer ? new Uint8Array(v) : new Uint8Array(v.buffer, v.byteOffset, v.byteLength));
  const toBase64 = (bytes) => {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  };
  const invoke = (cmd, args, options) => {
    const message = { key, cmd };
    const headers = options && options.headers;
    if (isBytes(args)) {
      message.body = toBase64(asBytes(args));
    } else if (headers && Array.isArray(args)) {
      message.body = toBase64(Uint8Array.from(args));
    } else if (headers && typeof args === 'string') {
      message.body = toBase64(new TextEncoder().encode(args));
    } else {
      message.args = args === undefined ? {} : args;
    }
    if (headers) {
      message.headers = {};
      const entries = headers instanceof Headers ? headers.entries() : Object.entries(headers);
      for (const [name, value] of entries) message.headers[name] = String(value);
    }
    return post(JSON.stringify(message)).then((text) => {
      const reply = JSON.parse(text);
      if (Object.prototype.hasOwnProperty.call(reply, 'error')) throw reply.error;
      return reply.ok;
    });
  };
  Object.defineProperty(window, '__HOST_INTERNALS__', {
    value: Object.freeze({ invoke, key, os: '@OS@' }),
    configurable: false,
    enumerable: false,
    writable: false,
  });
})();
)JS";

// Both members are views that own nothing, so the text behind them must stay alive until fill
// returns.
struct Placeholder {
    std::string_view name;  // between the two '@'
    std::string_view value;
};

// Each round consumes the front of text and appends to out, so values go straight to the output
// and are not searched for further placeholders.
std::string fill(std::string_view text, std::initializer_list<Placeholder> placeholders) {
    std::string out;
    // The extra 64 bytes are only a guess at how much the values add; a longer result just makes
    // the string grow.
    out.reserve(text.size() + 64);
    for (;;) {
        const auto open = text.find('@');
        const auto close = open == std::string_view::npos ? open : text.find('@', open + 1);
        // With fewer than two '@' left no placeholder can follow, so the rest is copied as it
        // stands after the loop.
        if (close == std::string_view::npos) break;
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const auto* match = std::find_if(placeholders.begin(), placeholders.end(),
                                         [&](const Placeholder& p) { return p.name == name; });
        if (match == placeholders.end()) {
            // Only the first '@' is given up, because the second may open a real placeholder. For
            // "a@b@KEY@" the name "b" matches nothing, "a@" is copied, and the search resumes at
            // "b@KEY@", where KEY is found.
            out.append(text.substr(0, open + 1));  // a lone '@': keep it, look on from there
            text.remove_prefix(open + 1);
            continue;
        }
        out.append(text.substr(0, open));
        out.append(match->value);
        text.remove_prefix(close + 1);
    }
    out.append(text);
    return out;
}
}  // namespace

std::string startup_script(std::string_view key, std::string_view os_name) {
    // These names must match the template's spelling exactly: a placeholder without an entry here
    // stays in the script as literal text, and no error is raised.
    return fill(script_template, {{"SCHEME", own_scheme},
                                  {"HOST", own_host},
                                  {"HANDLER", message_handler_name},
                                  {"KEY", key},
                                  {"OS", os_name}});
}

}  // namespace tarvelo::ipc
