// Checks on the table generated from the built interface, and on the packer's
// choice of content types.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "assets/assetLookup.h"
#include "contentTypes.h"

namespace tarvelo {
namespace {

TEST(EmbeddedAssets, EveryEntryUnpacksUnderAnAbsolutePath) {
    const auto table = embedded_assets();
    ASSERT_FALSE(table.empty());
    std::set<std::string_view> seen;
    for (const auto& entry : table) {
        SCOPED_TRACE(std::string(entry.path));
        EXPECT_TRUE(entry.path.starts_with('/'));
        EXPECT_EQ(entry.path.find('\\'), std::string_view::npos);
        EXPECT_TRUE(seen.insert(entry.path).second) << "duplicate path";
        EXPECT_TRUE(decompress_asset(entry).has_value());
        EXPECT_EQ(entry.content_type, pack::content_type_for(entry.path));
    }
}

TEST(EmbeddedAssets, StartPageAndEveryFileItLinksAreInTheTable) {
    const auto page = lookup_asset(embedded_assets(), "/");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->path, "/index.html");
    EXPECT_EQ(page->content_type, "text/html");
    EXPECT_NE(page->bytes.find("<html"), std::string::npos);

    // src="/assets/..." and href="/assets/..." of the page must resolve to themselves,
    // not fall back to the start page.
    const std::regex link(R"re((?:src|href)="(/assets/[^"]+)")re");
    int links = 0;
    for (std::sregex_iterator it(page->bytes.begin(), page->bytes.end(), link), end; it != end;
         ++it) {
        const std::string path = (*it)[1];
        SCOPED_TRACE(path);
        const auto* entry = find_asset(embedded_assets(), path);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->path, path);
        ++links;
    }
    EXPECT_GT(links, 0);
}

TEST(PackerContentTypes, FollowTheExtension) {
    const std::pair<const char*, const char*> rows[] = {
        {"/index.html", "text/html"},
        {"/assets/index-Bn3r0uT4.js", "text/javascript"},
        {"/assets/worker.mjs", "text/javascript"},
        {"/assets/index-X1.css", "text/css"},
        {"/assets/icon-IDiQtMag.svg", "image/svg+xml"},
        {"/assets/logo.PNG", "image/png"},
        {"/assets/photo.jpeg", "image/jpeg"},
        {"/assets/photo.jpg", "image/jpeg"},
        {"/assets/font.woff2", "font/woff2"},
        {"/favicon.ico", "image/vnd.microsoft.icon"},
        {"/assets/index.js.map", "application/json"},
        {"/assets/README", "application/octet-stream"},
        {"/v1.2/README", "application/octet-stream"},
        {"/assets/archive.tar.gz", "application/octet-stream"},
    };
    for (const auto& [path, type] : rows) {
        SCOPED_TRACE(path);
        EXPECT_EQ(pack::content_type_for(path), type);
    }
}

}  // namespace
}  // namespace tarvelo
