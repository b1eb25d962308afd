#include "core/appPaths.h"

#include <cstdlib>

namespace tarvelo {
namespace {

// An absolute path from the environment, or nullopt. The XDG rules say a
// relative value is invalid and must be ignored, so it falls back to HOME
// like an unset one instead of landing in the current directory.
std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> base_dir(const char* xdg_variable,
                                              const std::filesystem::path& home_relative) {
    if (auto from_xdg = absolute_env(xdg_variable)) return *from_xdg / app_identifier;
    if (auto home = absolute_env("HOME")) return *home / home_relative / app_identifier;
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> app_data_dir() {
    return base_dir("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::optional<std::filesystem::path> app_config_dir() {
    return base_dir("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> app_cache_dir() {
    return base_dir("XDG_CACHE_HOME", ".cache");
}

std::optional<std::filesystem::path> app_state_dir() {
    return base_dir("XDG_STATE_HOME", std::filesystem::path(".local") / "state");
}

std::optional<std::filesystem::path> webview_profile_dir() {
    auto state = app_state_dir();
    if (!state) return std::nullopt;
    return *state / "webview";
}

AppFolders AppFolders::from_environment() {
    return AppFolders{app_data_dir(), app_config_dir(), app_cache_dir(), app_state_dir(),
                      webview_profile_dir()};
}

std::optional<std::filesystem::path> base_directory(const AppFolders& folders, std::int64_t code) {
    if (code == app_data_code) return folders.data;
    return std::nullopt;
}

}  // namespace tarvelo
