/*
 * Turns the page's save request into a native dialog and the user's choice into the reply. The
 * request is read on the main thread; a malformed one is answered with its error and no dialog
 * opens. Otherwise the reply waits for the dialog's callback, which also adds the chosen path to
 * the scope. The plugin keeps references to the desktop and the scope, so both must outlive it.
 */
#include "services/dialog/dialogService.h"

#include "ipc/args.h"
#include "ipc/mainThread.h"

namespace tarvelo::dialog_service {

namespace fs = std::filesystem;

Result<platform::SaveDialogRequest> read_save_options(const ipc::CommandInput& input) {
    ipc::ArgReader args(input);
    const std::optional<Json> options = TRY(args.optional_object("options"));
    platform::SaveDialogRequest request;
    if (!options) {
        // No object can mean two things: without an "options" key the call is malformed, while a
        // key that is there but gave no object yields a request with default settings.
        if (!input.args.is_object() || !input.args.contains("options"))
            return ipc::missing_key(input.operation, "options");
        return request;
    }
    const Json& json = *options;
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
            // The empty iterator for a non-object is never compared, because the next condition
            // tests is_object() first.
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
                // Leading dots go, so ".json" becomes "json", while "." becomes empty and is
                // dropped. The filter stays even if its list ends up empty.
                std::string text = extension.get<std::string>();
                while (!text.empty() && text.front() == '.') text.erase(0, 1);
                if (!text.empty()) entry.extensions.push_back(std::move(text));
            }
            request.filters.push_back(std::move(entry));
        }
    }
    return request;
}

ipc::Plugin make_dialog_plugin(platform::Desktop& desktop, fs_service::FileScope& scope) {
    ipc::Plugin plugin{"dialog", {}};
    auto post = [&desktop](std::function<void()> task) { desktop.post_to_main(std::move(task)); };
    plugin.starts["save"] =
        ipc::on_main_thread(post, [&desktop, &scope](const ipc::CommandInput& in, ipc::Done done) {
            auto request = read_save_options(in);
            if (!request) return done(request.error());
            // The handler returns without waiting for this callback, so `done` is captured by
            // copy.
            desktop.show_save_dialog(request.value(), [&scope, done](std::optional<fs::path> path) {
                if (!path || path->empty()) return done(ipc::json_null());
                // Granted before the reply, since the page may send its write as soon as it has
                // the path.
                scope.grant(*path);
                done(ipc::json_text(path->string()));
            });
        });
    return plugin;
}

}  // namespace tarvelo::dialog_service
