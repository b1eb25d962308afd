#pragma once

// Per-user folders of the application, following the XDG base-directory rules.
//
// Every function only computes a path; none creates anything, so callers decide
// when a folder must exist (the database service creates its own on load).
// A result is nullopt when neither the XDG variable nor HOME gives a usable
// absolute path: there is then no sensible place for user data.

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

}  // namespace tarvelo
