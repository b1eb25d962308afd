/*
 * Checks that a batch of statements takes effect as one transaction, and that the service copes
 * with many callers and with a locked file. The batch tests build two related tables, send a batch
 * through the service, and read the tables back with a separate query, so a partial write would
 * show up as an extra or missing row. Replies and errors are compared as exact text, which makes
 * the wording of both part of what is tested. The two threaded tests differ in their setup: one
 * shares the fixture's service, the other builds its own with tight limits so that waiting callers
 * give up quickly.
 */
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sqlTestSupport.h"

namespace tarvelo::sql::test {
namespace {

// Adds a parent and a child table to the base fixture, so a batch can break a UNIQUE or a foreign
// key rule as well as succeed.
class SqlBatchTest : public SqlServiceTest {
protected:
    void SetUp() override {
        // The base fixture goes first, because the tables below are created through the service it
        // holds.
        SqlServiceTest::SetUp();
        run("CREATE TABLE doc (id TEXT PRIMARY KEY, number TEXT NOT NULL UNIQUE)");
        // qty may be NULL, which lets tests leave it out or bind too few values without an error
        // of its own.
        run("CREATE TABLE item (id TEXT PRIMARY KEY, doc_id TEXT NOT NULL REFERENCES doc(id), qty "
            "REAL)");
    }
};

TEST_F(SqlBatchTest, AllStatementsTakeEffectTogether) {
    // Order matters: the items refer to d1, which exists only because the statement before them
    // ran in the same transaction.
    const std::vector<Statement> statements = {
        {"INSERT INTO doc (id, number) VALUES (?, ?)", Json::array({"d1", "INV-1"})},
        {"INSERT INTO item (id, doc_id, qty) VALUES (?, ?, ?)", Json::array({"i1", "d1", 2})},
        {"INSERT INTO item (id, doc_id, qty) VALUES (?, ?, ?)", Json::array({"i2", "d1", 0.5})},
    };
    // A successful batch answers null, not the changed-row counts that a single execute returns.
    EXPECT_EQ(ok(m_service->batch(main_db, statements)), "null");
    EXPECT_EQ(rows("SELECT id, qty FROM item ORDER BY id"),
              R"([{"id":"i1","qty":2},{"id":"i2","qty":0.5}])");
}

TEST_F(SqlBatchTest, AFailingStatementUndoesEveryEarlierOne) {
    // d0 is the row that must survive each rollback. It takes rowid 1, and since undone inserts
    // use up no rowid here, the d9 insert after the loop gets rowid 2 and replies [1,2].
    run("INSERT INTO doc (id, number) VALUES ('d0', 'INV-0')");
    struct Case {
        std::vector<Statement> statements;
        std::string expected;
    };
    // In each case the earlier statements are valid and the last one fails: a duplicate, a missing
    // parent, a syntax error, and values that are not an array. The second case first deletes d0,
    // so its rollback has to bring a row back rather than take one away.
    const std::vector<Case> cases = {
        {{{"INSERT INTO doc (id, number) VALUES ('d1', 'INV-1')", Json::array()},
          {"INSERT INTO item (id, doc_id) VALUES ('i1', 'd1')", Json::array()},
          {"INSERT INTO doc (id, number) VALUES ('d2', ?)", Json::array({"INV-0"})}},
         "error returned from database: (code: 2067) UNIQUE constraint failed: doc.number"},
        {{{"DELETE FROM doc WHERE id = 'd0'", Json::array()},
          {"INSERT INTO item (id, doc_id) VALUES ('i1', 'missing')", Json::array()}},
         "error returned from database: (code: 787) FOREIGN KEY constraint failed"},
        {{{"INSERT INTO doc (id, number) VALUES ('d3', 'INV-3')", Json::array()},
          {"SELEC 1", Json::array()}},
         R"(error returned from database: (code: 1) near "SELEC": syntax error)"},
        {{{"INSERT INTO doc (id, number) VALUES ('d4', 'INV-4')", Json::array()},
          {"INSERT INTO doc (id, number) VALUES ('d5', 'INV-5')", Json::object()}},
         "invalid values: expected an array"},
    };
    // The cases share one database, so each starts from what the previous rollback left behind.
    for (const auto& [statements, expected] : cases) {
        EXPECT_EQ(failure(m_service->batch(main_db, statements)), expected);
        EXPECT_EQ(rows("SELECT id FROM doc"), R"([{"id":"d0"}])") << expected;
        EXPECT_EQ(rows("SELECT count(*) AS n FROM item"), R"([{"n":0}])") << expected;
    }
    // No transaction was left open: single statements and new batches still work.
    EXPECT_EQ(run("INSERT INTO doc (id, number) VALUES ('d9', 'INV-9')"), "[1,2]");
    EXPECT_EQ(ok(m_service->batch(main_db, {{"DELETE FROM doc WHERE id = 'd9'", Json::array()}})),
              "null");
    // An empty batch is a success with the same reply, not an error.
    EXPECT_EQ(ok(m_service->batch(main_db, {})), "null");
}

// A statement with a list of value lists runs once per list, as that many
// statements of the same text would, all in the batch's one transaction.
TEST_F(SqlBatchTest, OneTextRunsOncePerValueList) {
    // The final true marks the values as a list of value lists. The list for i2 has two values for
    // three placeholders, so its qty stays NULL.
    const Statement per_row{"INSERT INTO item (id, doc_id, qty) VALUES (?, ?, ?)",
                            Json::array({Json::array({"i1", "d1", 2}), Json::array({"i2", "d1"}),
                                         Json::array({"i3", "d1", 0.5})}),
                            true};
    // Each value list spans both statements of the last text: its first value goes to the doc
    // update, its second to the item update. Round one sets INV-2 and raises i1 from 2 to 3; round
    // two sets INV-3 and raises i3 from 0.5 to 1.5.
    EXPECT_EQ(
        ok(m_service->batch(
            main_db,
            {{"INSERT INTO doc (id, number) VALUES (?, ?)", Json::array({"d1", "INV-1"})},
             per_row,
             {"UPDATE doc SET number = ?; UPDATE item SET qty = qty + 1 WHERE id = ?",
              Json::array({Json::array({"INV-2", "i1"}), Json::array({"INV-3", "i3"})}), true}})),
        "null");
    // A list shorter than the placeholders leaves the rest NULL, never the
    // previous list's values; a text of two statements ran whole each time.
    EXPECT_EQ(rows("SELECT id, qty FROM item ORDER BY id"),
              R"([{"id":"i1","qty":3},{"id":"i2","qty":null},{"id":"i3","qty":1.5}])");
    // INV-3 comes from the second list, which shows that the lists run in the order given.
    EXPECT_EQ(rows("SELECT number FROM doc"), R"([{"number":"INV-3"}])");

    struct Case {
        Json lists;
        std::string expected;
    };
    // In both cases the first list is good and the second is not, so the insert of i8 must not
    // survive the failure of its neighbour.
    const std::vector<Case> cases = {
        {Json::array({Json::array({"i8", "d1"}), Json::array({"i9", "missing"})}),
         "error returned from database: (code: 787) FOREIGN KEY constraint failed"},
        {Json::array({Json::array({"i8", "d1"}), "i9"}), "invalid values: expected an array"},
    };
    for (const auto& [lists, expected] : cases) {
        EXPECT_EQ(failure(m_service->batch(
                      main_db, {{"DELETE FROM item WHERE id = 'i1'", Json::array()},
                                {"INSERT INTO item (id, doc_id) VALUES (?, ?)", lists, true}})),
                  expected);
        // i1 is back although the batch deleted it, and i8 is absent.
        EXPECT_EQ(rows("SELECT id FROM item ORDER BY id"),
                  R"([{"id":"i1"},{"id":"i2"},{"id":"i3"}])")
            << expected;
    }
}

TEST_F(SqlServiceTest, CallsFromManyThreadsAreAllAnswered) {
    // The journal settings the interface uses; they also spare a sync per insert.
    rows("PRAGMA journal_mode = WAL");
    run("PRAGMA synchronous = NORMAL");
    run("CREATE TABLE hits (thread INTEGER, n INTEGER)");
    constexpr int threads = 8;
    constexpr int calls = 40;
    // Workers just count mismatches; the check itself runs on the main thread after they are
    // joined.
    std::atomic<int> failures = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it. The rest is captured by
        // reference and outlives the workers, which are joined below.
        workers.emplace_back([&, t] {
            for (int n = 0; n < calls; ++n) {
                auto inserted = m_service->execute(main_db, "INSERT INTO hits VALUES (?, ?)",
                                                   Json::array({t, n}));
                auto counted = m_service->select(
                    main_db, "SELECT count(*) AS c FROM hits WHERE thread = ?", Json::array({t}));
                // Each thread counts its own rows, so the result after call n is n + 1 whatever
                // the other threads have done by then.
                const std::string expected = "[{\"c\":" + std::to_string(n + 1) + "}]";
                if (!inserted.ok() || !counted.ok() || counted.value() != expected) ++failures;
            }
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(failures.load(), 0);
    // 8 threads with 40 inserts each must leave 320 rows.
    EXPECT_EQ(rows("SELECT count(*) AS c FROM hits"),
              "[{\"c\":" + std::to_string(threads * calls) + "}]");
}

// Another process holds the file locked. The request that reaches the
// connection waits out the 5 s busy timeout; the others, with a 1 s acquire
// limit, give up: one queued behind it, one that found the queue full.
TEST(SqlContention, LockedDatabaseAndBusyConnectionReportTheirTexts) {
    TempFolder temp;
    // The second limit lets one request wait, so of three callers one runs, one queues and one is
    // turned away.
    SqlService service(temp.path(), Limits{std::chrono::milliseconds(1000), 1});
    ok(service.load(main_db));
    ok(service.execute(main_db, "CREATE TABLE t (a)", Json::array()));

    // A second SQLite handle in this process stands in for the other process; file locks conflict
    // between connections just the same.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((temp.path() / "invoice-generator.db").c_str(), &other), SQLITE_OK);
    // EXCLUSIVE takes the lock at once rather than at the first write, so the plain SELECTs below
    // run into it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    // Sized before the threads start, so each one writes its own element and nothing is
    // reallocated under them.
    std::vector<std::string> texts(3);
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        callers.emplace_back([&, i] {
            texts[i] = failure(service.select(main_db, "SELECT * FROM t", Json::array()));
        });
    }
    for (auto& caller : callers) caller.join();
    // The lock is released after all callers have returned; any earlier and the waiting request
    // could succeed.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // Which caller meets which outcome depends on scheduling, so the texts are compared in sorted
    // order.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "error returned from database: (code: 5) database is locked",
                         "pool timed out while waiting for an open connection",
                         "pool timed out while waiting for an open connection"}));
    EXPECT_EQ(ok(service.select(main_db, "SELECT count(*) AS n FROM t", Json::array())),
              R"([{"n":0}])");
}

}  // namespace
}  // namespace tarvelo::sql::test
