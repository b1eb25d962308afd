#pragma once

// The application's per-user folders as one value, so services can be given
// temporary folders in tests instead of reading the environment.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tarvelo::path_service {

struct AppFolders {
    std::optional<std::filesystem::path> data;
    std::optional<std::filesystem::path> config;
    std::optional<std::filesystem::path> cache;
    std::optional<std::filesystem::path> state;
    std::optional<std::filesystem::path> webview_profile;

    static AppFolders from_environment();
};

// The base folder code the page sends; only the application data folder has a caller.
inline constexpr std::int64_t app_data_code = 14;

// The folder a base code names, or nullopt (unknown code, or no home folder).
std::optional<std::filesystem::path> base_directory(const AppFolders& folders, std::int64_t code);

}  // namespace tarvelo::path_service
