#pragma once

// Without a GPU the window never composites: the web process paints the page
// into shared memory and this process copies it to the window with cairo.
// Only the web process needs an EGL display then (WebKit aborts without one).
// This process would still open two, GDK's probe of GL visuals when the
// display opens and WebKit's EGL display when it starts the web process, and
// each loads Mesa's software driver with LLVM (about 30 MiB) for nothing.

namespace tarvelo::platform {

struct GlLeftOut {
    bool gdk_gl_set = false;  // GDK_GL=disable was ours, to take back after gtk_init
};

// Before any thread starts and before gtk_init_check: GDK skips its GL probe,
// and under X11 this process's EGL sees no driver, while the environment the
// web process inherits keeps the machine's EGL drivers.
[[nodiscard]] GlLeftOut leave_gl_out_of_window_process();

// After gtk_init_check: programs started later (the web process, a link's
// browser) get GDK_GL as the user had it.
void restore_gdk_gl(const GlLeftOut& left_out);

}  // namespace tarvelo::platform
