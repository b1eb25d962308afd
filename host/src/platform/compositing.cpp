#include "platform/compositing.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tarvelo::platform {

namespace {

// Render nodes that no GPU stands behind: buffer sharing and virtual
// displays only, so Mesa renders on the processor anyway.
bool is_gpu_driver(const std::string& driver) {
    return !driver.empty() && driver != "vgem" && driver != "vkms";
}

bool is_set(const std::optional<std::string>& flag) {
    return flag && !flag->empty() && *flag != "0" && *flag != "false";
}

bool is_software_gallium(const std::optional<std::string>& driver) {
    return driver && (*driver == "llvmpipe" || *driver == "softpipe" || *driver == "swrast");
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace

Compositing choose_compositing(const GraphicsFacts& facts) {
    if (facts.requested == "always") return Compositing::Always;
    if (facts.requested == "never") return Compositing::Never;
    if (is_set(facts.always_software) || is_software_gallium(facts.gallium_driver))
        return Compositing::Never;
    bool gpu = std::any_of(facts.render_drivers.begin(), facts.render_drivers.end(), is_gpu_driver);
    return gpu ? Compositing::Always : Compositing::Never;
}

GraphicsFacts detect_graphics() {
    GraphicsFacts facts;
    facts.requested = environment("TARVELO_COMPOSITING");
    facts.always_software = environment("LIBGL_ALWAYS_SOFTWARE");
    facts.gallium_driver = environment("GALLIUM_DRIVER");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) != 0) continue;
        // A node this user cannot open is no use to the web process either.
        int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        ::close(fd);
        auto driver =
            std::filesystem::read_symlink("/sys/class/drm/" + name + "/device/driver", error);
        // A node whose driver cannot be read is given the benefit of the doubt.
        facts.render_drivers.push_back(error ? std::string("unknown") : driver.filename().string());
    }
    return facts;
}

}  // namespace tarvelo::platform
