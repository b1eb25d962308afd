#pragma once

// "plugin:dialog|save": the save dialog, shown on the main thread while the
// command's worker waits for the answer. A confirmed path is granted to the
// FileScope for the rest of the run; a cancel answers null.

#include <atomic>
#include <filesystem>
#include <memory>

#include "ipc/command.h"
#include "platform/desktop.h"
#include "services/fs/fileScope.h"

namespace tarvelo::dialog_service {

// The first filter's first extension added to a chosen name that has none
// ("report" -> "report.pdf"); names with an extension are kept as they are.
std::filesystem::path with_default_extension(const std::filesystem::path& chosen,
                                             const std::vector<platform::FileFilter>& filters);

Result<platform::SaveDialogRequest> read_save_options(const ipc::CommandInput& input);

// `closing` turns true when the window goes away; a waiting command then
// answers null instead of holding its worker forever.
ipc::Plugin make_dialog_plugin(platform::Desktop& desktop, fs_service::FileScope& scope,
                               std::shared_ptr<std::atomic<bool>> closing);

}  // namespace tarvelo::dialog_service
