#pragma once

// Where file commands may write.
//
// A path is allowed when its canonical form (symlinks of the existing part
// resolved, "." and ".." removed) lies in one of the application's own
// folders, or equals a path the user chose in a save dialog during this run.
// The web-view profile folder is refused even though it sits inside an
// application folder: the page must not rewrite its own stored state.
// Checking the canonical form is what makes a symlink (final component or
// parent) that points outside count as outside; a dangling symlink is
// refused outright, since creating through it would write wherever it points.

#include <filesystem>
#include <mutex>
#include <vector>

#include "core/result.h"

namespace tarvelo::fs_service {

class FileScope {
public:
    FileScope(std::vector<std::filesystem::path> allowed_roots,
              std::vector<std::filesystem::path> refused_roots);

    // Remembers one exact path chosen by the user (thread-safe).
    void grant(const std::filesystem::path& chosen);

    // The canonical path to operate on, or "forbidden path: " + path.
    Result<std::filesystem::path> check(const std::filesystem::path& path) const;

private:
    std::vector<std::filesystem::path> m_allowed_roots;
    std::vector<std::filesystem::path> m_refused_roots;
    mutable std::mutex m_mutex;
    std::vector<std::filesystem::path> m_granted;  // canonical
};

// The canonical form used for every comparison; nullopt when it cannot be
// formed safely (relative path, dangling symlink, an error while resolving).
std::optional<std::filesystem::path> canonical_form(const std::filesystem::path& path);

// True when `path` is `root` or lies below it (whole components compared).
bool is_within(const std::filesystem::path& path, const std::filesystem::path& root);

}  // namespace tarvelo::fs_service
