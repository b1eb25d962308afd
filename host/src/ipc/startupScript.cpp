#include "ipc/startupScript.h"

#include "ipc/wire.h"

namespace tarvelo::ipc {

namespace {
// @KEY@, @OS@, @HANDLER@, @SCHEME@ and @HOST@ are replaced; none of them can hold a quote or a
// backslash (Z85 has neither), so plain substitution is safe.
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

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}
}  // namespace

std::string startup_script(std::string_view key, std::string_view os_name) {
    std::string script(script_template);
    replace_all(script, "@SCHEME@", own_scheme);
    replace_all(script, "@HOST@", own_host);
    replace_all(script, "@HANDLER@", message_handler_name);
    replace_all(script, "@KEY@", key);
    replace_all(script, "@OS@", os_name);
    return script;
}

}  // namespace tarvelo::ipc
