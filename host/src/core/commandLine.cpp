/*
 * Answers the standard options and words the errors for bad arguments. An argument goes first to
 * answer_help_or_version; on nullopt the caller can try its own options and end with
 * refuse_argument, which picks the wording and prints it through usage_error.
 */
#include "core/commandLine.h"

#include <iostream>
#include <string>

#ifndef TARVELO_VERSION
#error "TARVELO_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace tarvelo::cli {

std::optional<int> answer_help_or_version(std::string_view program, std::string_view usage,
                                          std::string_view argument) {
    if (argument == "--help" || argument == "-h") {
        std::cout << usage;
        return 0;
    }
    if (argument == "--version") {
        std::cout << program << " " << TARVELO_VERSION << "\n";
        return 0;
    }
    return std::nullopt;
}

int usage_error(std::string_view program, std::string_view message) {
    std::cerr << program << ": " << message << " (see --help)\n";
    return usage_status;
}

int refuse_argument(std::string_view program, std::string_view argument) {
    // A lone "-" counts as an option, an empty argument as unexpected.
    const std::string what = argument.starts_with('-') ? "unknown option " : "unexpected argument ";
    return usage_error(program, what + std::string(argument));
}

}  // namespace tarvelo::cli
