#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "ipc/dispatcher.h"
#include "services/dialog/dialogService.h"
#include "services/sql/sqlCommands.h"
#include "services/sql/sqlService.h"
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
        EXPECT_EQ(platform::with_default_extension(row.chosen, row.filters), row.expected);
}

// A desktop whose "user" answers each dialog with the next scripted path, or,
// with `hold_dialogs`, keeps every dialog open until the test answers it.
class ScriptedDesktop : public platform::Desktop {
public:
    void post_to_main(std::function<void()> task) override {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    void show_save_dialog(const platform::SaveDialogRequest& request,
                          platform::SaveDialogDone done) override {
        shown.push_back(request);
        if (hold_dialogs)
            open_dialogs.push_back(std::move(done));
        else
            done(next_answer);
    }
    Result<std::monostate> launch_uri(const std::string&) override { return std::monostate{}; }

    // Plays main loop on this thread; false when `finished` stayed false for 10 s.
    [[nodiscard]] bool run_posted_until(const std::function<bool()>& finished) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!finished()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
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
        return true;
    }

    std::optional<fs::path> next_answer;
    bool hold_dialogs = false;
    std::vector<platform::SaveDialogRequest> shown;
    std::vector<platform::SaveDialogDone> open_dialogs;

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
};

class DialogServiceTest : public ::testing::Test {
protected:
    DialogServiceTest()
        : m_scope({*m_temp.folders.data}, {}), m_plugin(make_dialog_plugin(m_desktop, m_scope)) {}

    // Starts the command and plays main loop until it answers.
    Result<ipc::JsonText> save(Json args) {
        std::optional<Result<ipc::JsonText>> outcome;
        std::string body;
        ipc::Headers headers;
        const bool started = m_plugin.starts.at("save")(
            ipc::CommandInput{"save", args, body, headers},
            [&outcome](Result<ipc::JsonText> reply) { outcome = std::move(reply); });
        EXPECT_TRUE(started);
        if (!m_desktop.run_posted_until([&] { return outcome.has_value(); }))
            return make_error("no reply");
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

// While the user looks at save dialogs, as many as there are workers, the
// database still answers: an open dialog holds no worker.
TEST_F(DialogServiceTest, OpenDialogsLeaveTheWorkersFree) {
    constexpr std::size_t workers = 2;
    constexpr std::array<std::string_view, 2> permissions{"plugin:dialog|save", "plugin:sql|load"};
    sql::SqlService database(*m_temp.folders.data);
    ipc::WorkerPool pool(workers, 16);
    ipc::Dispatcher dispatcher(
        "key", "app://localhost", permissions, pool,
        [this](std::function<void()> task) { m_desktop.post_to_main(std::move(task)); });
    dispatcher.add_plugin(make_dialog_plugin(m_desktop, m_scope));
    dispatcher.add_plugin(sql::make_sql_plugin(database));
    auto call = [&dispatcher](std::string command, Json args, std::optional<ipc::Reply>& reply) {
        dispatcher.dispatch(
            ipc::Invocation{"key", "app://localhost", std::move(command), std::move(args), {}, {}},
            [&reply](ipc::Reply r) { reply = std::move(r); });
    };

    m_desktop.hold_dialogs = true;
    std::vector<std::optional<ipc::Reply>> saved(workers);
    for (auto& reply : saved) call("plugin:dialog|save", {{"options", Json::object()}}, reply);
    ASSERT_TRUE(
        m_desktop.run_posted_until([&] { return m_desktop.open_dialogs.size() == workers; }));

    std::optional<ipc::Reply> loaded;
    call("plugin:sql|load", {{"db", "sqlite:invoice-generator.db"}}, loaded);
    ASSERT_TRUE(m_desktop.run_posted_until([&] { return loaded.has_value(); }))
        << "the database did not answer while the dialogs were open";
    EXPECT_TRUE(*loaded) << loaded->error().message;

    for (auto& done : m_desktop.open_dialogs) done(std::nullopt);
    ASSERT_TRUE(m_desktop.run_posted_until([&] { return saved[0] && saved[1]; }));
    for (auto& reply : saved) EXPECT_EQ(reply->value().text, "null");
    pool.stop();
    (void)database.close(std::nullopt);
}

}  // namespace
}  // namespace tarvelo::dialog_service
