#include <gtest/gtest.h>

#include "ipc/startupScript.h"
#include "ipc/wire.h"

namespace tarvelo::ipc {
namespace {

TEST(Wire, ReadsANamedArgumentMessage) {
    auto invocation = parse_message(
        R"({"key":"k","cmd":"plugin:sql|select","args":{"db":"sqlite:x.db","query":"SELECT ?","values":["é"]}})",
        "app://localhost");
    ASSERT_TRUE(invocation);
    EXPECT_EQ(invocation->key, "k");
    EXPECT_EQ(invocation->origin, "app://localhost");
    EXPECT_EQ(invocation->command, "plugin:sql|select");
    EXPECT_EQ(invocation->args["values"][0], "é");
    EXPECT_TRUE(invocation->body.empty());
}

TEST(Wire, ReadsRawBytesAndHeaders) {
    // base64 of the bytes 00 FF 25 50 44 46 0A
    auto invocation = parse_message(
        R"({"key":"k","cmd":"plugin:fs|write_file","body":"AP8lUERGCg==","headers":{"path":"%2Fa%20b%2F%C3%A9.pdf","options":"{}"}})",
        "app://localhost");
    ASSERT_TRUE(invocation);
    EXPECT_EQ(invocation->body, std::string("\x00\xff%PDF\n", 7));
    EXPECT_EQ(invocation->headers.at("path"), "%2Fa%20b%2F%C3%A9.pdf");
    EXPECT_EQ(percent_decode(invocation->headers.at("path")), "/a b/é.pdf");
}

TEST(Wire, TreatsUnreadableMessagesAsNoMessage) {
    for (const char* text : {"", "not json", "[]", R"({"key":"k"})", R"({"key":"k","cmd":5})",
                             R"({"key":"k","cmd":"plugin:fs|write_file","body":"@@not base64@@"})"})
        EXPECT_FALSE(parse_message(text, "app://localhost")) << text;
    auto without_key = parse_message(R"({"cmd":"plugin:sql|load","args":{}})", "app://localhost");
    ASSERT_TRUE(without_key);
    EXPECT_FALSE(without_key->key);
}

TEST(Wire, PercentDecodingKeepsMalformedEscapes) {
    EXPECT_EQ(percent_decode("100%25%20sure"), "100% sure");
    EXPECT_EQ(percent_decode("50%"), "50%");
    EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
    EXPECT_EQ(percent_decode("%E2%82%AC"), "€");
}

TEST(Wire, EncodesRepliesForTheStartUpScript) {
    EXPECT_EQ(encode_reply(JsonText{R"([{"b":1,"a":2}])"}), R"({"ok":[{"b":1,"a":2}]})");
    EXPECT_EQ(encode_reply(make_error("forbidden path: /x \"y\"")), R"({"error":"forbidden path: /x \"y\""})");
    // Bytes that are not UTF-8 (a system message) must not break the reply.
    EXPECT_EQ(encode_reply(make_error("bad \xff byte")), "{\"error\":\"bad \xef\xbf\xbd byte\"}");
}

TEST(Wire, OriginIsSchemeAndAuthorityAsWritten) {
    struct Row {
        const char* uri;
        const char* origin;
    };
    const Row rows[] = {
        {"app://localhost/index.html", "app://localhost"},
        {"app://localhost/invoices/1/edit?x=1#top", "app://localhost"},
        {"app://localhost", "app://localhost"},
        {"app://localhost.evil.example/", "app://localhost.evil.example"},
        {"app://localhost@evil.example/", "app://localhost@evil.example"},
        {"app://localhost:80/", "app://localhost:80"},
        {"https://example.com/app://localhost/", "https://example.com"},
        {"about:blank", ""},
        {"", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(origin_of(row.uri), row.origin) << row.uri;
}

TEST(StartupScript, CarriesTheKeyAndTheSystemName) {
    std::string script = startup_script("abc.-:+=^!/*?&<>()[]", "linux");
    EXPECT_NE(script.find("const key = 'abc.-:+=^!/*?&<>()[]';"), std::string::npos);
    EXPECT_NE(script.find("os: 'linux'"), std::string::npos);
    EXPECT_NE(script.find("messageHandlers['tarvelo']"), std::string::npos);
    EXPECT_EQ(script.find('@'), std::string::npos) << "every placeholder is replaced";
}

}  // namespace
}  // namespace tarvelo::ipc
