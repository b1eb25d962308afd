#pragma once

// "plugin:path|*": resolve_directory (code 14 -> application data folder,
// not created) and join (plain text work, nothing looked up).

#include <string>
#include <vector>

#include "core/appPaths.h"
#include "ipc/command.h"

namespace tarvelo::path_service {

// Parts joined with exactly one "/" between them; empty parts are skipped.
std::string join_parts(const std::vector<std::string>& parts);

ipc::Plugin make_path_plugin(AppFolders folders);

}  // namespace tarvelo::path_service
