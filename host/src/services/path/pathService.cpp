/*
 * Answers the page's path questions by editing text, without touching the disk. Folder paths come
 * from the copy of AppFolders captured when the plugin is made.
 */
#include "services/path/pathService.h"

#include "ipc/args.h"

namespace tarvelo::path_service {

std::string join_parts(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (joined.empty()) {
            // The first non-empty part is taken whole, so a leading "/" survives and the result
            // stays absolute.
            joined = part;
            continue;
        }
        std::string_view piece = part;
        while (!piece.empty() && piece.front() == '/') piece.remove_prefix(1);
        while (joined.size() > 1 && joined.back() == '/') joined.pop_back();
        // Slashes on both sides of the seam were stripped, so "a/" and "/b" give "a/b". A lone "/"
        // is kept and gets no second one: "/" and "b" give "/b".
        if (joined.back() != '/') joined.push_back('/');
        joined.append(piece);
    }
    return joined;
}

ipc::Plugin make_path_plugin(AppFolders folders) {
    ipc::Plugin plugin{"path", {}};
    plugin.operations["resolve_directory"] =
        [folders](const ipc::CommandInput& in) -> Result<ipc::JsonText> {
        ipc::ArgReader args(in);
        const std::int64_t code = TRY(args.integer("directory"));
        if (code != app_data_code)
            return args.invalid("directory",
                                "unsupported base folder code " + std::to_string(code));
        auto folder = base_directory(folders, code);
        if (!folder) return make_error("unknown path", ErrorKind::NotFound);
        // Normalising can leave a final slash, which is cut so that "/d/x/" becomes "/d/x"; the
        // root "/" stays.
        std::string text = folder->lexically_normal().string();
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        return ipc::json_text(text);
    };
    plugin.operations["join"] = [](const ipc::CommandInput& in) -> Result<ipc::JsonText> {
        return ipc::json_text(join_parts(TRY(ipc::ArgReader(in).string_array("paths"))));
    };
    return plugin;
}

}  // namespace tarvelo::path_service
