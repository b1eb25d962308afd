#pragma once

// Per-user folders of the application, following the XDG base-directory rules.
//
// Every function only computes a path; none creates anything, so callers decide
// when a folder must exist (the database service creates its own on load).
// A result is nullopt when neither the XDG variable nor HOME gives a usable
// absolute path: there is then no sensible place for user data.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tarvelo {

inline constexpr std::string_view app_identifier = "com.tarvelo.invoicegenerator";

// $XDG_DATA_HOME/<id> (default ~/.local/share/<id>): the database file and backups/.
std::optional<std::filesystem::path> app_data_dir();
// $XDG_CONFIG_HOME/<id> (default ~/.config/<id>).
std::optional<std::filesystem::path> app_config_dir();
// $XDG_CACHE_HOME/<id> (default ~/.cache/<id>).
std::optional<std::filesystem::path> app_cache_dir();
// $XDG_STATE_HOME/<id> (default ~/.local/state/<id>).
std::optional<std::filesystem::path> app_state_dir();
// app_state_dir()/webview: the web-view's profile (local storage). File commands
// refuse to write here so the page cannot rewrite its own stored state.
std::optional<std::filesystem::path> webview_profile_dir();

// All of them as one value, so services can be given temporary folders in
// tests instead of reading the environment.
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

}  // namespace tarvelo
