// tarvelo: the desktop program. Options are read here, before anything opens
// a display, so --help and --version answer on a machine without one.

#include <string_view>

#include "core/commandLine.h"
#include "lib.h"

namespace {

constexpr std::string_view k_program = "tarvelo";

constexpr std::string_view k_usage =
    "Usage: tarvelo [--help] [--version]\n"
    "\n"
    "Opens Tarvelo Invoice Generator in its own window. The data lives in\n"
    "$XDG_DATA_HOME/com.tarvelo.invoicegenerator (default ~/.local/share/...).\n"
    "Without a display, use tarvelo-server and a web browser instead.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (auto answered = tarvelo::cli::answer_help_or_version(k_program, k_usage, arg))
            return *answered;
#ifdef TARVELO_AUTOMATION
        // Only the test build lets WebKitWebDriver drive the window.
        if (arg == "--automation") continue;
#endif
        return tarvelo::cli::refuse_argument(k_program, arg);
    }
    return tarvelo::run_desktop(argc, argv);
}
