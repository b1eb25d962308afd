/*
 * Covers joining path parts as text and looking up the application data folder, both through
 * join_parts() and through the plugin's join and resolve_directory operations. Replies are JSON
 * text, so a successful path comes back in quotes. The folders are made-up paths in a plain
 * AppFolders, because neither operation needs them to exist.
 */
#include <gtest/gtest.h>

#include "services/path/pathService.h"

namespace tarvelo::path_service {
namespace {

// Both operations take their input from the JSON arguments, so body and headers are passed empty.
Result<ipc::JsonText> run(const ipc::Plugin& plugin, std::string_view operation, Json args) {
    std::string body;
    ipc::Headers headers;
    return plugin.operations.at(std::string(operation))(
        ipc::CommandInput{operation, args, body, headers});
}

TEST(PathJoin, PutsExactlyOneSeparatorBetweenParts) {
    struct Row {
        std::vector<std::string> parts;
        std::string expected;
    };
    // A later part that starts with a slash is still appended: "/data" and "/backups" give
    // "/data/backups", whereas std::filesystem's operator/ would drop "/data". Empty parts add no
    // separator, a root "/" is not doubled, and an empty list gives an empty string.
    const Row rows[] = {
        {{"/home/ana/.local/share/app", "backups", "backup-a@b.c-2026-03-01.json"},
         "/home/ana/.local/share/app/backups/backup-a@b.c-2026-03-01.json"},
        {{"/data/", "backups/", "x.json"}, "/data/backups/x.json"},
        {{"/data", "/backups", "x.json"}, "/data/backups/x.json"},
        {{"/", "tmp"}, "/tmp"},
        {{"a", "", "b"}, "a/b"},
        {{"Mes Factures", "été 2026.pdf"}, "Mes Factures/été 2026.pdf"},
        {{"single"}, "single"},
        {{}, ""},
    };
    for (const Row& row : rows) EXPECT_EQ(join_parts(row.parts), row.expected);
}

TEST(PathService, ResolvesTheApplicationDataFolderWithoutCreatingIt) {
    AppFolders folders;
    // The trailing slash is there to be removed: the reply below ends without it.
    folders.data = "/nonexistent-home/.local/share/com.tarvelo.invoicegenerator/";
    ipc::Plugin plugin = make_path_plugin(folders);
    auto resolved = run(plugin, "resolve_directory", {{"directory", 14}});
    ASSERT_TRUE(resolved) << resolved.error().message;
    EXPECT_EQ(resolved.value().text,
              "\"/nonexistent-home/.local/share/com.tarvelo.invoicegenerator\"");
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-home"));

    auto joined = run(plugin, "join", {{"paths", {"/d", "backups", "b.json"}}});
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined.value().text, "\"/d/backups/b.json\"");
}

TEST(PathService, ArgumentErrors) {
    AppFolders folders;
    folders.data = "/d";
    ipc::Plugin plugin = make_path_plugin(folders);
    struct Row {
        std::string operation;
        Json args;
        std::string expected;
    };
    // The directory code must be a JSON integer, so the text "14" is refused although the number
    // 14 works, and 3 has the right type but is not a supported code. For paths the message names
    // the offending element, 1, and not the whole array.
    const Row rows[] = {
        {"resolve_directory", Json::object(),
         "command resolve_directory missing required key directory"},
        {"resolve_directory",
         {{"directory", "14"}},
         "invalid args `directory` for command `resolve_directory`: invalid type: string \"14\", "
         "expected an integer"},
        {"resolve_directory",
         {{"directory", 3}},
         "invalid args `directory` for command `resolve_directory`: unsupported base folder code "
         "3"},
        {"join", Json::object(), "command join missing required key paths"},
        {"join",
         {{"paths", {"a", 1}}},
         "invalid args `paths` for command `join`: invalid type: integer `1`, expected a string"},
    };
    for (const Row& row : rows) {
        auto result = run(plugin, row.operation, row.args);
        ASSERT_FALSE(result) << row.args.dump();
        EXPECT_EQ(result.error().message, row.expected);
    }
    // No data folder is set here, so even the supported code 14 has nothing to resolve to and must
    // give an error instead of an empty path.
    AppFolders homeless;
    auto unknown = run(make_path_plugin(homeless), "resolve_directory", {{"directory", 14}});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message, "unknown path");
}

}  // namespace
}  // namespace tarvelo::path_service
