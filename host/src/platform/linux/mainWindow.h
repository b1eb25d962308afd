#pragma once

// The main window and its web-view: the app:// scheme, the persistent
// profile, the injected start-up script, the command channel's message
// handler and the navigation fences. Main thread only.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/compositing.h"

namespace tarvelo::platform {

struct WindowSettings {
    std::string label;  // widget name and window role
    std::string title;
    std::string icon_name;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
};

struct ServedAsset {
    std::string bytes;
    std::string content_type;
    std::string content_security_policy;  // empty: no header
};

// Answers one channel message. `reply` must be called on the main thread, at
// most once. Returns false when the message was dropped (it will never be
// answered).
using ReplyText = std::function<void(std::string)>;
using MessageHandler = std::function<bool(std::string text, std::string origin, ReplyText reply)>;

struct WebViewSetup {
    std::string scheme;  // "app"
    std::string host;    // "localhost": pages live at app://localhost/
    std::string start_path;
    std::string startup_script;
    std::string message_handler;  // window.webkit.messageHandlers.<name>
    std::filesystem::path profile_dir;
    std::function<std::optional<ServedAsset>(std::string_view path)> serve;
    MessageHandler on_message;
    bool automation = false;  // only ever true in TARVELO_AUTOMATION builds
    // With automation only: more script run at document start, so a driver can
    // watch a page from its first moment (WebDriver has no such command).
    std::string automation_script;
    Compositing compositing = Compositing::Always;
};

class GtkDesktop;

// Creates the window and web-view, loads the start page, and runs the main
// loop until the window is closed. `on_created` gets the GtkWindow* so
// dialogs can be parented.
int run_main_window(const WindowSettings& window, const WebViewSetup& setup, GtkDesktop& desktop);

}  // namespace tarvelo::platform
