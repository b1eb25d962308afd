// The cheapest command channel WebKitGTK allows: a script message handler
// registered with reply that answers every message at once with a fixed
// `SELECT 1` reply, on the main thread, with no parsing and no worker. The page
// times batches of sequential round trips the way the desktop bench times the
// host's channel (same JSON text in, same JSON text out) and prints the
// per-call milliseconds of each batch on stdout, one line per batch.
//   bench_bare_handler [batches] [calls-per-batch]

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// main replaces @BATCHES@ and @CALLS@ before the page is loaded. The script makes 50 untimed calls
// first, then awaits each call before sending the next, so one message is in flight at a time.
// Serialising the message and parsing the reply both happen inside the timed loop.
constexpr const char* page_template = R"HTML(<!doctype html><meta charset="utf-8"><body>bare<script>
const channel = window.webkit.messageHandlers.bare;
const report = window.webkit.messageHandlers.report;
const message = { key: 'k', cmd: 'plugin:sql|select', args: { db: 'sqlite:bench.db', query: 'SELECT 1', values: [] } };
const call = () => channel.postMessage(JSON.stringify(message)).then((text) => {
  const reply = JSON.parse(text);
  if (Object.prototype.hasOwnProperty.call(reply, 'error')) throw reply.error;
  return reply.ok;
});
(async () => {
  for (let i = 0; i < 50; i++) await call();
  const perCall = [];
  for (let b = 0; b < @BATCHES@; b++) {
    const t = performance.now();
    for (let i = 0; i < @CALLS@; i++) await call();
    perCall.push((performance.now() - t) / @CALLS@);
  }
  report.postMessage(perCall.join(' '));
})().catch((e) => report.postMessage('error ' + String(e)));
</script>)HTML";

// Filled in main before the scheme is registered and left unchanged afterwards, because serve
// hands out its buffer without copying it.
std::string page;

void serve(WebKitURISchemeRequest* request, gpointer) {
    // The stream gets no destroy function, so it only borrows the bytes; they stay valid because
    // page is a global.
    GInputStream* stream =
        g_memory_input_stream_new_from_data(page.data(), static_cast<gssize>(page.size()), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(page.size()),
                                     "text/html");
    // The request keeps its own reference to the stream, so this drops ours.
    g_object_unref(stream);
}

gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                 gpointer) {
    // The value has to belong to a JavaScript context, and the incoming message supplies it. The
    // text is an object with an `ok` member because the page's call() parses it and returns
    // reply.ok.
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), R"({"ok":[{"1":1}]})");
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

void on_report(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer) {
    // The returned string belongs to the caller, which allows editing it in place below and
    // requires the g_free.
    gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(message));
    // The page joins its figures with spaces, so "0.12 0.11" is printed as two lines.
    for (char* c = text; *c; ++c)
        if (*c == ' ') *c = '\n';
    std::printf("%s\n", text);
    std::fflush(stdout);
    g_free(text);
    gtk_main_quit();
}

// Replaces every occurrence, as @CALLS@ stands in both the loop limit and the division. The search
// resumes after the inserted value, so a value that contained the name could not loop forever.
void replace(std::string& text, const std::string& name, const std::string& value) {
    for (auto at = text.find(name); at != std::string::npos;
         at = text.find(name, at + value.size()))
        text.replace(at, name.size(), value);
}

}  // namespace

int main(int argc, char** argv) {
    std::string batches = argc > 1 ? argv[1] : "9";
    std::string calls = argc > 2 ? argv[2] : "500";
    page = page_template;
    // Going through atoi and back means only a whole number reaches the script text: "12abc"
    // becomes 12.
    replace(page, "@BATCHES@", std::to_string(std::atoi(batches.c_str())));
    replace(page, "@CALLS@", std::to_string(std::atoi(calls.c_str())));
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "bench_bare_handler: no display\n");
        return 1;
    }
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), "bench");
    // Must come before the load below, which asks for a bench: address that serve answers.
    webkit_web_context_register_uri_scheme(context, "bench", serve, nullptr, nullptr);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The detail after "::" must equal the name registered next. Connecting first means no message
    // can arrive before its handler is in place.
    g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(on_call),
                     nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare",
                                                                           nullptr);
    g_signal_connect(content, "script-message-received::report", G_CALLBACK(on_report), nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "report");

    // Both properties can only be set while the view is being constructed, hence g_object_new with
    // properties.
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, nullptr));
    g_object_unref(content);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://localhost/");
    gtk_widget_show_all(window);
    gtk_main();
    g_object_unref(context);
    return 0;
}
