#include "services/fs/fileScope.h"

#include <algorithm>

namespace tarvelo::fs_service {

namespace fs = std::filesystem;

std::optional<fs::path> canonical_form(const fs::path& path) {
    if (!path.is_absolute()) return std::nullopt;
    // The kernel would stop reading at a NUL, so the checked and the opened
    // path would differ.
    if (path.native().find('\0') != std::string::npos) return std::nullopt;
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(path, error);
    if (error) return std::nullopt;
    // Every live symlink is resolved now; one still on the path is dangling.
    fs::path prefix;
    for (const auto& part : canonical) {
        prefix /= part;
        auto status = fs::symlink_status(prefix, error);
        if (error) break;  // does not exist: nothing below can exist either
        if (fs::is_symlink(status)) return std::nullopt;
    }
    return canonical;
}

bool is_within(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator adds an empty component
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

FileScope::FileScope(std::vector<fs::path> allowed_roots, std::vector<fs::path> refused_roots)
    : m_allowed_roots(std::move(allowed_roots)), m_refused_roots(std::move(refused_roots)) {}

void FileScope::grant(const fs::path& chosen) {
    auto canonical = canonical_form(chosen);
    if (!canonical) return;
    std::lock_guard lock(m_mutex);
    m_granted.push_back(std::move(*canonical));
}

Result<fs::path> FileScope::check(const fs::path& path) const {
    auto forbidden = [&] {
        return make_error("forbidden path: " + path.string(), ErrorKind::Forbidden);
    };
    auto canonical = canonical_form(path);
    if (!canonical) return forbidden();

    // Roots are resolved at check time: they may not exist yet at start-up,
    // and HOME itself may be reached through a symlink.
    for (const auto& refused : m_refused_roots) {
        auto root = canonical_form(refused);
        if (!root || is_within(*canonical, *root)) return forbidden();
    }
    {
        std::lock_guard lock(m_mutex);
        if (std::find(m_granted.begin(), m_granted.end(), *canonical) != m_granted.end())
            return *canonical;
    }
    for (const auto& allowed : m_allowed_roots) {
        auto root = canonical_form(allowed);
        if (root && is_within(*canonical, *root)) return *canonical;
    }
    return forbidden();
}

}  // namespace tarvelo::fs_service
