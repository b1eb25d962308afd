/*
 * Checks the texts that pass between page and host. parse_message turns a JSON message into an
 * invocation: without a readable key an unreadable message gives nothing, and with one it gives an
 * invocation that carries the key and a description of the fault. encode_reply wraps a result or
 * an error as JSON. The remaining tests cover percent decoding, the origin taken from an address,
 * and the values placed in the startup script.
 */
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
    // The length is given because the first byte is zero, where a plain C string would end.
    EXPECT_EQ(invocation->body, std::string("\x00\xff%PDF\n", 7));
    // Headers are handed on still encoded; whoever uses the path decodes it.
    EXPECT_EQ(invocation->headers.at("path"), "%2Fa%20b%2F%C3%A9.pdf");
    EXPECT_EQ(percent_decode(invocation->headers.at("path")), "/a b/é.pdf");
}

// nested(3) gives [[[]]], which is valid JSON of exactly that depth.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(Wire, TreatsUnreadableMessagesWithoutAKeyAsNoMessage) {
    const std::string lone_surrogate =
        R"({"cmd":"plugin:sql|select","args":{"values":["\ud800"]}})";
    for (const std::string& text :
         {std::string(), std::string("not json"), std::string("[]"), std::string(R"("key")"),
          lone_surrogate,
          // The page writes the key first; one only after the fault is not read.
          std::string(R"({"args":["\ud800"],"key":"k"})"),
          std::string(R"({"args":)") + nested(100000) + R"(,"key":"k"})"})
        EXPECT_FALSE(parse_message(text, "app://localhost")) << text.substr(0, 80);
    // This message is readable and merely lacks a key, so it does give an invocation, with the key
    // unset and no fault marked.
    auto without_key = parse_message(R"({"cmd":"plugin:sql|load","args":{}})", "app://localhost");
    ASSERT_TRUE(without_key);
    EXPECT_FALSE(without_key->key);
    EXPECT_FALSE(without_key->malformed);
}

TEST(Wire, MarksMessagesWithAKeyButNothingElseReadableAsMalformed) {
    struct Row {
        std::string text;
        const char* malformed;
    };
    // In each row the key stands before the fault, so it can still be read. The rows cover broken
    // JSON, nesting that is too deep, a missing or non-text cmd, and a body that is not base64
    // text.
    const Row rows[] = {
        {R"({"key":"k","cmd":"plugin:sql|select","args":{"values":["\ud800"]}})",
         "malformed message: not valid JSON (a text may hold a lone surrogate)"},
        {R"({"key":"k","cmd":"plugin:sql|sel)",
         "malformed message: not valid JSON (a text may hold a lone surrogate)"},
        {R"({"key":"k","cmd":"plugin:sql|select","args":{"values":)" + nested(100000) + "}}",
         "malformed message: values nested more than 64 levels deep"},
        {R"({"key":"k","cmd":"x","args":)" + nested(65) + "}",
         "malformed message: values nested more than 64 levels deep"},
        {R"({"key":"k"})", "malformed message: \"cmd\" must be a string"},
        {R"({"key":"k","cmd":5})", "malformed message: \"cmd\" must be a string"},
        {R"({"key":"k","cmd":"plugin:fs|write_file","body":"@@not base64@@"})",
         "malformed message: \"body\" must be base64 text"},
        {R"({"key":"k","cmd":"plugin:fs|write_file","body":[1]})",
         "malformed message: \"body\" must be base64 text"},
    };
    for (const Row& row : rows) {
        // Cut to 80 characters, because the deepest row is more than 200000 long.
        SCOPED_TRACE(row.text.substr(0, 80));
        auto invocation = parse_message(row.text, "app://localhost");
        ASSERT_TRUE(invocation);
        EXPECT_EQ(invocation->key, "k");
        EXPECT_EQ(invocation->malformed, row.malformed);
    }
    // Nesting up to the limit is read as usual.
    auto deep =
        parse_message(R"({"key":"k","cmd":"x","args":)" + nested(63) + "}", "app://localhost");
    // The object around the 63 arrays counts as a level too, which makes 64, the deepest that is
    // still read.
    ASSERT_TRUE(deep);
    EXPECT_FALSE(deep->malformed);
}

TEST(Wire, PercentDecodingKeepsMalformedEscapes) {
    EXPECT_EQ(percent_decode("100%25%20sure"), "100% sure");
    // A percent sign without two hex digits after it stays as written, at the end of the text or
    // before other characters.
    EXPECT_EQ(percent_decode("50%"), "50%");
    EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
    // Three escapes make the three UTF-8 bytes of one character, so decoding goes byte by byte.
    EXPECT_EQ(percent_decode("%E2%82%AC"), "€");
}

TEST(Wire, EncodesRepliesForTheStartUpScript) {
    // The key b stays before a: the result's text goes into the reply as it is, where sorting the
    // keys would swap them.
    EXPECT_EQ(encode_reply(JsonText{R"([{"b":1,"a":2}])"}), R"({"ok":[{"b":1,"a":2}]})");
    EXPECT_EQ(encode_reply(make_error("forbidden path: /x \"y\"")),
              R"({"error":"forbidden path: /x \"y\""})");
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
    // The key stands between single quotes with nothing escaped, which works because the Z85
    // alphabet has neither a quote nor a backslash.
    EXPECT_NE(script.find("const key = 'abc.-:+=^!/*?&<>()[]';"), std::string::npos);
    EXPECT_NE(script.find("os: 'linux'"), std::string::npos);
    EXPECT_NE(script.find("messageHandlers['tarvelo']"), std::string::npos);
    // The key used here has no @ of its own, so one found in the script would belong to a
    // placeholder left behind.
    EXPECT_EQ(script.find('@'), std::string::npos) << "every placeholder is replaced";
}

TEST(StartupScript, SubstitutedValuesAreNeverReadAsPlaceholders) {
    // Z85 keys may hold '@': a key that happens to spell a placeholder stays as it is.
    for (const std::string key :
         {"ab@OS@cd{}%$#0123456", "@KEY@@HOST@@SCHEME@x", "@@@OS@@@", "a@b"}) {
        SCOPED_TRACE(key);
        std::string script = startup_script(key, "linux");
        // Replacing one placeholder after another over the whole text would turn ab@OS@cd into
        // ablinuxcd. The key must come through unchanged while the real placeholders, checked
        // below, still get their values.
        EXPECT_NE(script.find("const key = '" + key + "';"), std::string::npos);
        EXPECT_NE(script.find("os: 'linux'"), std::string::npos);
        EXPECT_NE(script.find("location.protocol !== 'app:'"), std::string::npos);
    }
}

}  // namespace
}  // namespace tarvelo::ipc
