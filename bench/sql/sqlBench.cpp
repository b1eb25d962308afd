// Where the time of a select goes, measured side by side so the ratios hold on
// a noisy machine: the row writer against building nlohmann objects, the
// worker hop against calling SQLite directly, and the statement cache against
// preparing every time.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "services/sql/jsonText.h"
#include "services/sql/sqlService.h"

namespace {

using tarvelo::Json;
using tarvelo::sql::SqlService;

// Direct opens bench.db in bench_folder() by path, so the file name here and the one there must
// stay the same.
constexpr const char* db_name = "sqlite:bench.db";
// Shared by the direct and the service benchmarks so that they read the same ten columns and the
// same 200 of the 1000 rows.
constexpr const char* list_query =
    "SELECT id, number, client_name, issue_date, due_date, currency, total, amount_paid, status, "
    "notes "
    "FROM invoices ORDER BY number LIMIT 200";

// The static is initialised once, so each call returns the same new folder. Without it every call
// would make another one, and Direct would not find the service's file.
std::filesystem::path bench_folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvelo-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// One instance serves all benchmarks, so its open database carries over from one to the next. main
// closes it before the folder is removed.
SqlService& service() {
    static SqlService instance = [] { return SqlService(bench_folder()); }();
    return instance;
}

// Each benchmark calls this before its timed loop, and the library may enter a benchmark function
// several times. CREATE IF NOT EXISTS and INSERT OR REPLACE on the same ids make repeats leave
// 1000 rows instead of failing.
void fill(SqlService& sql) {
    (void)sql.load(db_name);
    (void)sql.execute(db_name, "PRAGMA journal_mode = WAL");
    (void)sql.execute(
        db_name,
        "CREATE TABLE IF NOT EXISTS invoices (id TEXT PRIMARY KEY, number TEXT, client_name TEXT,"
        " issue_date TEXT, due_date TEXT, currency TEXT, total REAL, amount_paid REAL,"
        " status TEXT, notes TEXT)");
    std::vector<tarvelo::sql::Statement> rows;
    for (int i = 0; i < 1000; ++i) {
        // The quotes in the client name and the newline in the notes force escaping, and the last
        // two bytes are a UTF-8 character, so the writers are not timed on plain text alone.
        rows.push_back(
            {"INSERT OR REPLACE INTO invoices VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             Json::array({"0b9d3c1e-5f7a-4c2b-9e8d-" + std::to_string(100000000000 + i),
                          "INV-" + std::to_string(i), "Client \"Name\" " + std::to_string(i % 37),
                          "2026-12-15", "2026-12-22", "USD", 1234.56 + i, 100.0 * (i % 5),
                          "Partially Paid", "Thank you for your business.\nCaf\xC3\xA9"})});
    }
    (void)sql.batch(db_name, rows);
}

// A connection of its own, next to the service's, with list_query prepared once so that preparing
// stays out of the timings. Create it after fill, because preparing fails while the table does not
// exist.
struct Direct {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    Direct() {
        sqlite3_open((bench_folder() / "bench.db").c_str(), &db);
        sqlite3_prepare_v2(db, list_query, -1, &statement, nullptr);
    }
    ~Direct() {
        // Must precede the close: sqlite3_close refuses a connection that still has an unfinalised
        // statement.
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
};

// Appends each value to one string as SQLite delivers it, with no objects in between. This is the
// baseline for the JSON object and service list ratios.
void BM_ListWithRowWriter(benchmark::State& state) {
    fill(service());
    Direct direct;
    for (auto _ : state) {
        std::string out = "[";
        const int columns = sqlite3_column_count(direct.statement);
        bool first = true;
        while (sqlite3_step(direct.statement) == SQLITE_ROW) {
            out += first ? "{" : ",{";
            first = false;
            for (int c = 0; c < columns; ++c) {
                if (c > 0) out.push_back(',');
                tarvelo::sql::append_json_string(out, sqlite3_column_name(direct.statement, c));
                out.push_back(':');
                // Two cases are enough here, since the columns are TEXT or REAL and fill stores no
                // nulls. A nullable column would need its own branch, because sqlite3_column_text
                // returns a null pointer for NULL.
                if (sqlite3_column_type(direct.statement, c) == SQLITE_FLOAT)
                    tarvelo::sql::append_json_double(out,
                                                     sqlite3_column_double(direct.statement, c));
                else
                    tarvelo::sql::append_json_string(
                        out,
                        reinterpret_cast<const char*>(sqlite3_column_text(direct.statement, c)));
            }
            out.push_back('}');
        }
        out.push_back(']');
        // Rewinds the statement so that the next iteration reads the 200 rows from the start
        // again.
        sqlite3_reset(direct.statement);
        benchmark::DoNotOptimize(out);
    }
}

// Makes the same pass over the same statement, but builds a tree of objects and turns it into text
// at the end. The difference from the row writer is thus the cost of that tree and its dump.
void BM_ListWithJsonObjects(benchmark::State& state) {
    fill(service());
    Direct direct;
    for (auto _ : state) {
        // The ordered variant keeps the keys in column order, as the row writer does; the plain
        // json type would sort them.
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        const int columns = sqlite3_column_count(direct.statement);
        while (sqlite3_step(direct.statement) == SQLITE_ROW) {
            nlohmann::ordered_json row = nlohmann::ordered_json::object();
            for (int c = 0; c < columns; ++c) {
                const char* name = sqlite3_column_name(direct.statement, c);
                if (sqlite3_column_type(direct.statement, c) == SQLITE_FLOAT)
                    row[name] = sqlite3_column_double(direct.statement, c);
                else
                    row[name] =
                        reinterpret_cast<const char*>(sqlite3_column_text(direct.statement, c));
            }
            rows.push_back(std::move(row));
        }
        // Indent -1 gives compact text, and the replace handler substitutes invalid UTF-8 where
        // the default would throw.
        std::string out =
            rows.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        sqlite3_reset(direct.statement);
        benchmark::DoNotOptimize(out);
    }
}

void BM_ListThroughService(benchmark::State& state) {
    fill(service());
    for (auto _ : state) benchmark::DoNotOptimize(service().select(db_name, list_query));
}

// The table has no index on number, so finding INV-500 scans rows both here and through the
// service. A single step is made, which stops at the first match.
void BM_OneRowDirect(benchmark::State& state) {
    fill(service());
    Direct direct;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(direct.db, "SELECT total FROM invoices WHERE number = ?", -1, &statement,
                       nullptr);
    for (auto _ : state) {
        // SQLITE_STATIC skips the copy, which is fine for a literal. Binding needs a statement
        // that has been reset, so the reset must stay at the end of the loop.
        sqlite3_bind_text(statement, 1, "INV-500", -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(sqlite3_step(statement));
        benchmark::DoNotOptimize(sqlite3_column_double(statement, 0));
        sqlite3_reset(statement);
    }
    // Has to happen before direct goes out of scope and closes the connection this statement
    // belongs to.
    sqlite3_finalize(statement);
}

// The text is the same in every iteration, so this is the cached side of the cached and uncached
// ratio, as well as the service side of the one-row ratio.
void BM_OneRowThroughService(benchmark::State& state) {
    fill(service());
    const Json values = Json::array({"INV-500"});
    for (auto _ : state)
        benchmark::DoNotOptimize(
            service().select(db_name, "SELECT total FROM invoices WHERE number = ?", values));
}

void BM_DistinctTextsThroughService(benchmark::State& state) {
    fill(service());
    const Json values = Json::array({"INV-500"});
    // Goes into the SQL text and not into a bound value, giving "total + 1", then "total + 2". The
    // alias t keeps the column name in the reply the same throughout.
    std::int64_t n = 0;
    for (auto _ : state) {
        // A text the cache has not seen: prepared every time.
        const std::string query =
            "SELECT total + " + std::to_string(++n) + " AS t FROM invoices WHERE number = ?";
        benchmark::DoNotOptimize(service().select(db_name, query, values));
    }
}

// The function names become the benchmark names, and print_ratios looks them up as strings, so
// renaming one means changing it there too.
BENCHMARK(BM_ListWithRowWriter);
BENCHMARK(BM_ListWithJsonObjects);
BENCHMARK(BM_ListThroughService);
BENCHMARK(BM_OneRowDirect);
BENCHMARK(BM_OneRowThroughService);
BENCHMARK(BM_DistinctTextsThroughService);

// Console output plus the ratios of each pair measured in this run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            // Stores time per iteration under the benchmark's name; a later run with the same name
            // overwrites the earlier one.
            if (run.iterations > 0) m_ns[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    void print_ratios() const {
        ratio("JSON objects / row writer (list of 200 rows)", "BM_ListWithJsonObjects",
              "BM_ListWithRowWriter");
        ratio("service / direct SQLite (one-row select)", "BM_OneRowThroughService",
              "BM_OneRowDirect");
        ratio("uncached / cached statement (through service)", "BM_DistinctTextsThroughService",
              "BM_OneRowThroughService");
        ratio("service list / writer alone", "BM_ListThroughService", "BM_ListWithRowWriter");
    }

private:
    void ratio(const char* label, const char* slow, const char* fast) const {
        auto a = m_ns.find(slow);
        auto b = m_ns.find(fast);
        // A filter on the command line can leave out either benchmark, and the ratio is then
        // skipped without a message. Times of 300 and 100 print as 3.
        if (a == m_ns.end() || b == m_ns.end() || b->second <= 0) return;
        std::cout << "ratio  " << label << ": " << a->second / b->second << "\n";
    }
    // All benchmarks here keep the default time unit, nanoseconds, so the values can be divided
    // directly.
    std::map<std::string, double> m_ns;
};

}  // namespace

int main(int argc, char** argv) {
    // Takes the library's own flags, such as the filter, out of argv.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Only after the run, since the reporter collects its times while the benchmarks execute.
    reporter.print_ratios();
    (void)service().close();
    std::error_code ignored;
    std::filesystem::remove_all(bench_folder(), ignored);
    benchmark::Shutdown();
    return 0;
}
