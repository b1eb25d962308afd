#pragma once

// Whether the web-view composites its layers (WebKit's accelerated mode).
// Without a GPU, WebKit composites in software: the page paints later and the
// web process holds far more memory than drawing straight into the window, so
// a machine that can only render in software never composites. Where a GPU
// renders, compositing keeps scrolling smooth. TARVELO_COMPOSITING=always|never
// overrides what the machine suggests; auto (or anything else) decides from it.

#include <optional>
#include <string>
#include <vector>

namespace tarvelo::platform {

enum class Compositing { Always, Never };

// What the host can learn about the machine's rendering without a display.
struct GraphicsFacts {
    std::optional<std::string> requested;     // TARVELO_COMPOSITING
    std::vector<std::string> render_drivers;  // kernel driver of each /dev/dri/renderD* that opens
    std::optional<std::string> always_software;  // LIBGL_ALWAYS_SOFTWARE
    std::optional<std::string> gallium_driver;   // GALLIUM_DRIVER
};

[[nodiscard]] Compositing choose_compositing(const GraphicsFacts& facts);

// Reads the environment, /dev/dri and /sys/class/drm.
[[nodiscard]] GraphicsFacts detect_graphics();

}  // namespace tarvelo::platform
