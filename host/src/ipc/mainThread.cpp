#include "ipc/mainThread.h"

#include <memory>

namespace tarvelo::ipc {

StartOperation on_main_thread(PostToMain post, MainOperation work) {
    return [post = std::move(post), work = std::move(work)](const CommandInput& in,
                                                            const Done& done) {
        // The input only refers to the dispatcher's copy, which is gone by
        // the time the main loop gets here.
        struct Copy {
            std::string operation;
            Json args;
            std::string body;
            Headers headers;
        };
        auto copy =
            std::make_shared<Copy>(Copy{std::string(in.operation), in.args, in.body, in.headers});
        post([copy, work, done] {
            work(CommandInput{copy->operation, copy->args, copy->body, copy->headers}, done);
        });
        return true;
    };
}

}  // namespace tarvelo::ipc
