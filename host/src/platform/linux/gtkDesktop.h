#pragma once

// The Desktop seam on GTK: main-thread posting through the GLib main
// context, the save dialog as GtkFileChooserNative (portal-aware), links
// through GIO's default handler for the scheme (never a shell).

#include <gtk/gtk.h>

#include <functional>
#include <mutex>
#include <vector>

#include "platform/desktop.h"

namespace tarvelo::platform {

class GtkDesktop final : public Desktop {
public:
    void post_to_main(std::function<void()> task) override;
    void show_save_dialog(const SaveDialogRequest& request, SaveDialogDone done) override;
    Result<std::monostate> launch_uri(const std::string& uri) override;

    // The window that owns the dialogs (main thread).
    void set_parent(GtkWindow* window) { m_parent = window; }

    // Runs what post_to_main queued (main thread).
    void run_posted_tasks();

private:
    GtkWindow* m_parent = nullptr;
    std::mutex m_posted_mutex;
    std::vector<std::function<void()>> m_posted;
    bool m_posted_scheduled = false;
};

}  // namespace tarvelo::platform
