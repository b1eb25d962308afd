/*
 * Runs the file plugin's write and mkdir operations directly, without the page or a transport, and
 * checks both the reply and what ends up on disk. Write operations take the path and options from
 * headers and the content from the body, while mkdir takes everything from its JSON arguments.
 * Each path goes through the fixture's FileScope, so a test can change what the plugin accepts by
 * granting a path on m_scope.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "services/fs/fsService.h"
#include "tempFolders.h"

namespace tarvelo::fs_service {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so that "\r\n" and zero bytes come back untouched. A file that cannot be
// opened yields an empty string, the same as an empty file.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Percent-encoding as the page's encodeURIComponent does it.
std::string encode_component(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: isalnum() is undefined for negative values, and c >> 4 must stay
    // within 0 to 15 to index hex. For example é is the bytes C3 A9 and becomes %C3%A9, and a
    // slash becomes %2F.
    for (unsigned char c : text) {
        if (std::isalnum(c) ||
            std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class FsServiceTest : public ::testing::Test {
protected:
    FsServiceTest()
        : m_scope({*m_temp.folders.data}, {*m_temp.folders.webview_profile}),
          m_plugin(make_fs_plugin(m_scope, m_temp.folders)) {}

    // The JSON arguments stay null because these operations read only headers and body. The
    // parameters are taken by value, so the test's own strings are left alone and the input lives
    // until the handler returns.
    Result<ipc::JsonText> write(std::string_view operation, std::string body,
                                ipc::Headers headers) {
        Json args;
        return m_plugin.operations.at(std::string(operation))(
            ipc::CommandInput{operation, args, body, headers});
    }
    Result<ipc::JsonText> mkdir(Json args) {
        std::string body;
        ipc::Headers headers;
        return m_plugin.operations.at("mkdir")(ipc::CommandInput{"mkdir", args, body, headers});
    }
    fs::path data() const { return *m_temp.folders.data; }

    testing::TempFolders m_temp;
    FileScope m_scope;
    // Declared last because it is made from m_scope and m_temp, which must exist before it and
    // outlive it.
    ipc::Plugin m_plugin;
};

TEST_F(FsServiceTest, WritesBytesUnchangedToAPathWithSpacesAndNonAscii) {
    // The explicit length keeps the bytes after the embedded zero, where a plain C string would
    // end. The 22 bytes are the 21 written out plus the literal's own terminating zero.
    std::string bytes("%PDF-1.7\r\n\0\xff\xfe binary\n", 22);
    const fs::path target = data() / "Factures été/INV 0001 – ü.pdf";
    // Writing does not create missing folders, so the parent has to exist first.
    fs::create_directories(target.parent_path());
    auto written = write("write_file", bytes, {{"path", encode_component(target.string())}});
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(written.value().text, "null");
    EXPECT_EQ(read_file(target), bytes);
}

TEST_F(FsServiceTest, ReplacesByDefaultAndFollowsTheOptions) {
    const std::string path = "backups/backup-a@b.c-2026-03-01.json";
    ASSERT_TRUE(mkdir({{"path", "backups"}, {"options", {{"baseDir", 14}, {"recursive", true}}}}));
    // The options header is plain JSON, unlike the path header, which is percent-encoded. Here
    // baseDir 14 makes the relative path start at the data folder.
    const std::string base = R"({"baseDir":14})";
    struct Row {
        const char* name;
        std::string body;
        std::string options;
        std::string expected_content;
        std::string expected_error;  // empty: success
    };
    const fs::path file = data() / path;
    const std::string shown = file.string();
    // The rows share one file and depend on their order. The first creates it, the second cuts it
    // to "{}", the third appends to give "{}+more", and the next four must fail and leave exactly
    // that content. Reordering or inserting a row changes what the later ones should expect. The
    // error shows the full path, although the request gave a relative one.
    const Row rows[] = {
        {"creates", "{\"first\":true}", base, "{\"first\":true}", ""},
        {"replaces", "{}", base, "{}", ""},
        {"appends", "+more", R"({"baseDir":14,"append":true})", "{}+more", ""},
        {"createNew refuses an existing file", "x", R"({"baseDir":14,"createNew":true})", "{}+more",
         "failed to open file at path: " + shown + " with error: File exists"},
        {"malformed options", "x", R"({"baseDir":"14"})", "{}+more", "invalid write file options"},
        {"options that are not JSON", "x", "{baseDir:14", "{}+more", "invalid write file options"},
        {"an unknown base folder", "x", R"({"baseDir":3})", "{}+more",
         "invalid write file options"},
        {"UTF-8 text unchanged", "Grüße, 東京\r\nno BOM", base, "Grüße, 東京\r\nno BOM", ""},
    };
    for (const Row& row : rows) {
        auto written = write("write_text_file", row.body,
                             {{"path", encode_component(path)}, {"options", row.options}});
        if (row.expected_error.empty()) {
            // The streamed part is evaluated only when the expectation fails, so error() is not
            // called on a success.
            EXPECT_TRUE(written) << row.name << ": " << written.error().message;
        } else {
            ASSERT_FALSE(written) << row.name;
            EXPECT_EQ(written.error().message, row.expected_error) << row.name;
        }
        EXPECT_EQ(read_file(file), row.expected_content) << row.name;
    }
}

TEST_F(FsServiceTest, RefusesWhatTheScopeRefuses) {
    const fs::path outside = m_temp.outside / "x.txt";
    const fs::path profile = *m_temp.folders.webview_profile / "localstorage/evil.sqlite3";
    struct Row {
        ipc::Headers headers;
        std::string expected;
    };
    // In the third row %2F decodes to a slash, so the path becomes ../../x.txt under the data
    // folder, and the message shows the joined path with its dots still in place. Without baseDir
    // a relative path is not joined to anything and is refused as it stands. A missing path is
    // reported whether or not options are present.
    const Row rows[] = {
        {{{"path", encode_component(outside.string())}}, "forbidden path: " + outside.string()},
        {{{"path", encode_component(profile.string())}}, "forbidden path: " + profile.string()},
        {{{"path", "..%2F..%2Fx.txt"}, {"options", R"({"baseDir":14})"}},
         "forbidden path: " + (data() / "../../x.txt").string()},
        {{{"path", "relative.txt"}}, "forbidden path: relative.txt"},
        {{{"options", R"({"baseDir":14})"}}, "missing file path"},
        {{}, "missing file path"},
    };
    for (const Row& row : rows) {
        auto written = write("write_file", "x", row.headers);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().message, row.expected);
    }
    // A refusal must come before the file is opened, since opening for writing would already
    // create it.
    EXPECT_FALSE(fs::exists(outside));
}

TEST_F(FsServiceTest, WritesToAPathTheDialogGranted) {
    const fs::path chosen = m_temp.outside / "Documents/payments-2026-03-01.csv";
    fs::create_directories(chosen.parent_path());
    auto header = ipc::Headers{{"path", encode_component(chosen.string())}};
    EXPECT_FALSE(write("write_text_file", "a,b\n", header));
    // The plugin was built before this grant, so it has to consult the shared scope on each write;
    // a copy taken at construction would still refuse the path.
    m_scope.grant(chosen);
    ASSERT_TRUE(write("write_text_file", "a,b\n", header));
    EXPECT_EQ(read_file(chosen), "a,b\n");
}

TEST_F(FsServiceTest, ReportsASystemErrorWhenTheFolderIsMissing) {
    // The scope accepts paths in folders that do not exist yet, so this failure comes from opening
    // the file, and its last part is the system's own error text.
    const fs::path target = data() / "no-such-folder/x.txt";
    auto written = write("write_file", "x", {{"path", encode_component(target.string())}});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, "failed to open file at path: " + target.string() +
                                           " with error: No such file or directory");
}

TEST_F(FsServiceTest, MakesFoldersRecursivelyAndAcceptsAnExistingOne) {
    const Json recursive = {{"path", "backups"},
                            {"options", {{"baseDir", 14}, {"recursive", true}}}};
    ASSERT_TRUE(mkdir(recursive));
    ASSERT_TRUE(mkdir(recursive)) << "an existing folder is success";
    EXPECT_TRUE(fs::is_directory(data() / "backups"));

    // An absolute path needs no baseDir. Three nested folders are missing here, and one call
    // creates them all.
    ASSERT_TRUE(
        mkdir({{"path", (data() / "a b/ç/d").string()}, {"options", {{"recursive", true}}}}));
    EXPECT_TRUE(fs::is_directory(data() / "a b/ç/d"));

    // Without recursive, an existing folder is an error instead of a success.
    auto again = mkdir({{"path", "backups"}, {"options", {{"baseDir", 14}}}});
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message,
              "failed to create directory at path: " + (data() / "backups").string() +
                  " with error: File exists");
}

TEST_F(FsServiceTest, MkdirArgumentErrors) {
    struct Row {
        Json args;
        std::string expected;
    };
    const fs::path outside = m_temp.outside / "made";
    // nlohmann::json turns a braced list of pairs that start with a string into an object, so
    // {{"path", 5}} is {"path":5}. The last row has valid arguments and fails only at the scope
    // check, which recursive does not bypass.
    const Row rows[] = {
        {Json::object(), "command mkdir missing required key path"},
        {{{"path", 5}},
         "invalid args `path` for command `mkdir`: invalid type: integer `5`, expected a string"},
        {{{"path", "x"}, {"options", "recursive"}},
         "invalid args `options` for command `mkdir`: invalid type: string \"recursive\", expected "
         "a map"},
        {{{"path", outside.string()}, {"options", {{"recursive", true}}}},
         "forbidden path: " + outside.string()},
    };
    for (const Row& row : rows) {
        auto made = mkdir(row.args);
        ASSERT_FALSE(made) << row.args.dump();
        EXPECT_EQ(made.error().message, row.expected);
    }
    EXPECT_FALSE(fs::exists(outside));
}

}  // namespace
}  // namespace tarvelo::fs_service
