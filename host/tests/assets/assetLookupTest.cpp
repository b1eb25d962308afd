#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "assets/assetLookup.h"

namespace tarvelo {
namespace {

std::string brotli(const std::string& input) {
    std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
    std::string out(size, '\0');
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                                      reinterpret_cast<const uint8_t*>(input.data()), &size,
                                      reinterpret_cast<uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

// A small table built the way the packer builds the real one: compressed at
// test time, so the lookup is checked against Brotli itself.
class FixtureTable {
public:
    void add(std::string path, std::string content_type, const std::string& body) {
        m_strings.push_back(std::move(path));
        const std::string& p = m_strings.back();
        m_strings.push_back(std::move(content_type));
        const std::string& t = m_strings.back();
        m_strings.push_back(brotli(body));
        const std::string& data = m_strings.back();
        m_entries.push_back(
            AssetEntry{p, t, reinterpret_cast<const unsigned char*>(data.data()), data.size()});
    }
    void add_raw(std::string path, std::string data) {
        m_strings.push_back(std::move(path));
        const std::string& p = m_strings.back();
        m_strings.push_back(std::move(data));
        const std::string& d = m_strings.back();
        m_entries.push_back(
            AssetEntry{p, "text/html", reinterpret_cast<const unsigned char*>(d.data()), d.size()});
    }
    std::span<const AssetEntry> table() const { return m_entries; }

private:
    std::deque<std::string> m_strings;  // stable addresses for the views
    std::vector<AssetEntry> m_entries;
};

FixtureTable site() {
    FixtureTable t;
    t.add("/index.html", "text/html", "start page");
    t.add("/guide", "text/plain", "guide file");
    t.add("/guide.html", "text/html", "guide page");
    t.add("/about.html", "text/html", "about page");
    t.add("/about/index.html", "text/html", "about folder");
    t.add("/docs/index.html", "text/html", "docs folder");
    t.add("/assets/index-Ab12.js", "text/javascript", "console.log(1)");
    t.add("/assets/index-Cd34.css", "text/css", "body{}");
    t.add("/assets/icon-Ef56.svg", "image/svg+xml", "<svg/>");
    return t;
}

TEST(AssetLookup, TriesThePathThenHtmlThenFolderIndexThenTheStartPage) {
    const FixtureTable t = site();
    struct Row {
        const char* requested;
        const char* served;
        const char* body;
        const char* content_type;
    };
    const Row rows[] = {
        {"/", "/index.html", "start page", "text/html"},
        {"", "/index.html", "start page", "text/html"},
        {"/index.html", "/index.html", "start page", "text/html"},
        {"/guide", "/guide", "guide file", "text/plain"},      // exact path before ".html"
        {"/about", "/about.html", "about page", "text/html"},  // ".html" before folder index
        {"/docs", "/docs/index.html", "docs folder", "text/html"},
        {"/docs/", "/docs/index.html", "docs folder", "text/html"},
        {"/assets/index-Ab12.js", "/assets/index-Ab12.js", "console.log(1)", "text/javascript"},
        {"/assets/index-Cd34.css", "/assets/index-Cd34.css", "body{}", "text/css"},
        {"/assets/icon-Ef56.svg", "/assets/icon-Ef56.svg", "<svg/>", "image/svg+xml"},
        // Client-side routes and missing files get the start page.
        {"/invoices/42/edit", "/index.html", "start page", "text/html"},
        {"/assets/missing.js", "/index.html", "start page", "text/html"},
        {"/ASSETS/INDEX-AB12.JS", "/index.html", "start page", "text/html"},
        {"/assets/../index.html", "/index.html", "start page", "text/html"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.requested);
        const auto asset = lookup_asset(t.table(), row.requested);
        ASSERT_TRUE(asset.has_value());
        EXPECT_EQ(asset->path, row.served);
        EXPECT_EQ(asset->bytes, row.body);
        EXPECT_EQ(asset->content_type, row.content_type);
    }
}

TEST(AssetLookup, FailsWithoutAStartPage) {
    FixtureTable t;
    t.add("/assets/a.js", "text/javascript", "a");
    EXPECT_FALSE(lookup_asset(t.table(), "/").has_value());
    EXPECT_FALSE(lookup_asset(t.table(), "/missing").has_value());
    EXPECT_TRUE(lookup_asset(t.table(), "/assets/a.js").has_value());
    EXPECT_FALSE(lookup_asset({}, "/").has_value());
}

TEST(AssetLookup, UnpacksLargeAndEmptyFiles) {
    // Highly compressible input outgrows any first guess of the output size.
    std::string large(3 * 1024 * 1024, 'x');
    for (std::size_t i = 0; i < large.size(); i += 4096) large[i] = static_cast<char>('a' + i % 26);
    FixtureTable t;
    t.add("/index.html", "text/html", "");
    t.add("/big.js", "text/javascript", large);
    EXPECT_EQ(lookup_asset(t.table(), "/big.js")->bytes, large);
    EXPECT_EQ(lookup_asset(t.table(), "/")->bytes, "");
}

TEST(AssetLookup, RefusesDamagedEntries) {
    const std::string good = brotli(std::string(10000, 'q') + "tail");
    FixtureTable t;
    t.add_raw("/truncated.html", good.substr(0, good.size() / 2));
    t.add_raw("/trailing.html", good + "junk");
    t.add_raw("/garbage.html", "not brotli at all, clearly");
    t.add_raw("/good.html", good);
    EXPECT_FALSE(lookup_asset(t.table(), "/truncated.html").has_value());
    EXPECT_FALSE(lookup_asset(t.table(), "/trailing.html").has_value());
    EXPECT_FALSE(lookup_asset(t.table(), "/garbage.html").has_value());
    EXPECT_EQ(lookup_asset(t.table(), "/good.html")->bytes, std::string(10000, 'q') + "tail");
}

TEST(AssetLookup, RecognisesPages) {
    EXPECT_TRUE(is_html_path("/index.html"));
    EXPECT_TRUE(is_html_path("/docs/index.html"));
    EXPECT_FALSE(is_html_path("/assets/index-Ab12.js"));
    EXPECT_FALSE(is_html_path("/html"));
    EXPECT_FALSE(is_html_path("/page.htm"));
}

}  // namespace
}  // namespace tarvelo
