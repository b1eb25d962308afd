#pragma once

// "plugin:dialog|save": the save dialog, shown on the main thread; the reply
// goes out when the user closes it, and no worker waits meanwhile. A confirmed
// path is granted to the FileScope for the rest of the run; a cancel answers null.

#include <filesystem>

#include "ipc/command.h"
#include "platform/desktop.h"
#include "services/fs/fileScope.h"

namespace tarvelo::dialog_service {

Result<platform::SaveDialogRequest> read_save_options(const ipc::CommandInput& input);

ipc::Plugin make_dialog_plugin(platform::Desktop& desktop, fs_service::FileScope& scope);

}  // namespace tarvelo::dialog_service
