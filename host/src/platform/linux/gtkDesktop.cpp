/*
 * Lets work from other threads reach the GTK main loop, and shows the save dialog and opens links
 * on that loop's thread. Posted tasks wait in a list under a mutex until one idle callback swaps
 * the list out and runs it. Showing the save dialog returns at once; a heap record carries the
 * filters and the callback to the response handler, which frees the record and reports a path or
 * nothing. The object must outlive the idle callbacks it schedules, as they hold a plain pointer
 * to it.
 */
#include "platform/linux/gtkDesktop.h"

#include <filesystem>
#include <memory>
#include <utility>

namespace tarvelo::platform {

namespace {
gboolean run_posted(gpointer data) {
    static_cast<GtkDesktop*>(data)->run_posted_tasks();
    return G_SOURCE_REMOVE;
}

// Made by show_save_dialog and deleted by on_dialog_response. The filters are a copy, since the
// request may be gone by the time the user answers.
struct PendingDialog {
    GtkFileChooserNative* chooser;
    std::vector<FileFilter> filters;
    SaveDialogDone done;
    GtkWindow* parent;
};

// GTK's own overwrite question covers the name as typed; when we add the
// extension the final name may exist although nobody was asked about it.
bool confirm_replace(GtkWindow* parent, const std::filesystem::path& path) {
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
        "A file named “%s” already exists. Do you want to replace it?", path.filename().c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace",
                           GTK_RESPONSE_ACCEPT, nullptr);
    // Runs a nested main loop, so posted tasks can run while the question is open. Closing the box
    // gives a response other than Replace and counts as no.
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_ACCEPT;
}

void on_dialog_response(GtkNativeDialog* native, gint response, gpointer data) {
    std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
    std::optional<std::filesystem::path> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        gchar* file_name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native));
        if (file_name) {
            std::filesystem::path typed(file_name);
            g_free(file_name);
            auto path = with_default_extension(typed, pending->filters);
            std::error_code error;
            // With a pdf filter, a typed "report" becomes "report.pdf"; the names differ, so an
            // existing "report.pdf" is asked about here. A typed "report.pdf" stays equal, and GTK
            // has already asked. A refusal leaves chosen empty, like a cancel.
            if (path == typed || !std::filesystem::exists(path, error) ||
                confirm_replace(pending->parent, path))
                chosen = path;
        }
    }
    gtk_native_dialog_destroy(native);
    // Destroying a native dialog does not release the caller's reference, so the one from
    // gtk_file_chooser_native_new is dropped separately.
    g_object_unref(pending->chooser);
    pending->done(std::move(chosen));
}
}  // namespace

// One idle source serves every task posted before it runs: replies that
// finish together wake the main loop once, and no source is made per reply.
void GtkDesktop::post_to_main(std::function<void()> task) {
    bool schedule = false;
    {
        std::lock_guard lock(m_posted_mutex);
        m_posted.push_back(std::move(task));
        // Three posts before the loop runs yield true, false, false here, so a single source runs
        // all three.
        schedule = !std::exchange(m_posted_scheduled, true);
    }
    if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, this, nullptr);
}

void GtkDesktop::run_posted_tasks() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_posted_mutex);
        // The swap lets tasks run without the lock; a task that posts would otherwise lock the
        // same mutex twice.
        tasks.swap(m_posted);
        m_posted_scheduled = false;  // a task may post again, or run a nested loop
    }
    for (auto& task : tasks) task();
}

void GtkDesktop::show_save_dialog(const SaveDialogRequest& request, SaveDialogDone done) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        "Save As", m_parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    GtkFileChooser* file_chooser = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);

    std::filesystem::path suggested(request.default_name);
    // "/tmp/report.pdf" sets both folder and name; a relative "drafts/report.pdf" sets only the
    // name "report.pdf".
    if (suggested.has_parent_path() && suggested.is_absolute())
        gtk_file_chooser_set_current_folder(file_chooser, suggested.parent_path().c_str());
    if (!suggested.filename().empty())
        gtk_file_chooser_set_current_name(file_chooser, suggested.filename().c_str());

    for (const FileFilter& filter : request.filters) {
        GtkFileFilter* entry = gtk_file_filter_new();
        gtk_file_filter_set_name(entry, filter.name.c_str());
        for (const std::string& extension : filter.extensions)
            gtk_file_filter_add_pattern(entry, ("*." + extension).c_str());
        gtk_file_chooser_add_filter(file_chooser, entry);  // takes the floating reference
    }
    if (request.filters.empty()) {
        GtkFileFilter* all = gtk_file_filter_new();
        gtk_file_filter_set_name(all, "All Files");
        gtk_file_filter_add_pattern(all, "*");
        gtk_file_chooser_add_filter(file_chooser, all);
    }

    auto* pending = new PendingDialog{chooser, request.filters, std::move(done), m_parent};
    g_signal_connect(chooser, "response", G_CALLBACK(on_dialog_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

Result<std::monostate> GtkDesktop::launch_uri(const std::string& uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        // The message is copied into the text before the error that owns it is freed.
        std::string text =
            "failed to open url " + uri + ": " + (error ? error->message : "no handler");
        g_clear_error(&error);
        return make_error(std::move(text));
    }
    return std::monostate{};
}

}  // namespace tarvelo::platform
