#include "services/path/pathService.h"

#include "ipc/args.h"

namespace tarvelo::path_service {

std::string join_parts(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (joined.empty()) {
            joined = part;
            continue;
        }
        std::string_view piece = part;
        while (!piece.empty() && piece.front() == '/') piece.remove_prefix(1);
        while (joined.size() > 1 && joined.back() == '/') joined.pop_back();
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
        auto code = args.integer("directory");
        if (!code) return code.error();
        if (code.value() != app_data_code)
            return args.invalid("directory",
                                "unsupported base folder code " + std::to_string(code.value()));
        auto folder = base_directory(folders, code.value());
        if (!folder) return make_error("unknown path");
        std::string text = folder->lexically_normal().string();
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        return ipc::json_text(text);
    };
    plugin.operations["join"] = [](const ipc::CommandInput& in) -> Result<ipc::JsonText> {
        auto parts = ipc::ArgReader(in).string_array("paths");
        if (!parts) return parts.error();
        return ipc::json_text(join_parts(parts.value()));
    };
    return plugin;
}

}  // namespace tarvelo::path_service
