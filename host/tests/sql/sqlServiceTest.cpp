/*
 * Pins how values, rows and errors travel between JSON and SQLite through execute and select.
 * Replies are compared as text rather than parsed, because the difference between 1 and 1.0, or
 * the order of columns, is part of what callers rely on. Most tests create their tables with run,
 * read back with rows, and use failure where an error text is expected. Tests of one fixture share
 * its connection from statement to statement, so the order of steps matters for row ids, change
 * counts and cached statements.
 */
#include <string>
#include <vector>

#include "sqlTestSupport.h"

namespace tarvelo::sql::test {
namespace {

TEST_F(SqlServiceTest, MigrationVersionIsStoredAndReadAsInteger) {
    run("CREATE TABLE IF NOT EXISTS _migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT "
        "NULL)");
    // The number 1 is bound as REAL; the column's INTEGER affinity turns it back into an integer
    // on storage.
    EXPECT_EQ(run("INSERT INTO _migrations (version, applied_at) VALUES (?, ?)",
                  Json::array({1, "2026-12-15T11:00:00.000Z"})),
              "[1,1]");
    // Text comparison: 1.0 or "1" would be a different reply.
    EXPECT_EQ(rows("SELECT MAX(version) AS v FROM _migrations"), R"([{"v":1}])");
}

TEST_F(SqlServiceTest, SelectWithoutMatchesIsEmptyArray) {
    run("CREATE TABLE t (a TEXT)");
    // No match gives an empty array, not null and not an error.
    EXPECT_EQ(rows("SELECT a FROM t WHERE a = ?", Json::array({"none"})), "[]");
}

// One value sent to one column, with the type and value that must come back.
struct BindCase {
    const char* column;
    Json value;
    const char* expected;  // reply of SELECT typeof(col) AS type, col AS value
};

TEST_F(SqlServiceTest, ValuesBindByJsonTypeThenColumnAffinityApplies) {
    // One column for each SQLite affinity, since the same bound value is stored differently in
    // each. BLOB converts nothing and so shows the type as bound.
    run("CREATE TABLE t (txt TEXT, int INTEGER, num NUMERIC, rl REAL, any_col BLOB)");
    // Numbers are bound as REAL, so 1 becomes integer 1 in an INTEGER column, the text "1.0" in a
    // TEXT column and stays real in the BLOB column. Booleans are bound as the words true and
    // false, which INTEGER affinity cannot convert. Arrays and objects are stored as their JSON
    // text.
    const std::vector<BindCase> cases = {
        {"int", true, R"([{"type":"text","value":"true"}])"},
        {"int", false, R"([{"type":"text","value":"false"}])"},
        {"int", 2.5, R"([{"type":"real","value":2.5}])"},
        {"int", 1, R"([{"type":"integer","value":1}])"},
        {"int", -7.0, R"([{"type":"integer","value":-7}])"},
        // Bound as REAL, so a whole number beyond 2^53 loses its last digit.
        {"int", 9007199254740993LL, R"([{"type":"integer","value":9007199254740992}])"},
        {"txt", 1, R"([{"type":"text","value":"1.0"}])"},
        {"txt", 2.5, R"([{"type":"text","value":"2.5"}])"},
        {"txt", "  kept as sent ", R"([{"type":"text","value":"  kept as sent "}])"},
        {"txt", Json::array({1, "a"}), R"([{"type":"text","value":"[1,\"a\"]"}])"},
        {"txt", Json::object({{"k", nullptr}}), R"([{"type":"text","value":"{\"k\":null}"}])"},
        {"txt", nullptr, R"([{"type":"null","value":null}])"},
        {"num", 3, R"([{"type":"integer","value":3}])"},
        {"num", 0.5, R"([{"type":"real","value":0.5}])"},
        {"rl", 4, R"([{"type":"real","value":4}])"},
        {"any_col", 1, R"([{"type":"real","value":1}])"},
        {"any_col", "1", R"([{"type":"text","value":"1"}])"},
    };
    for (const auto& item : cases) {
        const std::string column = item.column;
        // Emptied each time, so the SELECT below returns just the row of the current case.
        run("DELETE FROM t");
        // A placeholder cannot stand for a column name, so the name is joined into the text and
        // only the value is bound.
        run("INSERT INTO t (" + column + ") VALUES (?)", Json::array({item.value}));
        EXPECT_EQ(rows("SELECT typeof(" + column + ") AS type, " + column + " AS value FROM t"),
                  item.expected)
            << column << " <- " << item.value.dump();
    }
}

TEST_F(SqlServiceTest, ResultValuesFollowStorageClass) {
    // Integers read from the database keep all 64 bits, unlike bound ones. 1e999 overflows to
    // infinity, which JSON cannot express, so it becomes null. A blob becomes an array of byte
    // values: x'00ff10' gives 0, 255, 16, and an empty blob gives an empty array.
    EXPECT_EQ(
        rows("SELECT 1 AS i, -9223372036854775808 AS small, 9223372036854775807 AS big, 2.5 AS r,"
             " 2.0 AS whole, 1e300 AS huge, 1e999 AS inf, -1e999 AS ninf, 'x' AS t,"
             " NULL AS n, x'00ff10' AS b, x'' AS e"),
        R"([{"i":1,"small":-9223372036854775808,"big":9223372036854775807,"r":2.5,)"
        R"("whole":2,"huge":1e+300,"inf":null,"ninf":null,"t":"x","n":null,)"
        R"("b":[0,255,16],"e":[]}])");
}

TEST_F(SqlServiceTest, TextRoundTripsAndInvalidUtf8StaysValidJson) {
    run("CREATE TABLE t (a TEXT)");
    // Mixes characters that JSON must escape, a control character, and UTF-8 sequences of two and
    // four bytes.
    const std::string tricky =
        "line\nbreak \"quoted\" \\ tab\t nul\x01 caf\xC3\xA9 \xF0\x9F\x98\x80";
    run("INSERT INTO t (a) VALUES (?)", Json::array({tricky}));
    // Compared after parsing, so the test fixes the content and not the way it is escaped.
    EXPECT_EQ(parsed(m_service->select(main_db, "SELECT a FROM t")).at(0).at("a"), tricky);

    // The cast relabels the bytes as text without checking them, and ff can never occur in valid
    // UTF-8.
    const std::string broken = rows("SELECT CAST(x'61ff62' AS TEXT) AS t");
    EXPECT_TRUE(nlohmann::json::accept(broken)) << broken;
    // The bad byte becomes U+FFFD between a and b. The literal is split because a b straight after
    // \xBD would be read as another hex digit.
    EXPECT_EQ(broken,
              "[{\"t\":\"a\xEF\xBF\xBD"
              "b\"}]");
}

TEST_F(SqlServiceTest, RowsKeepColumnOrderAndRepeatedNamesKeepFirstPosition) {
    // The repeated z keeps its first position but takes the last value, 3.
    EXPECT_EQ(rows("SELECT 1 AS z, 2 AS a, 3 AS z"), R"([{"z":3,"a":2}])");

    run("CREATE TABLE p (id TEXT PRIMARY KEY, name TEXT)");
    run("CREATE TABLE c (id TEXT PRIMARY KEY, p_id TEXT REFERENCES p(id), name TEXT)");
    run("INSERT INTO p VALUES ('p1', 'parent')");
    run("INSERT INTO c VALUES ('c1', 'p1', 'first'), ('c2', 'p1', 'second')");
    // c.* already yields a name, so p.name overwrites it in place: both rows say "parent", and the
    // child's own name is lost unless the query gives one of them an alias.
    EXPECT_EQ(
        rows("SELECT c.*, p.name FROM c JOIN p ON p.id = c.p_id ORDER BY c.id"),
        R"([{"id":"c1","p_id":"p1","name":"parent"},{"id":"c2","p_id":"p1","name":"parent"}])");
}

TEST_F(SqlServiceTest, ForeignKeysAreEnforced) {
    run("CREATE TABLE p (id TEXT PRIMARY KEY)");
    run("CREATE TABLE c (id TEXT PRIMARY KEY, p_id TEXT NOT NULL REFERENCES p(id))");
    run("INSERT INTO p (id) VALUES (?)", Json::array({"p1"}));
    run("INSERT INTO c (id, p_id) VALUES (?, ?)", Json::array({"c1", "p1"}));

    // SQLite leaves foreign keys unchecked unless a connection turns them on, so this failure
    // shows that the service did.
    EXPECT_EQ(
        failure(m_service->execute(main_db, "DELETE FROM p WHERE id = ?", Json::array({"p1"}))),
        "error returned from database: (code: 787) FOREIGN KEY constraint failed");
    EXPECT_EQ(rows("SELECT count(*) AS n FROM p"), R"([{"n":1}])");
    // The other direction: a child row without its parent is refused with the same code.
    EXPECT_EQ(
        failure(m_service->execute(main_db, "INSERT INTO c (id, p_id) VALUES ('c2', 'nope')")),
        "error returned from database: (code: 787) FOREIGN KEY constraint failed");
}

TEST_F(SqlServiceTest, SqliteErrorsCarryCodeAndMessage) {
    run("CREATE TABLE u (email TEXT NOT NULL UNIQUE)");
    run("INSERT INTO u (email) VALUES ('a@x')");
    struct Row {
        std::string query;
        int code;
        std::string expected;
    };
    // The constraint codes are SQLite's extended ones: 2067 is 19 + 8 * 256 and 1299 is 19 + 5 *
    // 256, where 19 is the general constraint error. Reporting the plain code would make the two
    // alike.
    const Row cases[] = {
        {"SELEC 1", 1, R"(error returned from database: (code: 1) near "SELEC": syntax error)"},
        {"SELECT * FROM missing", 1,
         "error returned from database: (code: 1) no such table: missing"},
        {"INSERT INTO u (email) VALUES ('a@x')", 2067,
         "error returned from database: (code: 2067) UNIQUE constraint failed: u.email"},
        {"INSERT INTO u (email) VALUES (NULL)", 1299,
         "error returned from database: (code: 1299) NOT NULL constraint failed: u.email"},
    };
    for (const Row& row : cases) {
        // Both calls run before the first check. That works because a failing statement changes
        // nothing, so the second call meets the same state.
        for (const auto& result : {m_service->execute(main_db, row.query, Json::array()),
                                   m_service->select(main_db, row.query, Json::array())}) {
            // An assertion that ends the test, because the lines below read the error, which a
            // success does not have.
            ASSERT_FALSE(result) << row.query;
            EXPECT_EQ(result.error().message, row.expected);
            EXPECT_EQ(result.error().kind, ErrorKind::Database) << row.query;
            EXPECT_EQ(result.error().code, row.code) << row.query;
        }
    }
    // A failed statement leaves the connection usable.
    EXPECT_EQ(rows("SELECT count(*) AS n FROM u"), R"([{"n":1}])");
}

// What the server answers depends on these kinds, not on the texts.
TEST_F(SqlServiceTest, FailuresBeforeTheDatabaseHaveTheirOwnKind) {
    // Holds the finished result, so the calls are made while the table below is being built.
    struct Row {
        Result<std::string> result;
        ErrorKind kind;
    };
    const Row cases[] = {
        {m_service->select("sqlite:never-loaded.db", "SELECT 1", Json::array()),
         ErrorKind::NotFound},
        {m_service->load("sqlite:../outside.db"), ErrorKind::Invalid},
        {m_service->execute(main_db, "SELECT ?", Json::object()), ErrorKind::Invalid},
    };
    for (const Row& row : cases) {
        ASSERT_FALSE(row.result);
        EXPECT_EQ(row.result.error().kind, row.kind) << row.result.error().message;
        // The code is 0 because these requests are turned down before SQLite has reported
        // anything.
        EXPECT_EQ(row.result.error().code, 0);
    }
}

TEST_F(SqlServiceTest, ExecuteReportsChangedRowsAndLastRowId) {
    // An INTEGER PRIMARY KEY is the rowid itself, so the ids in the replies can be predicted.
    run("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT)");
    // Each reply is the changed rows and then the last inserted rowid, so the steps depend on
    // their order. Inserting y and z changes two rows and ends at rowid 3; updates and deletes
    // leave that 3 as it is.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"INSERT INTO t (a) VALUES ('x')", "[1,1]"},
        {"INSERT INTO t (a) VALUES ('y'), ('z')", "[2,3]"},
        {"UPDATE t SET a = 'w'", "[3,3]"},
        {"UPDATE t SET a = 'v' WHERE id = 99", "[0,3]"},
        // Neither a schema change nor a read repeats the last write's count.
        {"CREATE TABLE other (b TEXT)", "[0,3]"},
        {"SELECT * FROM t", "[0,3]"},
        {"DELETE FROM t WHERE id < 3", "[2,3]"},
    };
    for (const auto& [query, expected] : steps) EXPECT_EQ(run(query), expected) << query;
}

TEST_F(SqlServiceTest, PlaceholdersTakeValuesInOrder) {
    // A placeholder without a value is NULL rather than an error, and the next line shows that
    // surplus values are ignored.
    EXPECT_EQ(rows("SELECT ? AS a, ? AS b", Json::array({"x"})), R"([{"a":"x","b":null}])");
    EXPECT_EQ(rows("SELECT ? AS a", Json::array({"x", "surplus"})), R"([{"a":"x"}])");
    // Numbered placeholders pick by position in the list, whatever their order in the text.
    EXPECT_EQ(rows("SELECT ?2 AS b, ?1 AS a", Json::array({"x", "y"})), R"([{"b":"y","a":"x"}])");
    // null counts as no values; an object, as below, is refused.
    EXPECT_EQ(rows("SELECT 1 AS one", nullptr), R"([{"one":1}])");
    EXPECT_EQ(failure(m_service->select(main_db, "SELECT ? AS a", Json::object({{"a", 1}}))),
              "invalid values: expected an array");
}

TEST_F(SqlServiceTest, SeveralStatementsInOneTextRunInOrder) {
    // The values are shared out over the whole text, one to each INSERT. The count adds up both
    // inserts, giving 2, and the trailing comment does not count as a statement.
    EXPECT_EQ(run("CREATE TABLE m (a); INSERT INTO m VALUES (?); INSERT INTO m VALUES (?); -- done",
                  Json::array({"first", "second"})),
              "[2,2]");
    EXPECT_EQ(rows("SELECT a FROM m ORDER BY rowid"), R"([{"a":"first"},{"a":"second"}])");
}

TEST_F(SqlServiceTest, CachedStatementsFollowSchemaChangesAndEviction) {
    run("CREATE TABLE t (a TEXT)");
    run("INSERT INTO t (a) VALUES ('x')");
    // Run once before the schema change, so the same text is already known when it is asked again.
    EXPECT_EQ(rows("SELECT * FROM t"), R"([{"a":"x"}])");
    run("ALTER TABLE t ADD COLUMN b TEXT DEFAULT 'y'");
    // The reply must use the new column list, so names and column count cannot be carried over
    // from the first run.
    EXPECT_EQ(rows("SELECT * FROM t"), R"([{"a":"x","b":"y"}])");

    // More distinct texts than the cache holds, then the first again.
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(rows("SELECT " + std::to_string(i) + " AS n"),
                  "[{\"n\":" + std::to_string(i) + "}]");
    EXPECT_EQ(rows("SELECT * FROM t WHERE a = ?", Json::array({"x"})), R"([{"a":"x","b":"y"}])");
    // This was the first text of the loop, so it is the one most likely to have been pushed out
    // and must be prepared again.
    EXPECT_EQ(rows("SELECT 0 AS n"), R"([{"n":0}])");
}

TEST_F(SqlServiceTest, EveryConnectionHasForeignKeysAndBusyTimeout) {
    EXPECT_EQ(rows("PRAGMA foreign_keys"), R"([{"foreign_keys":1}])");
    EXPECT_EQ(rows("PRAGMA busy_timeout"), R"([{"timeout":5000}])");
    ok(m_service->load(main_db));  // the replacing connection gets them too
    EXPECT_EQ(rows("PRAGMA foreign_keys"), R"([{"foreign_keys":1}])");
    EXPECT_EQ(rows("PRAGMA busy_timeout"), R"([{"timeout":5000}])");
}

}  // namespace
}  // namespace tarvelo::sql::test
