#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "services/sql/sqlConfinement.h"
#include "sqlTestSupport.h"

namespace tarvelo::sql::test {
namespace {

// These texts are SQLite's own messages behind the service's prefix, so a change in either part
// shows up here.
constexpr const char* not_authorized = "error returned from database: (code: 23) not authorized";
// A prefix: the function name is appended as the query spells it, which is why one case below
// expects LOAD_EXTENSION in capitals.
constexpr const char* refused_function =
    "error returned from database: (code: 1) not authorized to use function: ";
constexpr const char* too_big = "error returned from database: (code: 18) string or blob too big";

// One refused statement, the values bound to it and the full error text it must give.
struct Hostile {
    const char* query;
    Json values;
    std::string expected;
};

// Each row is one way a page could reach past its own database, or make the
// process write, crash or load code. None may succeed, and none may leave a
// file behind.
TEST_F(SqlServiceTest, StatementsReachingPastTheDatabaseAreRefused) {
    // Lies in the temporary folder but is not the service's database, so a file appearing at this
    // path means a statement got out.
    const std::string outside = (m_temp.path() / "outside.db").string();
    run("CREATE TABLE t (a TEXT)");
    // VACUUM is worded differently because SQLite attaches a database internally while running it,
    // and it is that inner step which is refused. The last case binds one byte more than
    // max_value_bytes, the smallest size over the limit.
    const std::vector<Hostile> cases = {
        // A computed or bound name reaches the authorizer as no name at all.
        {"ATTACH ? AS p", Json::array({outside}), not_authorized},
        {"ATTACH ? || '.db' AS p", Json::array({outside}), not_authorized},
        {"ATTACH printf('%s', ?) AS p", Json::array({outside}), not_authorized},
        {"ATTACH char(47,116,109,112,47,120) AS p", Json::array(), not_authorized},
        {"ATTACH ':memory:' AS p", Json::array(), not_authorized},
        {"ATTACH '' AS p", Json::array(), not_authorized},
        {"DETACH main", Json::array(), not_authorized},
        {"VACUUM INTO ?", Json::array({outside}),
         "error returned from database: (code: 23) authorization denied"},
        {"VACUUM", Json::array(), "error returned from database: (code: 23) authorization denied"},
        // One select would hand out a native address; two arguments install one.
        {"SELECT hex(fts3_tokenizer('simple')) AS p", Json::array(),
         std::string(refused_function) + "fts3_tokenizer"},
        {"SELECT fts3_tokenizer('evil', x'4141414141414141')", Json::array(),
         std::string(refused_function) + "fts3_tokenizer"},
        {"CREATE VIRTUAL TABLE v USING fts3(a, tokenize=simple)", Json::array(), not_authorized},
        {"CREATE VIRTUAL TABLE r USING rtree(id, x0, x1)", Json::array(), not_authorized},
        {"SELECT load_extension(?)", Json::array({outside}),
         std::string(refused_function) + "load_extension"},
        {"SELECT LOAD_EXTENSION('libc.so.6', 'system')", Json::array(),
         std::string(refused_function) + "LOAD_EXTENSION"},
        // Engine and schema pragmas, and listed pragmas with other values.
        {"PRAGMA writable_schema = 1", Json::array(), not_authorized},
        {"PRAGMA temp_store_directory = '/tmp'", Json::array(), not_authorized},
        {"PRAGMA main.schema_version = 1", Json::array(), not_authorized},
        {"PRAGMA foreign_keys = OFF", Json::array(), not_authorized},
        {"PRAGMA journal_mode = OFF", Json::array(), not_authorized},
        {"PRAGMA journal_mode = MEMORY", Json::array(), not_authorized},
        {"PRAGMA synchronous = OFF", Json::array(), not_authorized},
        {"PRAGMA mmap_size = 1000000000", Json::array(), not_authorized},
        {"SELECT * FROM pragma_compile_options", Json::array(), not_authorized},
        // Defensive mode: the schema table is not the page's to write.
        {"UPDATE sqlite_master SET sql = 'x'", Json::array(),
         "error returned from database: (code: 1) table sqlite_master may not be modified"},
        // Values that would fill memory in one call.
        {"SELECT zeroblob(1000000000) AS b", Json::array(), too_big},
        {"SELECT length(randomblob(100000000)) AS n", Json::array(), too_big},
        {"INSERT INTO t VALUES (?)", Json::array({std::string(max_value_bytes + 1, 'x')}), too_big},
    };
    // Writes go through select as well, so the refusals cannot depend on which command carries the
    // text. All cases share one connection, so a refusal must not disturb the next statement.
    for (const auto& item : cases) {
        EXPECT_EQ(failure(m_service->select(main_db, item.query, item.values)), item.expected)
            << item.query;
    }
    // The same connection serves batches: a refused ATTACH undoes the batch.
    EXPECT_EQ(failure(m_service->batch(main_db, {{"INSERT INTO t VALUES ('x')", Json::array()},
                                                 {"ATTACH ? AS p", Json::array({outside})}})),
              not_authorized);
    EXPECT_FALSE(std::filesystem::exists(outside));
    // The case that appends '.db' to the bound path would have created this second file.
    EXPECT_FALSE(std::filesystem::exists(outside + ".db"));
    // Zero rows covers both the oversized insert and the insert undone with the refused batch.
    EXPECT_EQ(rows("SELECT count(*) AS n FROM t"), R"([{"n":0}])");
}

// What the interface and its tests send keeps working.
TEST_F(SqlServiceTest, ListedPragmasStillWork) {
    run("CREATE TABLE t (a TEXT PRIMARY KEY, b INTEGER)");
    EXPECT_EQ(rows("PRAGMA journal_mode = WAL"), R"([{"journal_mode":"wal"}])");
    EXPECT_EQ(run("PRAGMA synchronous = NORMAL"), "[0,0]");
    // SQLite reports the level as a number; NORMAL reads back as 1.
    EXPECT_EQ(rows("PRAGMA synchronous"), R"([{"synchronous":1}])");
    EXPECT_EQ(rows("PRAGMA foreign_keys"), R"([{"foreign_keys":1}])");
    // The function form lets the table name be a bound value. pk is the column's place in the
    // primary key counted from 1, and 0 for a column outside it.
    EXPECT_EQ(rows("SELECT name, pk FROM pragma_table_info(?) ORDER BY cid", Json::array({"t"})),
              R"([{"name":"a","pk":1},{"name":"b","pk":0}])");
    // A TEXT primary key gets an automatic index with origin pk; an INTEGER primary key would have
    // none and the list would be empty.
    EXPECT_EQ(rows("SELECT origin FROM pragma_index_list(?)", Json::array({"t"})),
              R"([{"origin":"pk"}])");
    // json_each must stay usable even though creating fts3 and rtree tables is refused.
    EXPECT_EQ(rows("SELECT value FROM json_each(?)", Json::array({"[1,2]"})),
              R"([{"value":1},{"value":2}])");
}

// Counts 1, 2, 3 and on without end. It is only a prefix: each use appends the statement that
// consumes c.
constexpr const char* endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) ";

TEST(SqlRunaway, EndlessStatementsAreStoppedAndTheConnectionStaysUsable) {
    TempFolder temp;
    Limits limits;
    // The limit is 200 ms, yet the expected message says 1 s, because the text names whole
    // seconds.
    limits.statement_timeout = std::chrono::milliseconds(200);
    // 4096 bytes is far below one MiB, so the size error below reads "0 MiB".
    limits.max_reply_bytes = 4096;
    SqlService service(temp.path(), limits);
    ok(service.load(main_db));
    ok(service.execute(main_db, "CREATE TABLE t (x INTEGER)"));

    const std::string stopped =
        "error returned from database: (code: 9) interrupted: the statement ran longer than 1 s";
    // count(*) would give its row only after the last input row, so the reply stays empty and time
    // is the one limit that can stop it.
    EXPECT_EQ(failure(service.select(main_db, std::string(endless) + "SELECT count(*) FROM c")),
              stopped);
    EXPECT_EQ(
        failure(service.execute(main_db, std::string(endless) + "INSERT INTO t SELECT x FROM c")),
        stopped);
    // The first insert has already run when the second statement times out, so it has to be undone
    // with the batch.
    EXPECT_EQ(failure(service.batch(
                  main_db, {{"INSERT INTO t VALUES (1)", Json::array()},
                            {std::string(endless) + "SELECT max(x) FROM c", Json::array()}})),
              stopped);
    // This one yields rows as it goes, so the reply passes 4096 bytes before the time is up and
    // fails with the size error instead.
    EXPECT_EQ(failure(service.select(main_db, std::string(endless) + "SELECT x FROM c")),
              "error returned from database: (code: 18) the result is larger than 0 MiB");

    // Nothing of the stopped writes stayed, and the next statements run in full.
    EXPECT_EQ(ok(service.select(main_db, "SELECT count(*) AS n FROM t")), R"([{"n":0}])");
    ok(service.batch(main_db, {{"INSERT INTO t VALUES (1)", Json::array()}}));
    // The same endless prefix finishes once LIMIT stops pulling rows after 1000, which also shows
    // that no interrupt lingers from the stopped statements.
    EXPECT_EQ(
        ok(service.select(main_db, std::string(endless) +
                                       "SELECT count(*) AS n FROM (SELECT x FROM c LIMIT 1000)")),
        R"([{"n":1000}])");
}

}  // namespace
}  // namespace tarvelo::sql::test
