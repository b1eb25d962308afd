#pragma once

// "plugin:fs|*": write_text_file, write_file and mkdir, each confined to the
// FileScope. The write commands take their bytes as the body and their path
// (percent-encoded) and options (JSON text) as headers.

#include <cstdint>
#include <optional>
#include <string>

#include "core/appPaths.h"
#include "ipc/command.h"
#include "services/fs/fileScope.h"

namespace tarvelo::fs_service {

struct WriteOptions {
    std::optional<std::int64_t> base_dir;
    bool append = false;
    bool create = true;
    bool create_new = false;
    std::optional<std::uint32_t> mode;
};

// nullopt for text that is not JSON of the expected shape.
std::optional<WriteOptions> parse_write_options(std::string_view text);

// The path the command means: relative paths only make sense with a base folder.
Result<std::filesystem::path> resolve_target(const AppFolders& folders, const std::string& path,
                                             std::optional<std::int64_t> base_dir);

Result<std::monostate> write_bytes(const FileScope& scope, const AppFolders& folders,
                                   const std::string& path, const WriteOptions& options,
                                   std::string_view bytes);

ipc::Plugin make_fs_plugin(const FileScope& scope, AppFolders folders);

}  // namespace tarvelo::fs_service
