#include "services/opener/openerService.h"

#include <glib.h>

#include <array>
#include <string_view>

#include "ipc/args.h"
#include "ipc/mainThread.h"

namespace tarvelo::opener_service {

namespace {

// A handler may cut a link at white space or a line break, or read what
// follows as another argument, so the text it opens is not the one checked.
bool has_space_or_control(const std::string& url) {
    if (!g_utf8_validate(url.data(), static_cast<gssize>(url.size()), nullptr)) return true;
    for (const char* at = url.c_str(); *at; at = g_utf8_next_char(at)) {
        const gunichar c = g_utf8_get_char(at);
        if (g_unichar_isspace(c) || g_unichar_iscntrl(c) || g_unichar_type(c) == G_UNICODE_FORMAT ||
            g_unichar_type(c) == G_UNICODE_LINE_SEPARATOR ||
            g_unichar_type(c) == G_UNICODE_PARAGRAPH_SEPARATOR ||
            g_unichar_type(c) == G_UNICODE_SPACE_SEPARATOR)
            return true;
    }
    return false;
}

// Mail programs attach the named file to the draft ("attach", and
// "attachment" in some): a link could send any file of the user's away.
bool asks_for_attachment(GUri* uri) {
    const char* query = g_uri_get_query(uri);
    if (!query) return false;
    GError* error = nullptr;
    GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_CASE_INSENSITIVE, &error);
    if (!params) {
        g_clear_error(&error);
        return true;  // a query that cannot be read cannot be shown to be harmless
    }
    const bool attaches =
        g_hash_table_contains(params, "attach") || g_hash_table_contains(params, "attachment");
    g_hash_table_unref(params);
    return attaches;
}

}  // namespace

bool is_allowed_link(const std::string& url) {
    if (has_space_or_control(url)) return false;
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
    if (ok &&
        (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0)) {
        const char* host = g_uri_get_host(uri);
        ok = host && *host;
    }
    if (ok && g_ascii_strcasecmp(scheme, "mailto") == 0) ok = !asks_for_attachment(uri);
    g_uri_unref(uri);
    return ok;
}

namespace {

Result<ipc::JsonText> open_url(const ipc::CommandInput& in, const Launcher& launcher) {
    ipc::ArgReader args(in);
    const std::string url = TRY(args.string("url"));
    const std::optional<std::string> with = TRY(args.optional_string("with"));
    // Choosing the program would mean running a named executable; the
    // interface never asks for it, so the default handler is the only one.
    if (with) return args.invalid("with", "choosing a program is not supported");
    if (!is_allowed_link(url))
        return make_error("Not allowed to open url " + url, ErrorKind::Forbidden);
    TRY(launcher(url));
    return ipc::json_null();
}

}  // namespace

ipc::Plugin make_opener_plugin(Launcher launcher, ipc::PostToMain post) {
    ipc::Plugin plugin{"opener", {}};
    plugin.starts["open_url"] = ipc::on_main_thread(
        std::move(post),
        [launcher = std::move(launcher)](const ipc::CommandInput& in, ipc::Done done) {
            done(open_url(in, launcher));
        });
    return plugin;
}

}  // namespace tarvelo::opener_service
