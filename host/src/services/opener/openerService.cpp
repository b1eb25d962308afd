#include "services/opener/openerService.h"

#include <glib.h>

#include <array>
#include <string_view>

#include "ipc/args.h"

namespace tarvelo::opener_service {

bool is_allowed_link(const std::string& url) {
    GError* error = nullptr;
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &error);
    if (!uri) {
        g_clear_error(&error);
        return false;
    }
    const char* scheme = g_uri_get_scheme(uri);
    constexpr std::array<std::string_view, 4> allowed{"mailto", "tel", "http", "https"};
    bool ok = false;
    for (std::string_view name : allowed)
        if (scheme && g_ascii_strcasecmp(scheme, std::string(name).c_str()) == 0) ok = true;
    // A web link without a host has nowhere to go.
    if (ok && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0)) {
        const char* host = g_uri_get_host(uri);
        ok = host && *host;
    }
    g_uri_unref(uri);
    return ok;
}

ipc::Plugin make_opener_plugin(Launcher launcher) {
    ipc::Plugin plugin{"opener", {}};
    plugin.operations["open_url"] = [launcher](const ipc::CommandInput& in) -> Result<ipc::JsonText> {
        ipc::ArgReader args(in);
        auto url = args.string("url");
        if (!url) return url.error();
        auto with = args.optional_string("with");
        if (!with) return with.error();
        // Choosing the program would mean running a named executable; the
        // interface never asks for it, so the default handler is the only one.
        if (with.value()) return args.invalid("with", "choosing a program is not supported");
        if (!is_allowed_link(url.value())) return make_error("Not allowed to open url " + url.value());
        auto launched = launcher(url.value());
        if (!launched) return launched.error();
        return ipc::json_null();
    };
    return plugin;
}

}  // namespace tarvelo::opener_service
