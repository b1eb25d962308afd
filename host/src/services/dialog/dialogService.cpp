#include "services/dialog/dialogService.h"

#include <chrono>
#include <future>

#include "ipc/args.h"

namespace tarvelo::dialog_service {

namespace fs = std::filesystem;

fs::path with_default_extension(const fs::path& chosen,
                                const std::vector<platform::FileFilter>& filters) {
    if (filters.empty() || filters.front().extensions.empty()) return chosen;
    if (chosen.filename().empty() || chosen.has_extension()) return chosen;
    // A leading dot names a hidden file, not an extension.
    fs::path result = chosen;
    result += "." + filters.front().extensions.front();
    return result;
}

Result<platform::SaveDialogRequest> read_save_options(const ipc::CommandInput& input) {
    ipc::ArgReader args(input);
    auto options = args.optional_object("options");
    if (!options) return options.error();
    platform::SaveDialogRequest request;
    if (!options.value()) {
        if (!input.args.is_object() || !input.args.contains("options"))
            return ipc::missing_key(input.operation, "options");
        return request;
    }
    const Json& json = *options.value();
    if (auto name = json.find("defaultPath"); name != json.end() && !name->is_null()) {
        if (!name->is_string())
            return args.invalid("options",
                                "`defaultPath`: " + ipc::type_mismatch(*name, "a string"));
        request.default_name = name->get<std::string>();
    }
    if (auto filters = json.find("filters"); filters != json.end() && !filters->is_null()) {
        if (!filters->is_array())
            return args.invalid("options",
                                "`filters`: " + ipc::type_mismatch(*filters, "a sequence"));
        for (const Json& filter : *filters) {
            auto name = filter.is_object() ? filter.find("name") : Json::const_iterator{};
            if (!filter.is_object() || name == filter.end() || !name->is_string())
                return args.invalid("options", "every filter needs a `name` string");
            auto extensions = filter.find("extensions");
            if (extensions == filter.end() || !extensions->is_array())
                return args.invalid("options", "every filter needs an `extensions` sequence");
            platform::FileFilter entry{name->get<std::string>(), {}};
            for (const Json& extension : *extensions) {
                if (!extension.is_string())
                    return args.invalid("options", "extensions are strings");
                std::string text = extension.get<std::string>();
                while (!text.empty() && text.front() == '.') text.erase(0, 1);
                if (!text.empty()) entry.extensions.push_back(std::move(text));
            }
            request.filters.push_back(std::move(entry));
        }
    }
    return request;
}

ipc::Plugin make_dialog_plugin(platform::Desktop& desktop, fs_service::FileScope& scope,
                               std::shared_ptr<std::atomic<bool>> closing) {
    ipc::Plugin plugin{"dialog", {}};
    plugin.operations["save"] = [&desktop, &scope,
                                 closing](const ipc::CommandInput& in) -> Result<ipc::JsonText> {
        auto request = read_save_options(in);
        if (!request) return request.error();

        auto answer = std::make_shared<std::promise<std::optional<fs::path>>>();
        auto chosen = answer->get_future();
        desktop.post_to_main([&desktop, answer, request = std::move(request.value())] {
            desktop.show_save_dialog(request, [answer](std::optional<fs::path> path) {
                answer->set_value(std::move(path));
            });
        });
        while (chosen.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            if (closing->load()) return ipc::json_null();
        }
        auto path = chosen.get();
        if (!path || path->empty()) return ipc::json_null();
        scope.grant(*path);
        return ipc::json_text(path->string());
    };
    return plugin;
}

}  // namespace tarvelo::dialog_service
