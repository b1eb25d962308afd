#pragma once

// Content type of an embedded file, chosen from its extension when the table is
// generated, so the programs that serve the table never guess at run time.

#include <string_view>

namespace tarvelo::pack {

// The type sent for a file named `file_name`; "application/octet-stream" when
// the extension is unknown.
std::string_view content_type_for(std::string_view file_name);

// Whether the content is text, which picks Brotli's text mode.
bool is_text_type(std::string_view content_type);

}  // namespace tarvelo::pack
