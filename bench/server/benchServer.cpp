// What a statement costs when the page sends it over HTTP, measured side by
// side with the same statement on the SQL service directly, so the ratio (the
// price of the HTTP hop) holds on a noisy machine. One keep-alive client, as a
// browser tab uses; each figure is the median of many sequential requests.
//
//   bench_server [requests]   (default 1000)

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "apiServer.h"
#include "services/sql/sqlService.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarvelo::Json;

struct Figures {
    double median_us;
    double p90_us;
};

// Expects runs to be at least 1, since an empty sample list has no element to index. With 1000
// runs it makes 101 untimed calls, then 1000 timed ones, and returns sorted samples 500 and 900.
Figures measure(int runs, const std::function<void()>& once) {
    for (int i = 0; i < runs / 10 + 1; ++i) once();  // warm caches and the connection
    std::vector<double> samples;
    samples.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        once();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 9 / 10]};
}

// std::exit does not unwind main, so the clean-up at its end is not reached and the destructor of
// the still joinable server thread does not run.
void must(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_server: %s failed\n", what);
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // At least 10 runs; text that atoi reads as 0 also ends up as 10.
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;

    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarvelo-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in place, so it needs a writable
    // buffer, and folder may only be taken from pattern after this call.
    must(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    const std::filesystem::path folder = pattern;

    tarvelo::server::ServerConfig config;
    config.database = folder / "server.db";
    config.assets = tarvelo::embedded_assets();
    auto started = tarvelo::server::ApiServer::start(config);
    must(started.ok(), "starting the server");
    auto server = std::move(started).value();
    // The server runs on its own thread so that main can act as the client. The loop below holds
    // back the first request until the server reports that it is running.
    std::thread serving([&] { server->run(); });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    httplib::Client client("127.0.0.1", server->port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);  // as browsers and Node's fetch do
    const std::string address = server->address();
    // The client already knows host and port, so only the part from "/?token=" on is requested. It
    // does not follow redirects by default, which is why the 302 itself is seen here with its
    // cookie.
    auto exchanged = client.Get(address.substr(address.find("/?token=")));
    must(exchanged && exchanged->status == 302, "token exchange");
    const std::string set_cookie = exchanged->get_header_value("Set-Cookie");
    // Only the name=value pair goes back to the server: "a=b; Path=/" is cut to "a=b". Without a
    // semicolon the whole header is kept.
    const httplib::Headers headers{{"Cookie", set_cookie.substr(0, set_cookie.find(';'))}};

    // Turning the body into text is part of each timed HTTP call. Any status but 200 ends the
    // program, so a quick error reply cannot pass as a fast sample.
    auto post = [&](const Json& body) {
        auto res = client.Post("/api/sql", headers, body.dump(), "application/json");
        must(res && res->status == 200, "a request");
        return res->body;
    };

    // The same schema and rows in the server's database and in a second one
    // opened on the service directly.
    const char* create =
        "CREATE TABLE invoices (id TEXT PRIMARY KEY, number TEXT, client_name TEXT, issue_date "
        "TEXT,"
        " total REAL, amount_paid REAL, status TEXT, notes TEXT)";
    const char* insert = "INSERT INTO invoices VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    // Uses the same folder as the server but another file, so the two sides do not compete for one
    // database's locks.
    tarvelo::sql::SqlService direct(folder);
    const std::string direct_db = "sqlite:direct.db";
    must(direct.load(direct_db).ok(), "opening the direct database");
    must(direct.execute(direct_db, "PRAGMA journal_mode = WAL").ok(), "WAL");
    // With WAL, NORMAL leaves out the sync at each commit, so the direct update is not mainly a
    // measure of the disk.
    must(direct.execute(direct_db, "PRAGMA synchronous = NORMAL").ok(), "synchronous");
    must(direct.execute(direct_db, create).ok(), "create");
    post({{"mode", "run"}, {"sql", create}});
    std::vector<tarvelo::sql::Statement> rows;
    Json statements = Json::array();
    for (int i = 0; i < 500; ++i) {
        char number[16];
        // Zero padding makes text order equal number order, so ORDER BY number LIMIT 200 returns
        // INV-0000 to INV-0199.
        std::snprintf(number, sizeof number, "INV-%04d", i);
        const Json values = {"id-" + std::to_string(i),
                             number,
                             "Client " + std::to_string(i % 40),
                             "2026-01-15",
                             100.0 + i,
                             50.0,
                             "Partially Paid",
                             "Thanks for your business"};
        // The same values go into both shapes, a Statement for the service and an object with sql
        // and params for HTTP. Both databases must hold equal rows for the ratio to mean anything.
        rows.push_back({insert, values});
        statements.push_back({{"sql", insert}, {"params", values}});
    }
    must(direct.batch(direct_db, rows).ok(), "direct fill");
    post({{"mode", "batch"}, {"statements", statements}});

    const std::string one_sql = "SELECT * FROM invoices WHERE id = ?";
    const std::string list_sql = "SELECT * FROM invoices ORDER BY number LIMIT 200";
    // Among the 500 ids filled above, id-0 to id-499, so the select and the update each match one
    // row.
    const Json one_params = {"id-250"};
    const Json one_body = {{"mode", "all"}, {"sql", one_sql}, {"params", one_params}};
    const Json list_body = {{"mode", "all"}, {"sql", list_sql}};
    const Json update_body = {
        {"mode", "run"},
        {"sql", "UPDATE invoices SET amount_paid = amount_paid + 1 WHERE id = ?"},
        {"params", one_params}};

    std::string script;
    // Takes the first .js entry as a fallback, then lets any entry starting with /assets/index-
    // replace it. The string stays empty when the table has no script, and the asset row is then
    // left out.
    for (const auto& entry : tarvelo::embedded_assets()) {
        if (entry.path.ends_with(".js") &&
            (script.empty() || entry.path.starts_with("/assets/index-")))
            script = entry.path;
    }

    // Pairs the two ways of running one statement; both must do the same work, as their medians
    // are divided by each other.
    struct Row {
        const char* name;
        std::function<void()> http;
        std::function<void()> service;
    };
    const Row table[] = {
        {"select 1 row by key", [&] { post(one_body); },
         [&] { must(direct.select(direct_db, one_sql, one_params).ok(), "select"); }},
        {"select 200 rows", [&] { post(list_body); },
         [&] { must(direct.select(direct_db, list_sql).ok(), "select"); }},
        {"update 1 row", [&] { post(update_body); },
         [&] {
             must(direct.execute(direct_db, update_body["sql"].get<std::string>(), one_params).ok(),
                  "update");
         }},
    };

    std::printf("tarvelo-server round trips, %d sequential requests on one keep-alive connection\n",
                runs);
    std::printf("%-22s %12s %12s %12s %10s\n", "", "HTTP med", "HTTP p90", "service med",
                "HTTP/svc");
    for (const auto& row : table) {
        // The HTTP side finishes before the service side starts, each with its own warm-up.
        // Medians of 300us and 20us would print as 15.0x.
        const Figures http = measure(runs, row.http);
        const Figures service = measure(runs, row.service);
        std::printf("%-22s %10.1fus %10.1fus %10.1fus %9.1fx\n", row.name, http.median_us,
                    http.p90_us, service.median_us, http.median_us / service.median_us);
    }
    if (!script.empty()) {
        // Uses a tenth of the runs but at least 10, so 1000 gives 100. There is no service side to
        // compare with, hence no ratio.
        const Figures asset = measure(std::max(10, runs / 10), [&] {
            auto res = client.Get(script);
            must(res && res->status == 200, "asset");
        });
        std::printf("%-22s %10.1fus %10.1fus   (%s)\n", "GET main script", asset.median_us,
                    asset.p90_us, script.c_str());
    }

    // The order matters: stop the server, join the thread that is inside run(), and only then
    // destroy the object that thread was using. The folder goes last.
    server->stop();
    serving.join();
    server.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
