#pragma once

// Start-up of the desktop host, in this order: main thread named "main";
// the per-run command key; the services (sql, dialog, fs, opener; path is
// part of the core); the application context, built on its own thread with
// an 8 MiB stack; GTK, the window and its web-view on "index.html"; the main
// loop until the window closes.
//
// Exit status: 0 after the window closed; 1 when no display can be opened
// (one line on stderr says so); 101 when the context or a fatal start-up
// step fails (its message on stderr).

namespace tarvelo {

int run_desktop(int argc, char** argv);

}  // namespace tarvelo
