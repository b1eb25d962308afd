#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <thread>

#include "services/dialog/dialogService.h"
#include "tempFolders.h"

namespace tarvelo::dialog_service {
namespace {

namespace fs = std::filesystem;

TEST(DefaultExtension, IsAddedOnlyToANameWithout) {
    const std::vector<platform::FileFilter> pdf{{"PDF", {"pdf"}}};
    struct Row {
        fs::path chosen;
        std::vector<platform::FileFilter> filters;
        fs::path expected;
    };
    const Row rows[] = {
        {"/home/a/report", pdf, "/home/a/report.pdf"},
        {"/home/a/report.pdf", pdf, "/home/a/report.pdf"},
        {"/home/a/report.txt", pdf, "/home/a/report.txt"},
        {"/home/a/Invoice INV-0001 é", pdf, "/home/a/Invoice INV-0001 é.pdf"},
        {"/home/a/.hidden", pdf, "/home/a/.hidden.pdf"},
        {"/home/a/report", {}, "/home/a/report"},
        {"/home/a/backup", {{"Backup", {"json", "txt"}}}, "/home/a/backup.json"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(with_default_extension(row.chosen, row.filters), row.expected);
}

// A desktop whose "user" answers each dialog with the next scripted path.
class ScriptedDesktop : public platform::Desktop {
public:
    void post_to_main(std::function<void()> task) override {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    void show_save_dialog(const platform::SaveDialogRequest& request,
                          platform::SaveDialogDone done) override {
        shown.push_back(request);
        done(next_answer);
    }
    Result<std::monostate> launch_uri(const std::string&) override { return std::monostate{}; }

    void run_posted_until(const std::function<bool()>& finished) {
        while (!finished()) {
            std::function<void()> task;
            {
                std::lock_guard lock(m_mutex);
                if (!m_tasks.empty()) {
                    task = std::move(m_tasks.front());
                    m_tasks.pop_front();
                }
            }
            if (task)
                task();
            else
                std::this_thread::yield();
        }
    }

    std::optional<fs::path> next_answer;
    std::vector<platform::SaveDialogRequest> shown;

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
};

class DialogServiceTest : public ::testing::Test {
protected:
    DialogServiceTest()
        : m_scope({*m_temp.folders.data}, {}),
          m_plugin(
              make_dialog_plugin(m_desktop, m_scope, std::make_shared<std::atomic<bool>>(false))) {}

    // Runs the command on a worker thread while this thread plays main loop.
    Result<ipc::JsonText> save(Json args) {
        std::optional<Result<ipc::JsonText>> outcome;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            std::string body;
            ipc::Headers headers;
            outcome =
                m_plugin.operations.at("save")(ipc::CommandInput{"save", args, body, headers});
            done = true;
        });
        m_desktop.run_posted_until([&] { return done.load(); });
        worker.join();
        return *outcome;
    }

    testing::TempFolders m_temp;
    ScriptedDesktop m_desktop;
    fs_service::FileScope m_scope;
    ipc::Plugin m_plugin;
};

TEST_F(DialogServiceTest, ShowsTheNameAndFilterAndGrantsTheChosenPath) {
    const fs::path chosen = m_temp.outside / "Invoice INV-0001.pdf";
    m_desktop.next_answer = chosen;
    auto result = save({{"options",
                         {{"defaultPath", "Invoice INV-0001.pdf"},
                          {"filters", {{{"name", "PDF"}, {"extensions", {"pdf"}}}}}}}});
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result.value().text, Json(chosen.string()).dump());
    ASSERT_EQ(m_desktop.shown.size(), 1u);
    EXPECT_EQ(m_desktop.shown[0].default_name, "Invoice INV-0001.pdf");
    ASSERT_EQ(m_desktop.shown[0].filters.size(), 1u);
    EXPECT_EQ(m_desktop.shown[0].filters[0].name, "PDF");
    EXPECT_EQ(m_desktop.shown[0].filters[0].extensions, std::vector<std::string>{"pdf"});
    EXPECT_TRUE(m_scope.check(chosen)) << "the chosen path is writable for the rest of the run";
}

TEST_F(DialogServiceTest, AnswersNullOnCancelAndGrantsNothing) {
    m_desktop.next_answer = std::nullopt;
    auto result = save(
        {{"options",
          {{"defaultPath", "x.csv"}, {"filters", {{{"name", "CSV"}, {"extensions", {"csv"}}}}}}}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result.value().text, "null");
    EXPECT_FALSE(m_scope.check(m_temp.outside / "x.csv"));
}

TEST_F(DialogServiceTest, ArgumentErrors) {
    struct Row {
        Json args;
        std::string expected;
    };
    const Row rows[] = {
        {Json::object(), "command save missing required key options"},
        {{{"options", "x"}},
         "invalid args `options` for command `save`: invalid type: string \"x\", expected a map"},
        {{{"options", {{"filters", {{{"name", "PDF"}}}}}}},
         "invalid args `options` for command `save`: every filter needs an `extensions` sequence"},
    };
    for (const Row& row : rows) {
        auto result = save(row.args);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, row.expected);
    }
    EXPECT_TRUE(m_desktop.shown.empty());
}

}  // namespace
}  // namespace tarvelo::dialog_service
