/*
 * Starts the desktop application, runs its window and shuts it down again. run_desktop settles the
 * graphics environment first, then makes the command key, the services and their plugins, and the
 * startup script with its matching security policy. After GTK is up it connects page messages to
 * the dispatcher, which shares a worker pool with the commands it runs. The same key goes into
 * both the script and the dispatcher, and that is what ties the page to the host. Much of the
 * order matters, as the environment must be set before the code that reads it and the workers must
 * stop before the database closes.
 */
#include "lib.h"

#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/assetLookup.h"
#include "assets/assetTable.h"
#include "assets/contentSecurityPolicy.h"
#include "assets/scriptHash.h"
#include "core/appPaths.h"
#include "ipc/commandKey.h"
#include "ipc/dispatcher.h"
#include "ipc/permissions.h"
#include "ipc/startupScript.h"
#include "ipc/wire.h"
#include "platform/compositing.h"
#include "platform/linux/glLeftOut.h"
#include "platform/linux/gtkDesktop.h"
#include "platform/linux/mainWindow.h"
#include "services/dialog/dialogService.h"
#include "services/fs/fileScope.h"
#include "services/fs/fsService.h"
#include "services/opener/openerService.h"
#include "services/path/pathService.h"
#include "services/sql/sqlCommands.h"
#include "services/sql/sqlService.h"

namespace tarvelo {

namespace {

constexpr const char* product_name = "Tarvelo Invoice Generator";
// Equals 8 MiB; the error text in build_context_on_big_stack spells out the same size, so change
// the two together.
constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

// Leaves through std::exit, which does not unwind the stack, so the destructors of the caller's
// local objects do not run.
[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "tarvelo: %s\n", message.c_str());
    std::fflush(stderr);
    std::exit(101);
}

// Everything fixed at build time that the window needs.
struct AppContext {
    platform::WindowSettings window;
    std::string startup_script;
    std::string content_security_policy;
    // A view of the embedded table, not a copy, so copying or moving the context does not
    // duplicate the files.
    std::span<const AssetEntry> assets;
};

// Carries the input to the context thread and the result back. The outcome starts as an error, so
// a job that was never filled in cannot pass for a finished context.
struct ContextJob {
    std::string key;
    Result<AppContext> outcome = make_error("not built");
};

Result<AppContext> build_context(const std::string& key) {
    AppContext context;
    context.window = platform::WindowSettings{
        "main", product_name, std::string(app_identifier), 1320, 840, 980, 640};
    context.assets = embedded_assets();
    // The window starts at this path, so its absence is reported here as a startup failure instead
    // of showing up later as an empty window.
    if (!find_asset(context.assets, "/index.html"))
        return make_error("the embedded interface has no /index.html");
    context.startup_script = ipc::startup_script(key, "linux");
    // The hash covers the exact script text, key included, so it must be taken after the script is
    // complete. Changing the script afterwards would leave the policy with a hash that no longer
    // matches.
    std::vector<std::string> hashes{csp_hash(context.startup_script)};
    // Commands travel over a script message handler, not fetch, so connect-src
    // needs no origin beyond "ipc:".
    context.content_security_policy = content_security_policy(hashes, "");
    return context;
}

void* build_context_thread(void* data) {
    auto* job = static_cast<ContextJob*>(data);
    pthread_setname_np(pthread_self(), "context");
    // The result travels through the job, which is why the thread's own return value is null.
    job->outcome = build_context(job->key);
    return nullptr;
}

// Runs build_context on a thread of its own to get a stack of a chosen size, and waits for it, so
// to the caller this is an ordinary blocking call.
AppContext build_context_on_big_stack(const std::string& key) {
    ContextJob job{key};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack_size);
    pthread_t thread;
    // The thread gets a pointer to a local variable, which is valid only because the join below
    // comes before this function returns. pthread_create returns its error number directly and
    // does not set errno, hence the strerror call on the result.
    int error = pthread_create(&thread, &attributes, build_context_thread, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
    pthread_join(thread, nullptr);
    if (!job.outcome)
        fatal("the generated application context failed during creation: " +
              job.outcome.error().message);
    return std::move(job.outcome).value();
}

// Besides answering the question, a build without TARVELO_AUTOMATION clears two environment
// variables here, so the call must come before WebKit starts even though the answer is then false
// whatever the arguments are.
bool wants_automation(int argc, char** argv) {
#ifdef TARVELO_AUTOMATION
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--automation") == 0) return true;
#else
    (void)argc;
    (void)argv;
    // WebKit opens a remote inspector when these are set; in the product that
    // would let any local program read the page, command key included.
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
#endif
    return false;
}

#ifdef TARVELO_AUTOMATION
// A driver's own start-of-page script: the file TARVELO_AUTOMATION_SCRIPT names.
std::string automation_script() {
    const char* path = g_getenv("TARVELO_AUTOMATION_SCRIPT");
    gchar* text = nullptr;
    // An unset variable and an unreadable file both give an empty script, with no error reported.
    if (!path || !g_file_get_contents(path, &text, nullptr, nullptr)) return {};
    std::string script(text);
    g_free(text);
    return script;
}
#endif

// Files the page may write: the application's own folders, and paths the user
// picks in a save dialog; never the web-view's stored state.
fs_service::FileScope file_scope(const AppFolders& folders) {
    // Folders that are not set are left out of the list, so they grant nothing.
    std::vector<std::filesystem::path> allowed;
    for (const auto& folder : {folders.config, folders.data, folders.cache, folders.state})
        if (folder) allowed.push_back(*folder);
    std::vector<std::filesystem::path> refused;
    if (folders.webview_profile) refused.push_back(*folders.webview_profile);
    return fs_service::FileScope(allowed, refused);
}

// The web-view serves the embedded interface from our own scheme and hands
// every message to the dispatcher.
platform::WebViewSetup web_view_setup(const AppContext& context, ipc::Dispatcher& dispatcher,
                                      const AppFolders& folders) {
    platform::WebViewSetup setup;
    setup.scheme = ipc::own_scheme;
    setup.host = ipc::own_host;
    setup.start_path = "/index.html";
    setup.startup_script = context.startup_script;
    setup.message_handler = std::string(ipc::message_handler_name);
    setup.profile_dir = *folders.webview_profile;
    // The callback keeps a reference to the context, so the context must outlive the window that
    // uses this setup.
    setup.serve = [&context](std::string_view path) -> std::optional<platform::ServedAsset> {
        auto asset = lookup_asset(context.assets, path);
        if (!asset) return std::nullopt;
        platform::ServedAsset served{std::move(asset->bytes), std::string(asset->content_type), {}};
        // Only HTML pages get the policy; scripts, styles and images are served with that field
        // empty.
        if (is_html_path(asset->path))
            served.content_security_policy = context.content_security_policy;
        return served;
    };
    // Returns true when the dispatcher took the message and false when it was dropped, either
    // because no key could be read or because the dispatcher refused it. The dispatcher is held by
    // reference and must outlive the window.
    setup.on_message = [&dispatcher](std::string text, std::string origin,
                                     platform::ReplyText reply) {
        auto invocation = ipc::parse_message(text, std::move(origin));
        if (!invocation) return false;
        // The reply function moves into the completion callback, so it stays usable after this
        // handler has returned, and results are turned into wire text only when they arrive.
        auto outcome = dispatcher.dispatch(
            std::move(*invocation),
            [reply = std::move(reply)](ipc::Reply result) { reply(ipc::encode_reply(result)); });
        return outcome != ipc::Dispatched::Dropped;
    };
    return setup;
}

}  // namespace

int run_desktop(int argc, char** argv) {
    pthread_setname_np(pthread_self(), "main");

    // Decided before any thread starts (setenv is not thread-safe) and before
    // WebKit spawns its web process, which reads the variable too.
    platform::Compositing compositing = platform::choose_compositing(platform::detect_graphics());
    platform::GlLeftOut gl_left_out;
    if (compositing == platform::Compositing::Never) {
        // TRUE replaces a value inherited from the user's environment.
        g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", TRUE);
        // The returned record is kept until GTK has been initialised, when restore_gdk_gl needs
        // it.
        gl_left_out = platform::leave_gl_out_of_window_process();
    }

    auto key = ipc::make_command_key();
    if (!key) fatal(key.error().message);

    auto folders = AppFolders::from_environment();
    // Both folders are required, and the check also makes it valid to dereference folders.data for
    // the database below.
    if (!folders.data || !folders.state) fatal("No App config path was found!");

    // Services, in registration order: database, dialog, file, opener; path.
    platform::GtkDesktop desktop;
    // Gives services and dispatcher a way to run work on the main thread without knowing about
    // GTK. It refers to desktop, which is declared first and therefore destroyed after everything
    // that uses it.
    ipc::PostToMain post = [&desktop](std::function<void()> task) {
        desktop.post_to_main(std::move(task));
    };
    sql::SqlService database(*folders.data);
    // The dialog and file plugins are both given this one scope, so they work from the same set of
    // allowed paths.
    fs_service::FileScope scope = file_scope(folders);

    std::vector<ipc::Plugin> plugins;
    plugins.push_back(sql::make_sql_plugin(database));
    plugins.push_back(dialog_service::make_dialog_plugin(desktop, scope));
    plugins.push_back(fs_service::make_fs_plugin(scope, folders));
    plugins.push_back(opener_service::make_opener_plugin(
        [&desktop](const std::string& url) { return desktop.launch_uri(url); }, post));
    plugins.push_back(path_service::make_path_plugin(folders));

    AppContext context = build_context_on_big_stack(key.value());

    // Read before gtk_init_check, which may remove arguments it recognises from argv.
    bool automation = wants_automation(argc, argv);  // before any web context exists
    g_set_prgname(std::string(app_identifier).c_str());
    g_set_application_name(product_name);
    // Unlike gtk_init, this reports a missing display by returning false, so the program can print
    // its own advice and return normally.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr,
                     "tarvelo: cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?); "
                     "start the browser variant instead: bash scripts/run.sh --browser\n");
        return 1;
    }
    platform::restore_gdk_gl(gl_left_out);

    // Four tasks can run at once while up to 256 wait; with all four workers busy and the queue
    // full, the next submit is refused. The pool is declared before the dispatcher, so the
    // dispatcher is destroyed first.
    ipc::WorkerPool pool(4, 256);
    std::string own_origin = std::string(ipc::own_scheme) + "://" + std::string(ipc::own_host);
    ipc::Dispatcher dispatcher(key.value(), own_origin, ipc::default_permissions, pool, post);
    for (auto& plugin : plugins) dispatcher.add_plugin(std::move(plugin));

    platform::WebViewSetup setup = web_view_setup(context, dispatcher, folders);
    setup.automation = automation;
#ifdef TARVELO_AUTOMATION
    if (automation) setup.automation_script = automation_script();
#endif
    setup.compositing = compositing;

    // Blocks while the window is in use, and its status becomes the result of run_desktop.
    int status = platform::run_main_window(context.window, setup, desktop);

    // Running tasks may still be using the database, so the workers are joined before it is
    // closed. Tasks still waiting in the queue are discarded.
    pool.stop();
    (void)database.close(std::nullopt);
    return status;
}

}  // namespace tarvelo
