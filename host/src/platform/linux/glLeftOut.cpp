#include "platform/linux/glLeftOut.h"

#include <EGL/egl.h>
#include <glib.h>

#include <optional>
#include <string>

namespace tarvelo::platform {

namespace {

// libglvnd reads its list of EGL drivers once, at the first EGL call of the
// process; an empty list then holds for this process only.
constexpr const char* egl_drivers_variable = "__EGL_VENDOR_LIBRARY_FILENAMES";

// GTK takes Wayland first where there is one. The window has been tried
// without an EGL display of its own under X11 only, so under Wayland WebKit
// keeps its display.
bool opens_x11_display() {
    const char* backend = g_getenv("GDK_BACKEND");
    if (backend && g_str_has_prefix(backend, "x11")) return true;
    return !g_getenv("WAYLAND_DISPLAY");
}

}  // namespace

GlLeftOut leave_gl_out_of_window_process() {
    GlLeftOut left_out;
    if (!g_getenv("GDK_GL")) {
        g_setenv("GDK_GL", "disable", TRUE);
        left_out.gdk_gl_set = true;
    }
    if (!opens_x11_display()) return left_out;
    std::optional<std::string> drivers;
    if (const char* value = g_getenv(egl_drivers_variable)) drivers = value;
    g_setenv(egl_drivers_variable, "", TRUE);
    (void)eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (drivers)
        g_setenv(egl_drivers_variable, drivers->c_str(), TRUE);
    else
        g_unsetenv(egl_drivers_variable);
    return left_out;
}

void restore_gdk_gl(const GlLeftOut& left_out) {
    if (left_out.gdk_gl_set) g_unsetenv("GDK_GL");
}

}  // namespace tarvelo::platform
