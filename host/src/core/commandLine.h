#pragma once

// The command-line conventions both executables keep: --help and --version
// answer on standard output with exit status 0; anything they do not know is
// one line on standard error and exit status 2, so a mistyped option in a
// launcher or a script fails at once instead of starting the program anyway.

#include <optional>
#include <string_view>

namespace tarvelo::cli {

inline constexpr int usage_status = 2;

// For --help or -h prints `usage`, for --version "<program> <version>", both
// on stdout, and returns 0 (the exit status); nullopt for any other argument.
std::optional<int> answer_help_or_version(std::string_view program, std::string_view usage,
                                          std::string_view argument);

// "<program>: <message> (see --help)\n" on stderr; returns usage_status.
int usage_error(std::string_view program, std::string_view message);

// usage_error for an argument neither executable knows: "unknown option
// --x" for an option, "unexpected argument x" for anything else.
int refuse_argument(std::string_view program, std::string_view argument);

}  // namespace tarvelo::cli
