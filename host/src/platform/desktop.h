#pragma once

// The one seam between the platform-free host (dispatch, services, scopes)
// and the windowing system. platform/linux implements it with GTK; tests
// implement it with plain queues, so nothing above needs a display.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/result.h"

namespace tarvelo::platform {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

struct SaveDialogRequest {
    std::string default_name;
    std::vector<FileFilter> filters;
};

// The first filter's first extension added to a chosen name that has none
// ("report" -> "report.pdf"); names with an extension are kept as they are.
std::filesystem::path with_default_extension(const std::filesystem::path& chosen,
                                             const std::vector<FileFilter>& filters);

using SaveDialogDone = std::function<void(std::optional<std::filesystem::path>)>;

class Desktop {
public:
    virtual ~Desktop() = default;
    // Runs `task` on the main (GTK) thread; callable from any thread.
    virtual void post_to_main(std::function<void()> task) = 0;
    // Main thread only. `done` runs exactly once on the main thread: the
    // chosen path, or nullopt when cancelled or when the window goes away.
    virtual void show_save_dialog(const SaveDialogRequest& request, SaveDialogDone done) = 0;
    // Main thread only. Hands an already checked link to the default handler.
    virtual Result<std::monostate> launch_uri(const std::string& uri) = 0;
};

}  // namespace tarvelo::platform
