#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "ipc/dispatcher.h"
#include "ipc/permissions.h"

namespace tarvelo::ipc {
namespace {

constexpr const char* key = "0123456789abcdefghij";
constexpr const char* origin = "app://localhost";

// Stands in for the GTK main loop: posted tasks wait here until the test
// thread ("main") runs them.
class MainQueue {
public:
    void post(std::function<void()> task) {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_all();
    }
    // Runs posted tasks on the calling thread until `count` have run.
    void run(std::size_t count) {
        for (std::size_t done = 0; done < count; ++done) {
            std::unique_lock lock(m_mutex);
            ASSERT_TRUE(m_wake.wait_for(lock, std::chrono::seconds(10), [this] {
                return !m_tasks.empty();
            })) << "a reply never arrived";
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
        }
    }
    std::size_t pending() {
        std::lock_guard lock(m_mutex);
        return m_tasks.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
};

struct Answer {
    bool arrived = false;
    Reply reply = make_error("no reply");
    std::thread::id thread;
};

class DispatcherTest : public ::testing::Test {
protected:
    static constexpr std::array<std::string_view, 6> permissions{
        "plugin:echo|say",  "plugin:echo|absent", "plugin:ghost|boo",
        "plugin:echo|gate", "plugin:echo|quick",  "plugin:echo|started"};

    DispatcherTest()
        : m_pool(3, 16), m_dispatcher(key, origin, permissions, m_pool, [this](auto task) {
              m_main.post(std::move(task));
          }) {
        Plugin echo{"echo", {}};
        echo.operations["say"] = [this](const CommandInput& in) -> Result<JsonText> {
            m_ran++;
            if (!in.args.is_object() || !in.args.contains("text"))
                return make_error("command say missing required key text");
            return json_text(in.args["text"]);
        };
        // Blocks until the test opens the gate, to hold a command in flight.
        echo.operations["gate"] = [this](const CommandInput&) -> Result<JsonText> {
            std::unique_lock lock(m_gate_mutex);
            m_gate.wait(lock, [this] { return m_gate_open; });
            return json_text("gate");
        };
        // Starts without a worker unless told to decline; then the worker runs it.
        echo.operations["quick"] = [](const CommandInput& in) -> Result<JsonText> {
            return json_text("waited " + in.args["text"].get<std::string>());
        };
        echo.starts["quick"] = [this](const CommandInput& in, const Done& done) {
            if (in.args["text"] == "decline") return false;
            m_started++;
            done(json_text("started " + in.args["text"].get<std::string>()));
            return true;
        };
        // Only a start form, as for work that runs on the main thread.
        echo.starts["started"] = [](const CommandInput& in, const Done& done) {
            if (in.args["text"] == "decline") return false;
            done(json_text("started only"));
            return true;
        };
        m_dispatcher.add_plugin(std::move(echo));
    }

    // Workers may still be returning from a task that referred to the dispatcher.
    ~DispatcherTest() override { m_pool.stop(); }

    Dispatched send(Invocation invocation, Answer& answer) {
        return m_dispatcher.dispatch(std::move(invocation), [&answer](Reply reply) {
            answer.arrived = true;
            answer.reply = std::move(reply);
            answer.thread = std::this_thread::get_id();
        });
    }

    static Invocation call(std::string command, Json args = Json::object()) {
        return Invocation{key, origin, std::move(command), std::move(args), {}, {}};
    }

    void open_gate() {
        {
            std::lock_guard lock(m_gate_mutex);
            m_gate_open = true;
        }
        m_gate.notify_all();
    }

    MainQueue m_main;
    WorkerPool m_pool;
    Dispatcher m_dispatcher;
    std::atomic<int> m_ran{0};
    std::atomic<int> m_started{0};
    std::mutex m_gate_mutex;
    std::condition_variable m_gate;
    bool m_gate_open = false;
};

TEST_F(DispatcherTest, RunsAPermittedCommandAndRepliesOnTheMainThread) {
    Answer answer;
    EXPECT_EQ(send(call("plugin:echo|say", {{"text", "hé llo"}}), answer), Dispatched::Queued);
    EXPECT_FALSE(answer.arrived) << "the reply must come through the main queue, not from dispatch";
    m_main.run(1);
    ASSERT_TRUE(answer.reply) << answer.reply.error().message;
    EXPECT_EQ(answer.reply.value().text, "\"hé llo\"");
    EXPECT_EQ(answer.thread, std::this_thread::get_id());
}

TEST_F(DispatcherTest, DropsMessagesWithoutTheRightKey) {
    struct Row {
        std::optional<std::string> key;
    };
    const Row rows[] = {
        {std::nullopt}, {""}, {"0123456789abcdefghiJ"}, {"0123456789abcdefghij "}, {"0123456789"}};
    for (const Row& row : rows) {
        Answer answer;
        Invocation invocation = call("plugin:echo|say", {{"text", "x"}});
        invocation.key = row.key;
        EXPECT_EQ(send(std::move(invocation), answer), Dispatched::Dropped)
            << row.key.value_or("<none>");
    }
    m_pool.stop();  // anything queued would have run by now
    EXPECT_EQ(m_ran.load(), 0);
    EXPECT_EQ(m_main.pending(), 0u) << "a dropped message is never answered";
}

TEST_F(DispatcherTest, AnswersAMalformedMessageOnlyWhenItsKeyIsRight) {
    Answer answered;
    Invocation malformed = call("");
    malformed.malformed = "malformed message: not valid JSON";
    EXPECT_EQ(send(malformed, answered), Dispatched::Refused);
    m_main.run(1);
    ASSERT_FALSE(answered.reply);
    EXPECT_EQ(answered.reply.error().message, "malformed message: not valid JSON");

    Answer dropped;
    malformed.key = "0123456789abcdefghiJ";
    EXPECT_EQ(send(malformed, dropped), Dispatched::Dropped);
    m_pool.stop();
    EXPECT_EQ(m_main.pending(), 0u);
    EXPECT_EQ(m_ran.load(), 0);
}

TEST_F(DispatcherTest, RefusesWithTheExactTexts) {
    struct Row {
        std::string origin;
        std::string command;
        std::string expected;
    };
    const Row rows[] = {
        {origin, "plugin:fs|remove", "Command plugin:fs|remove not allowed by ACL"},
        {origin, "plugin:window|set_titel", "Command plugin:window|set_titel not allowed by ACL"},
        {"https://evil.example", "plugin:echo|say", "Command plugin:echo|say not allowed by ACL"},
        {"app://localhost.evil", "plugin:echo|say", "Command plugin:echo|say not allowed by ACL"},
        {origin, "plugin:ghost|boo", "plugin ghost not found"},
        {origin, "plugin:echo|absent", "Command absent not found"},
    };
    for (const Row& row : rows) {
        Answer answer;
        Invocation invocation = call(row.command, {{"text", "x"}});
        invocation.origin = row.origin;
        EXPECT_EQ(send(std::move(invocation), answer), Dispatched::Refused) << row.command;
        m_main.run(1);
        ASSERT_TRUE(answer.arrived);
        ASSERT_FALSE(answer.reply) << row.command;
        EXPECT_EQ(answer.reply.error().message, row.expected);
    }
    EXPECT_EQ(m_ran.load(), 0);
}

TEST_F(DispatcherTest, PassesAnOperationsOwnErrorThrough) {
    Answer answer;
    send(call("plugin:echo|say", Json::object()), answer);
    m_main.run(1);
    ASSERT_FALSE(answer.reply);
    EXPECT_EQ(answer.reply.error().message, "command say missing required key text");
}

TEST_F(DispatcherTest, KeepsSeveralCommandsInFlightAndAnswersEach) {
    Answer slow, fast1, fast2;
    send(call("plugin:echo|gate"), slow);
    send(call("plugin:echo|say", {{"text", 1}}), fast1);
    send(call("plugin:echo|say", {{"text", 2}}), fast2);
    // Both quick commands finish while the first is still running.
    m_main.run(2);
    EXPECT_FALSE(slow.arrived);
    ASSERT_TRUE(fast1.arrived && fast2.arrived);
    EXPECT_EQ(fast1.reply.value().text, "1");
    EXPECT_EQ(fast2.reply.value().text, "2");
    open_gate();
    m_main.run(1);
    ASSERT_TRUE(slow.arrived);
    EXPECT_EQ(slow.reply.value().text, "\"gate\"");
}

TEST_F(DispatcherTest, StartsWhatNeedNotWaitAndRunsTheRestOnAWorker) {
    Answer started, declined, foreign;
    EXPECT_EQ(send(call("plugin:echo|quick", {{"text", "now"}}), started), Dispatched::Queued);
    EXPECT_FALSE(started.arrived) << "even a started command is answered through the main queue";
    m_main.run(1);
    ASSERT_TRUE(started.reply);
    EXPECT_EQ(started.reply.value().text, "\"started now\"");
    EXPECT_EQ(started.thread, std::this_thread::get_id());

    EXPECT_EQ(send(call("plugin:echo|quick", {{"text", "decline"}}), declined), Dispatched::Queued);
    m_main.run(1);
    ASSERT_TRUE(declined.reply);
    EXPECT_EQ(declined.reply.value().text, "\"waited decline\"");

    Invocation outside = call("plugin:echo|quick", {{"text", "x"}});
    outside.origin = "https://evil.example";
    EXPECT_EQ(send(std::move(outside), foreign), Dispatched::Refused);
    m_main.run(1);
    ASSERT_FALSE(foreign.reply);
    EXPECT_EQ(foreign.reply.error().message, "Command plugin:echo|quick not allowed by ACL");
    EXPECT_EQ(m_started.load(), 1);
}

TEST_F(DispatcherTest, RunsAnOperationThatHasOnlyAStartForm) {
    Answer started, declined;
    EXPECT_EQ(send(call("plugin:echo|started", {{"text", "x"}}), started), Dispatched::Queued);
    m_main.run(1);
    ASSERT_TRUE(started.reply) << started.reply.error().message;
    EXPECT_EQ(started.reply.value().text, "\"started only\"");

    // With no worker form to fall back on, a decline is a refusal, not a hang.
    EXPECT_EQ(send(call("plugin:echo|started", {{"text", "decline"}}), declined),
              Dispatched::Refused);
    m_main.run(1);
    ASSERT_FALSE(declined.reply);
    EXPECT_EQ(declined.reply.error().message, "the host is busy: too many commands in flight");
}

TEST(Permissions, ListTheInterfacesCommandsAndNothingElse) {
    for (std::string_view command :
         {"plugin:sql|load", "plugin:sql|execute", "plugin:sql|select", "plugin:sql|batch",
          "plugin:sql|begin", "plugin:sql|commit", "plugin:sql|rollback", "plugin:sql|close",
          "plugin:dialog|save", "plugin:fs|write_text_file", "plugin:fs|write_file",
          "plugin:fs|mkdir", "plugin:path|resolve_directory", "plugin:path|join",
          "plugin:opener|open_url"})
        EXPECT_TRUE(is_permitted(default_permissions, command)) << command;
    for (std::string_view command :
         {"plugin:fs|read_file", "plugin:fs|remove", "plugin:dialog|open",
          "plugin:opener|reveal_item_in_dir", "plugin:sql|", "plugin:sql|LOAD", ""})
        EXPECT_FALSE(is_permitted(default_permissions, command)) << command;
}

}  // namespace
}  // namespace tarvelo::ipc

namespace tarvelo::ipc {
namespace {

TEST(DispatcherQueue, RefusesWhenEveryWorkerAndQueueSlotIsTaken) {
    std::mutex mutex;
    std::condition_variable gate;
    bool open = false;
    bool started = false;
    WorkerPool pool(1, 1);
    MainQueue main;
    static constexpr std::array<std::string_view, 1> permissions{"plugin:slow|wait"};
    Dispatcher dispatcher(key, origin, permissions, pool,
                          [&main](auto task) { main.post(std::move(task)); });
    dispatcher.add_plugin(Plugin{"slow", {{"wait", [&](const CommandInput&) -> Result<JsonText> {
                                               std::unique_lock lock(mutex);
                                               started = true;
                                               gate.notify_all();
                                               gate.wait(lock, [&] { return open; });
                                               return json_null();
                                           }}}});
    std::vector<Reply> replies;
    auto record = [&replies](Reply reply) { replies.push_back(std::move(reply)); };
    auto call = [] { return Invocation{key, origin, "plugin:slow|wait", Json::object(), {}, {}}; };

    EXPECT_EQ(dispatcher.dispatch(call(), record), Dispatched::Queued);
    {
        // The worker holds the first call, so the second one waits in the queue.
        std::unique_lock lock(mutex);
        gate.wait(lock, [&] { return started; });
    }
    EXPECT_EQ(dispatcher.dispatch(call(), record), Dispatched::Queued);
    EXPECT_EQ(dispatcher.dispatch(call(), record), Dispatched::Refused);
    main.run(1);
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_FALSE(replies[0]);
    EXPECT_EQ(replies[0].error().message, "the host is busy: too many commands in flight");
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    gate.notify_all();
    main.run(2);
    EXPECT_EQ(replies.size(), 3u);
    pool.stop();
}

}  // namespace
}  // namespace tarvelo::ipc
