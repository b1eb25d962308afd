#include "platform/desktop.h"

namespace tarvelo::platform {

std::filesystem::path with_default_extension(const std::filesystem::path& chosen,
                                             const std::vector<FileFilter>& filters) {
    if (filters.empty() || filters.front().extensions.empty()) return chosen;
    if (chosen.filename().empty() || chosen.has_extension()) return chosen;
    // A leading dot names a hidden file, not an extension.
    std::filesystem::path result = chosen;
    result += "." + filters.front().extensions.front();
    return result;
}

}  // namespace tarvelo::platform
