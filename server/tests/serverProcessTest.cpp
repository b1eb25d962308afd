// The executable itself: its first line, its exit statuses and its stop on SIGTERM.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "serverFixture.h"

extern char** environ;

namespace tarvelo::server {
namespace {

using testing::TempDir;

class Process {
public:
    explicit Process(std::vector<std::string> args) {
        args.insert(args.begin(), TARVELO_SERVER_BINARY);
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);

        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            std::abort();
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }
    ~Process() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_out);
        close(m_err);
    }

    // The first stdout line, or "" when stdout closes first (or after 20 s).
    std::string first_line() {
        std::string line;
        char c;
        pollfd fd{m_out, POLLIN, 0};
        while (poll(&fd, 1, 20000) > 0 && read(m_out, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    std::string all_stderr() {
        std::string text;
        char buffer[512];
        ssize_t n;
        while ((n = read(m_err, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
    void signal(int number) { kill(m_pid, number); }
    // Exit status, or -1 when it ended on a signal.
    int wait() {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
};

const std::regex k_address(R"(http://127\.0\.0\.1:([0-9]+)/\?token=[0-9a-f]{64})");

TEST(ServerProcess, PrintsItsAddressFirstAndStopsCleanlyOnSignals) {
    TempDir dir;
    std::string previous;
    for (int signal : {SIGTERM, SIGINT}) {
        Process server({"--port", "0", "--db", (dir.path() / "t.db").string()});
        const std::string line = server.first_line();
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, k_address)) << line;
        EXPECT_NE(line, previous) << "two runs must not share a token";
        previous = line;

        httplib::Client client("127.0.0.1", std::stoi(match[1]));
        auto res = client.Get(line.substr(line.find("/?token=")));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 302);

        server.signal(signal);
        EXPECT_EQ(server.wait(), 0);
    }
    // The database was opened in WAL mode.
    std::ifstream file(dir.path() / "t.db", std::ios::binary);
    char header[20] = {};
    file.read(header, sizeof header);
    EXPECT_EQ(header[18], 2) << "write version 2 means WAL";
}

TEST(ServerProcess, StartFailuresAreOneLineAndANonZeroStatus) {
    TempDir dir;
    {
        std::ofstream junk(dir.path() / "junk.db");
        junk << "this is not a database file, but it is long enough to have a header";
    }
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* start_of_message;
    };
    const Row rows[] = {
        {"unknown option", {"--verbose"}, 2, "tarvelo-server: unknown option --verbose"},
        {"port out of range", {"--port", "70000"}, 2, "tarvelo-server: --port needs"},
        {"port not a number", {"--port=80a"}, 2, "tarvelo-server: --port needs"},
        {"missing value", {"--db"}, 2, "tarvelo-server: --db needs"},
        {"not a database",
         {"--db", (dir.path() / "junk.db").string()},
         1,
         "tarvelo-server: cannot open database"},
        {"a folder",
         {"--db", dir.path().string() + "/"},
         1,
         "tarvelo-server: cannot open database"},
        {"foreign address",
         {"--host", "192.0.2.1", "--db", (dir.path() / "a.db").string()},
         1,
         "tarvelo-server: cannot listen on 192.0.2.1:0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Process server(row.args);
        ASSERT_EQ(server.first_line(), "");
        EXPECT_EQ(server.wait(), row.status);
        const std::string err = server.all_stderr();
        EXPECT_TRUE(err.starts_with(row.start_of_message)) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST(ServerProcess, RefusesAPortInUse) {
    TempDir dir;
    Process first({"--db", (dir.path() / "a.db").string()});
    std::smatch match;
    const std::string line = first.first_line();
    ASSERT_TRUE(std::regex_match(line, match, k_address)) << line;

    Process second({"--port", match[1], "--db", (dir.path() / "b.db").string()});
    ASSERT_EQ(second.first_line(), "");
    EXPECT_EQ(second.wait(), 1);
    EXPECT_TRUE(second.all_stderr().starts_with("tarvelo-server: cannot listen on 127.0.0.1:" +
                                                std::string(match[1])));
}

TEST(ServerProcess, HelpGoesToStdout) {
    Process server({"--help"});
    EXPECT_TRUE(server.first_line().starts_with("Usage: tarvelo-server"));
    EXPECT_EQ(server.wait(), 0);
}

}  // namespace
}  // namespace tarvelo::server
