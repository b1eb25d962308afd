#pragma once

// "plugin:opener|open_url": hands mailto, tel, http and https links to the
// desktop's default handler. The scheme comes from a real URI parser (GLib's
// GUri), never from a prefix comparison, so "javascript:", "file:" and
// look-alikes are refused with "Not allowed to open url <url>".

#include <functional>
#include <string>
#include <variant>

#include "ipc/command.h"

namespace tarvelo::opener_service {

bool is_allowed_link(const std::string& url);

// Hands a checked link to the system; the platform seam provides it, and it
// runs on the main thread (through `post`) like everything that touches GTK.
using Launcher = std::function<Result<std::monostate>(const std::string& url)>;

ipc::Plugin make_opener_plugin(Launcher launcher, ipc::PostToMain post);

}  // namespace tarvelo::opener_service
