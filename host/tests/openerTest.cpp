/*
 * Drives the plugin's open_url operation with a fake launcher and a hand-played main loop. The
 * operation starts on the calling thread, posts its work as a task and answers through a callback
 * once that task has run. One test sorts links into launched and refused; the other checks that
 * bad arguments and launcher failures reach the caller as error messages.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "services/opener/openerService.h"

namespace tarvelo::opener_service {
namespace {

// Starts open_url as the dispatcher does, then plays main loop: the link is
// checked and launched there, never on the calling thread.
Result<ipc::JsonText> open_url(Launcher launcher, Json args) {
    // The posted tasks and the callback refer to locals of this function, so the tasks must all
    // run before it returns.
    std::vector<std::function<void()>> posted;
    ipc::Plugin plugin = make_opener_plugin(
        std::move(launcher),
        [&posted](std::function<void()> task) { posted.push_back(std::move(task)); });
    std::optional<Result<ipc::JsonText>> reply;
    std::string body;
    ipc::Headers headers;
    EXPECT_TRUE(
        plugin.starts.at("open_url")(ipc::CommandInput{"open_url", args, body, headers},
                                     [&reply](Result<ipc::JsonText> r) { reply = std::move(r); }));
    // No task has been played yet, so a reply at this point would mean that the work was done on
    // the calling thread.
    EXPECT_FALSE(reply) << "answered before the main loop ran";
    // A task must not post another one here: push_back may reallocate the vector while the loop is
    // walking it.
    for (auto& task : posted) task();
    // Turns a missing reply into an ordinary error, since dereferencing an empty optional is
    // undefined.
    if (!reply) return make_error("no reply");
    return *reply;
}

TEST(Opener, HandsOverOnlyMailtoTelHttpAndHttpsLinks) {
    struct Row {
        std::string url;
        bool opened;
    };
    // Schemes match in any letter case, and an http or https link needs "//" after the colon. For
    // mailto links the names in the query are compared after percent-decoding and without regard
    // to case, so %61ttach counts as attach because %61 is "a". Values are not searched:
    // body=attach%3D... is accepted, and so is an attach parameter on an https link.
    const Row rows[] = {
        {"http://example.com/", true},
        {"https://wa.me/15551234567?text=Invoice%20INV-0001", true},
        {"mailto:client@example.com?subject=Invoice%20INV-0001&body=Hello", true},
        {"tel:+1-555-123-4567", true},
        {"MAILTO:CLIENT@EXAMPLE.COM", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"smb://server/share", false},
        {"example.com/no-scheme", false},
        {"", false},
        {"https:relative-without-host", false},
        {" https://example.com", false},
        {"https\n://example.com", false},
        {"mailto-evil:x", false},
        // White space or control characters anywhere, raw or as UTF-8.
        {"https://exa mple.com/", false},
        {"https://example.com/a\nb", false},
        {"https://example.com/\r", false},
        {"https://example.com/\t", false},
        {"https://example.com/\x7f", false},
        {"https://example.com/\x01", false},
        {"https://example.com/\xc2\xa0x", false},      // no-break space
        {"https://example.com/\xe2\x80\xa8x", false},  // line separator
        {"https://example.com/\xe2\x80\xaex", false},  // right-to-left override
        {"https://example.com/\xff", false},           // not UTF-8
        {"https://example.com/a%20b%0Ac", true},       // encoded, they are the link's own
        // Mail links that ask the mail program to attach a file.
        {"mailto:?attach=/etc/passwd", false},
        {"mailto:a@example.com?subject=x&ATTACH=%2Fetc%2Fpasswd", false},
        {"mailto:a@example.com?%61ttach=/etc/passwd", false},
        {"mailto:a@example.com?attachment=file:///etc/passwd", false},
        {"mailto:a@example.com?body=attach%3D%2Fetc%2Fpasswd", true},
        {"https://example.com/?attach=x", true},
    };
    for (const Row& row : rows) {
        // Fresh for each row, so that a link launched for an earlier row cannot satisfy or spoil
        // this one.
        std::vector<std::string> launched;
        auto result = open_url(
            [&launched](const std::string& url) -> Result<std::monostate> {
                launched.push_back(url);
                return std::monostate{};
            },
            {{"url", row.url}});
        if (row.opened) {
            EXPECT_TRUE(result) << row.url;
            EXPECT_EQ(launched, std::vector<std::string>{row.url});
        } else {
            EXPECT_TRUE(launched.empty()) << row.url;
            ASSERT_FALSE(result) << row.url;
            EXPECT_EQ(result.error().message, "Not allowed to open url " + row.url);
        }
    }
}

TEST(Opener, ReportsArgumentErrorsAndLauncherFailures) {
    // This launcher fails on every call and has its own message, so the first three rows also show
    // that argument errors are found before anything is launched. The last row gets past those
    // checks and must return the launcher's message unaltered.
    auto run = [](Json args) {
        return open_url(
            [](const std::string& url) -> Result<std::monostate> {
                return make_error("failed to open url " + url + ": no handler");
            },
            std::move(args));
    };
    struct Row {
        Json args;
        std::string expected;
    };
    // The row using "with" has an acceptable url, so the extra key alone causes the refusal.
    const Row rows[] = {
        {Json::object(), "command open_url missing required key url"},
        {{{"url", true}},
         "invalid args `url` for command `open_url`: invalid type: boolean `true`, expected a "
         "string"},
        {{{"url", "https://x.example"}, {"with", "/bin/sh"}},
         "invalid args `with` for command `open_url`: choosing a program is not supported"},
        {{{"url", "https://x.example"}}, "failed to open url https://x.example: no handler"},
    };
    for (const Row& row : rows) {
        auto result = run(row.args);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, row.expected);
    }
}

}  // namespace
}  // namespace tarvelo::opener_service
