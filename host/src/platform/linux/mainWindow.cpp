/*
 * Builds the application's single window around a WebKit view and runs the GTK loop until that
 * window is destroyed. Pages come from a custom URI scheme whose requests are answered in process,
 * and script messages go to the caller's handler, which may reply later. Navigation outside the
 * own origin, new windows and downloads are turned down. The callbacks share one state record on
 * the stack of the function that runs the loop, so it stays valid for as long as the loop delivers
 * events. The scheme, scripts and message handler are set up before the first page loads, because
 * that page depends on them.
 */
#include "platform/linux/mainWindow.h"

#include <gtk/gtk.h>
#include <malloc.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <memory>

#include "ipc/wire.h"
#include "platform/linux/appIcon.h"
#include "platform/linux/gtkDesktop.h"

namespace tarvelo::platform {

namespace {

using ipc::origin_of;

// Handed to the callbacks as their user data. The setup is borrowed from the caller and must
// outlive the loop; view stays null until the web-view has been built, which happens before the
// loop starts.
struct WindowState {
    const WebViewSetup* setup = nullptr;
    std::string own_origin;
    WebKitWebView* view = nullptr;
    // Replies of dropped messages are kept unanswered (a rejected promise
    // would tell a forger something); bounded so forgers cannot grow it.
    std::deque<std::shared_ptr<void>> unanswered;
    // Counts reloads over the whole life of the window; a load that succeeds does not set it back
    // to 0.
    int reloads_after_crash = 0;
};

// Owns one pending reply and the message value whose JS context it answers in.
struct PendingReply {
    // Both members are references taken in the constructor and dropped in the destructor. Share
    // this through a shared_ptr, as on_message does: a plain copy would drop references it never
    // took.
    WebKitScriptMessageReply* reply;
    JSCValue* message;
    PendingReply(WebKitScriptMessageReply* r, JSCValue* m)
        : reply(webkit_script_message_reply_ref(r)), message(JSC_VALUE(g_object_ref(m))) {}
    ~PendingReply() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(message);
    }
    // The reply has to be a value of the JS context that sent the message, so the context is taken
    // from the kept message. The local value can be dropped once it has been handed over.
    void answer(const std::string& text) {
        JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
    }
};

// Runs when the last reference to the GBytes goes, which may be well after serve_request has
// returned.
void free_string(gpointer data) { delete static_cast<std::string*>(data); }

// Answers one request for the custom scheme. WebKit calls it for whatever host the URI names, so
// the origin is compared first; another host and a path that serve does not know both end in the
// same "not found" error.
void serve_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::optional<ServedAsset> asset;
    if (origin_of(webkit_uri_scheme_request_get_uri(request)) == state->own_origin)
        asset = state->setup->serve(path && *path ? path : "/");
    if (!asset) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The response reads the decompressed bytes where they are, and frees
    // them with its stream.
    auto* held = new std::string(std::move(asset->bytes));
    gsize size = held->size();
    // The GBytes points straight into the string's buffer, so the string must not change from here
    // on. The stream takes its own reference to the bytes, which is why the local references can
    // be released at the end of the function.
    GBytes* bytes = g_bytes_new_with_free_func(held->data(), size, free_string, held);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    if (!asset->content_security_policy.empty())
        soup_message_headers_append(headers, "Content-Security-Policy",
                                    asset->content_security_policy.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    // Shared because std::function needs a copyable callable and because a dropped message keeps
    // the same reply in the unanswered list. The reply lives until the last holder lets go, so the
    // handler may answer after this function has returned.
    auto pending = std::make_shared<PendingReply>(reply, message);
    std::string text;
    // A message that is not a string goes on as empty text, leaving it to the handler to take or
    // drop it.
    if (jsc_value_is_string(message)) {
        gchar* raw = jsc_value_to_string(message);
        text = raw ? raw : "";
        g_free(raw);
    }
    const char* uri = webkit_web_view_get_uri(state->view);
    std::string origin = origin_of(uri ? uri : "");
    bool taken = state->setup->on_message(
        std::move(text), std::move(origin),
        [pending](std::string reply_text) { pending->answer(reply_text); });
    if (!taken) {
        state->unanswered.push_back(pending);
        // At most 64 replies are held: the 65th dropped message pushes out the oldest one.
        if (state->unanswered.size() > 64) state->unanswered.pop_front();
    }
    // TRUE tells WebKit that the reply is taken care of here, even if it comes later.
    return TRUE;
}

bool is_own_page(const WindowState& state, const char* uri) {
    if (!uri) return false;
    std::string_view text(uri);
    return origin_of(text) == state.own_origin || text == "about:blank" || text == "about:srcdoc";
}

// FALSE leaves the decision to WebKit's default handling, while TRUE says it has been made here.
// Each refusal therefore calls ignore first and then returns TRUE.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            auto* action = webkit_navigation_policy_decision_get_navigation_action(
                WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            if (is_own_page(*state, uri)) return FALSE;  // default handling: go
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        // Refused whatever the target is, even a page of the own origin, since the program has one
        // window.
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            webkit_policy_decision_ignore(decision);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            // Files leave through the save dialog; nothing is downloaded behind the user's back.
            if (webkit_response_policy_decision_is_mime_type_supported(
                    WEBKIT_RESPONSE_POLICY_DECISION(decision)))
                return FALSE;
            webkit_policy_decision_ignore(decision);
            return TRUE;
        default:
            return FALSE;
    }
}

// Start-up decompresses every asset and parses the first replies; give what
// the allocator kept of that back once the page has had a moment to settle.
gboolean trim_heap(gpointer) {
    malloc_trim(0);
    return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    // Each finished load starts its own one-shot timer, so a reload after a crash trims the heap
    // again.
    if (event == WEBKIT_LOAD_FINISHED) g_timeout_add_seconds(1, trim_heap, nullptr);
}

// A crashed page would leave an empty window; reload it a few times, then
// leave the window as it is with the reason on stderr.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                          ? "exceeded its memory limit"
                          : "crashed";
    g_printerr("tarvelo: the page's web process %s\n", why);
    // The counter is tested before it is raised: at 0, 1 and 2 the page is reloaded, and at 3 the
    // window is left alone. A process ended through the API is not reloaded at all.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || state->reloads_after_crash >= 3) return;
    state->reloads_after_crash++;
    webkit_web_view_reload(view);
}

// The installed icon theme's copy when there is one, else the built-in logo:
// its PNG when the build made one (the SVG loader would bring librsvg into
// the process for good).
void set_window_icon(GtkWindow* window, const std::string& icon_name) {
    if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), icon_name.c_str())) {
        gtk_window_set_icon_name(window, icon_name.c_str());
        return;
    }
    bool png = app_icon_png_size > 0;
    GdkPixbufLoader* loader =
        gdk_pixbuf_loader_new_with_mime_type(png ? "image/png" : "image/svg+xml", nullptr);
    if (!loader) return;
    // The size has to be set before the first bytes are written, as the loader picks its
    // dimensions while it reads. The PNG keeps its own size.
    if (!png) gdk_pixbuf_loader_set_size(loader, 256, 256);
    const guchar* data =
        png ? app_icon_png_data : reinterpret_cast<const guchar*>(app_icon_svg.data());
    bool ok = gdk_pixbuf_loader_write(loader, data, png ? app_icon_png_size : app_icon_svg.size(),
                                      nullptr);
    // Close stands on the left of && so that it runs even after a failed write; a loader must be
    // closed before its last reference goes. Either failure leaves the window without an icon of
    // its own.
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    // The pixbuf belongs to the loader and the window takes its own reference, so the loader is
    // released only after this.
    if (GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr)
        gtk_window_set_icon(window, pixbuf);
    g_object_unref(loader);
}

// The interface plays no media, draws no WebGL, makes no calls and never goes
// back to a cached page; leaving these off keeps their engines (GStreamer
// among them) out of the web process, which then starts sooner and smaller.
void leave_out_unused_features(WebKitSettings* settings) {
    webkit_settings_set_enable_media(settings, FALSE);
    webkit_settings_set_enable_mediasource(settings, FALSE);
    webkit_settings_set_enable_media_capabilities(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, FALSE);
    webkit_settings_set_enable_encrypted_media(settings, FALSE);
    webkit_settings_set_enable_webrtc(settings, FALSE);
    webkit_settings_set_enable_webaudio(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, FALSE);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    webkit_settings_set_enable_site_specific_quirks(settings, FALSE);
}

// Returning no view makes a script's window.open fail.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Hands the driver the existing view rather than a new one, so a session works on the window the
// program opened.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<WindowState*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

}  // namespace

// Blocks until the window is destroyed and then returns 0. GTK must already be initialised, and
// both setup and desktop are used throughout the loop.
int run_main_window(const WindowSettings& window_settings, const WebViewSetup& setup,
                    GtkDesktop& desktop) {
    WindowState state;
    state.setup = &setup;
    state.own_origin = setup.scheme + "://" + setup.host;

    std::string profile = setup.profile_dir.string();
    std::string cache = (setup.profile_dir / "cache").string();
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", profile.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
    // The model with the least caching, which suits pages that are served from this process's
    // memory.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Marks the custom scheme as a secure one, so its pages are not treated as insecure content,
    // and the next call lets it take part in CORS requests. Both come before any page is loaded.
    webkit_security_manager_register_uri_scheme_as_secure(security, setup.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, setup.scheme.c_str());
    webkit_web_context_register_uri_scheme(context, setup.scheme.c_str(), serve_request, &state,
                                           nullptr);

    if (setup.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &state);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Runs before the page's own scripts and in the top frame only, so embedded frames do not get
    // it.
    WebKitUserScript* script =
        webkit_user_script_new(setup.startup_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    if (setup.automation && !setup.automation_script.empty()) {
        script = webkit_user_script_new(
            setup.automation_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    std::string signal = "script-message-with-reply-received::" + setup.message_handler;
    // The signal's detail is the handler name, so only messages for that handler arrive. It is
    // connected before the handler is registered, which leaves no moment when a message could come
    // in unheard.
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), &state);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content, setup.message_handler.c_str(), nullptr);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, setup.automation);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    leave_out_unused_features(settings);
    // One of the two fixed policies is chosen, so WebKit does not switch compositing on and off by
    // itself while the page runs.
    webkit_settings_set_hardware_acceleration_policy(
        settings, setup.compositing == Compositing::Always
                      ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                      : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    // Built with g_object_new because the context, the content manager and the automation flag can
    // be set only at construction. The view takes its own references, so the local ones to
    // settings and content are dropped right after; the context's is kept until the loop has
    // ended.
    GtkWidget* view_widget = GTK_WIDGET(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, "settings",
        settings, "is-controlled-by-automation", setup.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    state.view = WEBKIT_WEB_VIEW(view_widget);
    g_signal_connect(view_widget, "decide-policy", G_CALLBACK(on_decide_policy), &state);
    g_signal_connect(view_widget, "create", G_CALLBACK(on_create), &state);
    g_signal_connect(view_widget, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(view_widget, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     &state);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window, window_settings.label.c_str());
    gtk_window_set_role(GTK_WINDOW(window), window_settings.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window), window_settings.title.c_str());
    set_window_icon(GTK_WINDOW(window), window_settings.icon_name);
    gtk_window_set_default_size(GTK_WINDOW(window), window_settings.width, window_settings.height);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
    // The minimum applies to the page area, as the width and height do.
    gtk_widget_set_size_request(view_widget, window_settings.min_width, window_settings.min_height);
    gtk_container_add(GTK_CONTAINER(window), view_widget);
    // This is what ends gtk_main below. The page's close signal takes the same way, as it destroys
    // the window.
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // window.close() from the page, or a WebDriver session closing its window.
    g_signal_connect_swapped(view_widget, "close", G_CALLBACK(gtk_widget_destroy), window);
    // Set before the page loads, so a save dialog the page asks for already has its owner.
    desktop.set_parent(GTK_WINDOW(window));

    std::string start = state.own_origin + setup.start_path;
    webkit_web_view_load_uri(state.view, start.c_str());
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(view_widget);

    gtk_main();

    // The window has been destroyed by now; clearing the pointer keeps a later dialog from using
    // it as its parent.
    desktop.set_parent(nullptr);
    // The held replies refer to JavaScript values, so they are released before the web context's
    // reference is.
    state.unanswered.clear();
    g_object_unref(context);
    return 0;
}

}  // namespace tarvelo::platform
