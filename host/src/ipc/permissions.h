#pragma once

// The commands that pages of our own origin may call: one line per command.
//
// Only the commands the interface actually calls are listed (plus
// "plugin:sql|close", which it never calls but which closes what load opens).
// Reading, listing, removing or renaming files, other dialogs and window
// queries have no caller, so they are neither listed nor built: a command
// that no one calls is only attack surface.

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace tarvelo::ipc {

inline constexpr std::array<std::string_view, 15> default_permissions{
    "plugin:sql|load",                // open "sqlite:invoice-generator.db" at boot
    "plugin:sql|execute",             // one statement, [changes, lastRowId]
    "plugin:sql|select",              // one statement, rows
    "plugin:sql|batch",               // all-or-nothing statement lists
    "plugin:sql|begin",               // a batch too large for one message,
    "plugin:sql|commit",              //   sent in parts inside one held
    "plugin:sql|rollback",            //   transaction
    "plugin:sql|close",               // never called by the interface
    "plugin:dialog|save",             // where a PDF, CSV or backup goes
    "plugin:fs|write_text_file",      // backups and CSV files
    "plugin:fs|write_file",           // PDF bytes
    "plugin:fs|mkdir",                // the backups folder
    "plugin:path|resolve_directory",  // the application data folder (code 14)
    "plugin:path|join",               // where the automatic backup went
    "plugin:opener|open_url",         // mailto, tel, http and https links
};

inline bool is_permitted(std::span<const std::string_view> table, std::string_view command) {
    return std::find(table.begin(), table.end(), command) != table.end();
}

}  // namespace tarvelo::ipc
