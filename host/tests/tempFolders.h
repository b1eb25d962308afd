/*
 * Creates a uniquely named folder under the system's temporary directory, sets the application's
 * paths beneath it, and removes the whole tree on destruction.
 */
#pragma once

// A throw-away home with the application's folders inside, plus a folder
// "outside" that no scope covers.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/appPaths.h"

namespace tarvelo::testing {

class TempFolders {
public:
    TempFolders() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvelo-test-XXXXXX").string();
        // mkdtemp writes the unique name into the pattern itself, so it needs a writable buffer.
        root = std::filesystem::path(mkdtemp(pattern.data()));
        folders.data = root / "home/.local/share/app";
        folders.config = root / "home/.config/app";
        folders.cache = root / "home/.cache/app";
        folders.state = root / "home/.local/state/app";
        folders.webview_profile = *folders.state / "webview";
        outside = root / "outside";
        // Config and cache are only named, not created; state comes into being as the parent of
        // webview.
        std::filesystem::create_directories(*folders.data);
        std::filesystem::create_directories(*folders.webview_profile);
        std::filesystem::create_directories(outside);
    }
    ~TempFolders() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
    std::filesystem::path outside;
    AppFolders folders;
};

}  // namespace tarvelo::testing
