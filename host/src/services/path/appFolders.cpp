/*
 * Collects the application's folders into one value and maps the page's numeric base code to one
 * of them.
 */
#include "services/path/appFolders.h"

#include "core/appPaths.h"

namespace tarvelo::path_service {

AppFolders AppFolders::from_environment() {
    // Matched to the members by position, so the order must follow the struct's declaration.
    return AppFolders{app_data_dir(), app_config_dir(), app_cache_dir(), app_state_dir(),
                      webview_profile_dir()};
}

std::optional<std::filesystem::path> base_directory(const AppFolders& folders, std::int64_t code) {
    if (code == app_data_code) return folders.data;
    return std::nullopt;
}

}  // namespace tarvelo::path_service
