/*
 * Compares the two ways of running a statement on the service: started calls, which return at once
 * and deliver through a callback, and waiting calls, which return the reply itself. Each started
 * call gets a callback that stores its reply and thread in a Delivered, and the test then waits on
 * the promise inside it. The cases check that both forms give equal answers, that replies come on
 * another thread, and that a start is declined while a one-place queue is full.
 */
#include <future>
#include <thread>

#include "sqlTestSupport.h"

namespace tarvelo::sql::test {
namespace {

// What a started statement delivered, and on which thread.
struct Delivered {
    // A promise takes one value and hands out one future, so a Delivered serves a single statement
    // and has to outlive it, because the callback holds it by reference.
    std::promise<Result<std::string>> reply;
    std::thread::id thread;
};

SqlService::Finish into(Delivered& delivered) {
    return [&delivered](Result<std::string> reply) {
        // Stored before the promise is set: whoever has got the value from the future can then
        // read the thread without a lock.
        delivered.thread = std::this_thread::get_id();
        delivered.reply.set_value(std::move(reply));
    };
}

Result<std::string> wait(Delivered& delivered) {
    auto future = delivered.reply.get_future();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "no reply";
    return future.get();
}

TEST_F(SqlServiceTest, StartedStatementsAnswerAsTheWaitingOnesDo) {
    ok(m_service->execute(main_db, "CREATE TABLE t (z TEXT, a INTEGER)"));
    struct Row {
        bool rows;
        std::string db;
        std::string query;
        Json values;
    };
    // The rows do not say which of them succeed. The test asks only that both forms agree, on a
    // missing table, a database that was not loaded and values that are no list as well.
    const Row rows[] = {
        {false, main_db, "INSERT INTO t (z, a) VALUES (?, ?)", {"ü", 1}},
        {true, main_db, "SELECT a, z FROM t", Json::array()},
        {true, main_db, "SELECT ? AS v", nullptr},
        {true, main_db, "SELECT * FROM nowhere", Json::array()},
        {false, main_db, "INSERT INTO t (z) VALUES (?)", "not a list"},
        {true, "sqlite:other.db", "SELECT 1", Json::array()},
    };
    for (const Row& row : rows) {
        Delivered delivered;
        bool started =
            row.rows ? m_service->select_async(row.db, row.query, row.values, into(delivered))
                     : m_service->execute_async(row.db, row.query, row.values, into(delivered));
        ASSERT_TRUE(started) << row.query;
        // Waited for before the waiting form runs, so the two inserts cannot swap places and their
        // row ids are known.
        auto started_reply = wait(delivered);
        auto waiting_reply = row.rows ? m_service->select(row.db, row.query, row.values)
                                      : m_service->execute(row.db, row.query, row.values);
        // An assertion, because the branches below read value() or error() from both replies on
        // the strength of one of them.
        ASSERT_EQ(started_reply.ok(), waiting_reply.ok()) << row.query;
        // Inserts are compared apart, since running one twice gives two row ids. The other
        // successful rows must match text for text.
        if (row.query.rfind("INSERT", 0) == 0 && waiting_reply.ok()) {
            // Each ran once: the started insert is row 1, the waiting one row 2.
            EXPECT_EQ(started_reply.value(), "[1,1]");
            EXPECT_EQ(waiting_reply.value(), "[1,2]");
        } else if (waiting_reply.ok()) {
            EXPECT_EQ(started_reply.value(), waiting_reply.value()) << row.query;
        } else {
            EXPECT_EQ(started_reply.error().message, waiting_reply.error().message) << row.query;
        }
    }
}

TEST_F(SqlServiceTest, StartedStatementsAnswerOnTheConnectionsThread) {
    Delivered delivered;
    ASSERT_TRUE(
        m_service->select_async(main_db, "SELECT 1 AS one", Json::array(), into(delivered)));
    EXPECT_EQ(ok(wait(delivered)), R"([{"one":1}])");
    EXPECT_NE(delivered.thread, std::this_thread::get_id());
}

// A full queue must not make the caller (the main thread) wait: the start is
// declined and its reply function is never called.
TEST(SqlStart, DeclinesWithoutWaitingWhenTheQueueIsFull) {
    TempFolder temp;
    Limits limits;
    // With one place, the service holds one running statement and one queued one, and the third
    // start finds no room.
    limits.queue_capacity = 1;
    limits.statement_timeout = std::chrono::milliseconds(1000);
    SqlService service(temp.path(), limits);
    ok(service.load(main_db));

    Delivered running, queued;
    // Taken here and not through wait, because the test polls this reply first and a promise gives
    // out its future only once.
    auto running_reply = running.reply.get_future();
    const std::string endless =
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";
    ASSERT_TRUE(service.select_async(main_db, endless, Json::array(), into(running)));
    // Declined until the worker has taken the endless statement off the queue.
    while (!service.select_async(main_db, "SELECT 2 AS two", Json::array(), into(queued)))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    bool called = false;
    EXPECT_FALSE(service.select_async(main_db, "SELECT 3", Json::array(),
                                      [&called](auto) { called = true; }));
    // A wait of zero seconds only looks: no reply yet means the endless statement was still
    // running when the declined start returned.
    EXPECT_EQ(running_reply.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the declined start waited for the running statement";

    ASSERT_EQ(running_reply.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(
        failure(running_reply.get()),
        "error returned from database: (code: 9) interrupted: the statement ran longer than 1 s");
    // The queued statement still runs after the timeout has interrupted the one before it.
    EXPECT_EQ(ok(wait(queued)), R"([{"two":2}])");
    // Looked at last, after both accepted statements have answered, so that a late call would
    // show.
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace tarvelo::sql::test
