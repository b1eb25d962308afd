// The same selects the data-core benchmark sends over HTTP, run in-process
// through SqlService on the same database file, so the two can be timed side
// by side and their ratio shows what the HTTP hop adds.
//
//   in-process-select <folder> <file name inside folder>
// Reads one JSON request per stdin line and answers one JSON line per request,
// {"ms": [N timings], "bytes": reply size}:
//   {"query": "...", "values": [...], "n": N}       a select, N times
//   {"statements": [{"query", "values"}, ...]}       one batch (all or nothing)

#include <chrono>
#include <iostream>
#include <string>

#include "services/sql/sqlService.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: in-process-select <folder> <file>\n";
        return 2;
    }
    tarvelo::sql::SqlService service{std::filesystem::path(argv[1])};
    const std::string name = std::string("sqlite:") + argv[2];
    if (auto loaded = service.load(name, tarvelo::Json{{"autoCreate", false}}); !loaded) {
        std::cerr << loaded.error().message << "\n";
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto request = tarvelo::Json::parse(line, nullptr, false);
        if (!request.is_discarded() && request.contains("statements")) {
            std::vector<tarvelo::sql::Statement> statements;
            for (const auto& s : request["statements"]) {
                statements.push_back(
                    {s.value("query", std::string()), s.value("values", tarvelo::Json::array())});
            }
            const auto start = std::chrono::steady_clock::now();
            auto reply = service.batch(name, statements);
            const auto end = std::chrono::steady_clock::now();
            if (!reply) {
                std::cout << tarvelo::Json{{"error", reply.error().message}}.dump() << std::endl;
            } else {
                const double ms = std::chrono::duration<double, std::milli>(end - start).count();
                std::cout << tarvelo::Json{{"ms", {ms}}, {"bytes", reply.value().size()}}.dump()
                          << std::endl;
            }
            continue;
        }
        if (request.is_discarded() || !request.contains("query")) {
            std::cout << tarvelo::Json{{"error", "bad request"}}.dump() << std::endl;
            continue;
        }
        const std::string query = request["query"].get<std::string>();
        const tarvelo::Json values = request.value("values", tarvelo::Json::array());
        const int n = request.value("n", 1);
        tarvelo::Json times = tarvelo::Json::array();
        std::size_t bytes = 0;
        std::string failure;
        for (int i = 0; i < n && failure.empty(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            auto reply = service.select(name, query, values);
            const auto end = std::chrono::steady_clock::now();
            if (!reply) {
                failure = reply.error().message;
                break;
            }
            bytes = reply.value().size();
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        if (!failure.empty()) {
            std::cout << tarvelo::Json{{"error", failure}}.dump() << std::endl;
        } else {
            std::cout << tarvelo::Json{{"ms", times}, {"bytes", bytes}}.dump() << std::endl;
        }
    }
    (void)service.close();
    return 0;
}
