/*
 * Covers the life of a database name: loading it, using it, loading it again and closing it. Each
 * test builds its own service on a temporary folder, so files and open names do not carry over.
 * Commands work on a name only after a successful load, and the tests check both sides: a failed
 * load or a close leaves the name reported as not loaded. Several tests also look at the disk,
 * since a refused load must not leave files or folders behind.
 */
#include <fstream>
#include <string>
#include <vector>

#include "sqlTestSupport.h"

namespace tarvelo::sql::test {
namespace {

namespace fs = std::filesystem;

TEST(SqlLoad, FirstStartCreatesFolderAndDatabaseFile) {
    TempFolder temp;
    // Neither level below the temporary folder exists yet, so the load has to create the whole
    // chain.
    const fs::path folder = temp.path() / "share" / "com.tarvelo.invoicegenerator";
    SqlService service(folder);
    // The reply is JSON, so the name comes back as a string with its quotes.
    EXPECT_EQ(ok(service.load(main_db)), "\"sqlite:invoice-generator.db\"");
    EXPECT_TRUE(fs::is_regular_file(folder / "invoice-generator.db"));
    EXPECT_EQ(ok(service.execute(main_db, "CREATE TABLE t (a TEXT)", Json::array())), "[0,0]");
    EXPECT_EQ(ok(service.execute(main_db, "INSERT INTO t VALUES (?)", Json::array({"x"}))),
              "[1,1]");
}

TEST(SqlLoad, RefusesNamesThatAreNotRelativeSqlitePaths) {
    TempFolder temp;
    // The folder sits one level down, so "../escape.db" would land in the temporary folder, where
    // the check below can see it.
    SqlService service(temp.path() / "app");
    // The last name starts inside the folder but resolves to ../escape.db, so looking at the first
    // path element alone would let it through. The scheme is case-sensitive and needs its colon.
    const std::vector<std::string> names = {
        "",
        "postgres:x",
        "sqlite",
        "SQLITE:x.db",
        "sqlite:/tmp/elsewhere.db",
        "sqlite:../escape.db",
        "sqlite:sub/../../escape.db",
    };
    for (const auto& name : names)
        EXPECT_EQ(failure(service.load(name)), "invalid connection url: " + name) << name;
    EXPECT_FALSE(fs::exists(temp.path() / "escape.db"));
    EXPECT_FALSE(fs::exists("/tmp/elsewhere.db"));
}

TEST(SqlLoad, WithoutAutoCreateNothingIsCreated) {
    TempFolder temp;
    const fs::path folder = temp.path() / "missing";
    SqlService service(folder);
    // With autoCreate off the load must fail before it makes even the folder, not just the file.
    EXPECT_EQ(failure(service.load(main_db, Json{{"autoCreate", false}})),
              "error returned from database: (code: 14) unable to open database file");
    EXPECT_FALSE(fs::exists(folder));
    // The failed load did not register the name, so the command fails without reaching SQLite.
    EXPECT_EQ(failure(service.execute(main_db, "SELECT 1", Json::array())),
              "database sqlite:invoice-generator.db not loaded");

    // An existing file opens without creating anything else.
    fs::create_directories(folder);
    {
        // A separate service makes the file and is destroyed at the end of the block, so it no
        // longer has it open when the first service loads it.
        SqlService creator(folder);
        ok(creator.load(main_db));
    }
    EXPECT_EQ(ok(service.load(main_db, Json{{"autoCreate", false}})),
              "\"sqlite:invoice-generator.db\"");
}

TEST(SqlLoad, FileThatIsNotADatabaseFailsAtLoad) {
    TempFolder temp;
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // load.
    std::ofstream(temp.path() / "junk.db")
        << "this is not an SQLite file, just some text that is long enough";
    SqlService service(temp.path());
    // SQLite reads a file's header on first use, not on open, so the load has to touch the content
    // to report this itself.
    EXPECT_EQ(failure(service.load("sqlite:junk.db")),
              "error returned from database: (code: 26) file is not a database");
    EXPECT_EQ(failure(service.select("sqlite:junk.db", "SELECT 1", Json::array())),
              "database sqlite:junk.db not loaded");
}

TEST(SqlLoad, FolderThatCannotBeCreatedIsReported) {
    TempFolder temp;
    // A regular file stands where a parent folder is needed, so creating "app" beneath it must
    // fail.
    std::ofstream(temp.path() / "file") << "x";
    SqlService service(temp.path() / "file" / "app");
    EXPECT_EQ(failure(service.load(main_db)), "Couldn't create app config dir");
}

TEST(SqlLoad, CommandsOnUnloadedNamesFail) {
    TempFolder temp;
    SqlService service(temp.path());
    const std::string expected = "database sqlite:invoice-generator.db not loaded";
    EXPECT_EQ(failure(service.execute(main_db, "SELECT 1", Json::array())), expected);
    EXPECT_EQ(failure(service.select(main_db, "SELECT 1", Json::array())), expected);
    EXPECT_EQ(failure(service.batch(main_db, {Statement{"SELECT 1", Json::array()}})), expected);
    // Closing one name that is not loaded is an error, unlike closing all with nothing open.
    EXPECT_EQ(failure(service.close(std::string(main_db))), expected);

    // A name is its key exactly: another spelling of the same file is not loaded.
    ok(service.load(main_db));
    // Both spellings lead to the same file, but the lookup compares the text and does not resolve
    // the path.
    EXPECT_EQ(failure(service.select("sqlite:./invoice-generator.db", "SELECT 1", Json::array())),
              "database sqlite:./invoice-generator.db not loaded");
}

TEST(SqlLoad, ReloadReplacesTheConnectionAndKeepsTheData) {
    TempFolder temp;
    SqlService service(temp.path());
    ok(service.load(main_db));
    ok(service.execute(main_db, "CREATE TABLE t (a TEXT)", Json::array()));
    ok(service.execute(main_db, "INSERT INTO t VALUES ('kept')", Json::array()));
    // A per-connection setting does not outlive the connection it was set on.
    ok(service.execute(main_db, "PRAGMA synchronous = NORMAL", Json::array()));

    // Loading an open name is allowed and gives the usual reply.
    EXPECT_EQ(ok(service.load(main_db)), "\"sqlite:invoice-generator.db\"");
    EXPECT_EQ(ok(service.select(main_db, "SELECT a FROM t", Json::array())), R"([{"a":"kept"}])");
    // 2 is FULL, SQLite's usual default. The old connection would have answered 1 for NORMAL, so
    // this proves the connection was replaced.
    EXPECT_EQ(ok(service.select(main_db, "PRAGMA synchronous", Json::array())),
              R"([{"synchronous":2}])");
}

TEST(SqlLoad, CloseForgetsOneOrAllDatabases) {
    TempFolder temp;
    SqlService service(temp.path());
    ok(service.load("sqlite:a.db"));
    ok(service.load("sqlite:b.db"));
    ok(service.load("sqlite:c.db"));

    EXPECT_EQ(ok(service.close(std::string("sqlite:a.db"))), "null");
    EXPECT_EQ(failure(service.select("sqlite:a.db", "SELECT 1", Json::array())),
              "database sqlite:a.db not loaded");
    // Closing a.db must leave the others open.
    EXPECT_EQ(ok(service.select("sqlite:b.db", "SELECT 1 AS one", Json::array())),
              R"([{"one":1}])");

    // Without a name, close drops all that are still open, here b and c.
    EXPECT_EQ(ok(service.close()), "null");
    for (const char* name : {"sqlite:b.db", "sqlite:c.db"})
        EXPECT_EQ(failure(service.select(name, "SELECT 1", Json::array())),
                  std::string("database ") + name + " not loaded");
    EXPECT_EQ(ok(service.close()), "null");  // nothing open is not an error
}

}  // namespace
}  // namespace tarvelo::sql::test
