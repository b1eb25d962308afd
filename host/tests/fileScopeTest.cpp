/*
 * Checks which paths FileScope lets through, using real folders and symlinks in a temporary tree.
 * The fixture gives the scope its allowed folders and one refused folder, then plants links inside
 * the data folder for the tests to resolve through. The table covers check() alone; later tests
 * add grant(), which opens one exact path but does not override the refused folder. The last test
 * covers is_within(), which compares paths component by component.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "services/fs/fileScope.h"
#include "tempFolders.h"

namespace tarvelo::fs_service {
namespace {

namespace fs = std::filesystem;

class FileScopeTest : public ::testing::Test {
protected:
    // The first list holds the allowed roots, the second the roots that stay refused even when a
    // grant names a path inside them. The cache folder is in neither, so a row can expect its
    // refusal.
    FileScopeTest()
        : m_scope({*m_temp.folders.data, *m_temp.folders.config, *m_temp.folders.state},
                  {*m_temp.folders.webview_profile}) {
        fs::create_directories(data() / "backups");
        // Links the page could try to write through.
        fs::create_symlink(m_temp.outside / "victim.txt", data() / "final-link.txt");
        fs::create_symlink(m_temp.outside, data() / "parent-link");
        fs::create_symlink(data() / "backups", data() / "inner-link");
        // missing-dir is never created, so this link dangles. A path through it must be refused,
        // not taken for a new subfolder of data.
        fs::create_symlink(m_temp.outside / "missing-dir", data() / "dangling-parent");
        std::ofstream(m_temp.outside / "victim.txt") << "keep";
    }
    fs::path data() const { return *m_temp.folders.data; }

    // Must stay declared before m_scope: members are built in declaration order, and m_scope's
    // initializer reads these folders.
    testing::TempFolders m_temp;
    FileScope m_scope;
};

TEST_F(FileScopeTest, AllowsOnlyCanonicalPathsInsideTheApplicationFolders) {
    const fs::path d = data();
    const fs::path out = m_temp.outside;
    struct Row {
        const char* name;
        fs::path path;
        bool allowed;
    };
    // The escape through nope has five ".." where the plain one has four, because the first only
    // cancels nope.
    const Row rows[] = {
        {"inside", d / "backups/backup-a@b.c-2026-01-01.json", true},
        {"the folder itself", d, true},
        {"a new subfolder", d / "new/deeper/file.txt", true},
        {"dot-dot staying inside", d / "backups/../x.json", true},
        {"dot-dot escape", d / "../../../../outside/x.txt", false},
        {"dot-dot escape through a missing folder", d / "nope/../../../../../outside/x.txt", false},
        {"symlinked final component pointing outside", d / "final-link.txt", false},
        {"symlinked parent pointing outside", d / "parent-link/x.txt", false},
        {"symlink pointing inside", d / "inner-link/x.json", true},
        {"dangling symlinked parent", d / "dangling-parent/x.txt", false},
        {"web-view profile", *m_temp.folders.webview_profile / "localstorage/x.sqlite3", false},
        {"web-view profile itself", *m_temp.folders.webview_profile, false},
        {"web-view profile through dot-dot", d / "../../state/app/webview/x", false},
        {"prefix that is not a parent", fs::path(d.string() + "-other") / "x.txt", false},
        {"outside", out / "x.txt", false},
        {"relative", "backups/x.json", false},
        {"NUL inside", fs::path(d.string() + "/x.txt" + std::string(1, '\0') + "/../y.txt"), false},
        {"spaces and non-ASCII inside", d / "Rechnungen März/Ünïcødé file €.pdf", true},
        {"config folder", *m_temp.folders.config / "x.json", true},
        {"cache folder not in this scope", *m_temp.folders.cache / "x", false},
    };
    for (const Row& row : rows) {
        auto checked = m_scope.check(row.path);
        EXPECT_EQ(bool(checked), row.allowed) << row.name << ": " << row.path;
        // The second condition keeps error() from being called on a success, since a failed
        // EXPECT_EQ does not end the test. The message quotes the path as it was asked for, not as
        // resolved.
        if (!row.allowed && !checked) {
            EXPECT_EQ(checked.error().message, "forbidden path: " + row.path.string());
        }
    }
}

TEST_F(FileScopeTest, ReturnsTheResolvedPath) {
    auto checked = m_scope.check(data() / "inner-link/../x.json");
    ASSERT_TRUE(checked);
    // x.json does not exist, and canonical() fails on a missing path, so only the folder is
    // canonicalized here.
    EXPECT_EQ(checked.value(), fs::canonical(data()) / "x.json");
}

TEST_F(FileScopeTest, GrantsExactlyThePathChosenInTheDialog) {
    const fs::path chosen = m_temp.outside / "Documents/Invoice INV-0001 é.pdf";
    fs::create_directories(chosen.parent_path());
    EXPECT_FALSE(m_scope.check(chosen));
    m_scope.grant(chosen);
    EXPECT_TRUE(m_scope.check(chosen));
    EXPECT_TRUE(m_scope.check(m_temp.outside / "Documents/./Invoice INV-0001 é.pdf"));
    // Neighbours and the folder stay closed.
    EXPECT_FALSE(m_scope.check(m_temp.outside / "Documents/Invoice INV-0002.pdf"));
    EXPECT_FALSE(m_scope.check(chosen.parent_path()));
    // The granted path is a text prefix of this one, so a plain string comparison would wrongly
    // accept it.
    EXPECT_FALSE(m_scope.check(chosen.string() + ".bak"));
}

TEST_F(FileScopeTest, NeverGrantsTheWebViewProfile) {
    const fs::path inside_profile = *m_temp.folders.webview_profile / "x";
    m_scope.grant(inside_profile);
    EXPECT_FALSE(m_scope.check(inside_profile));
}

TEST(IsWithin, ComparesWholeComponents) {
    EXPECT_TRUE(is_within("/a/b/c", "/a/b"));
    EXPECT_TRUE(is_within("/a/b", "/a/b"));
    // The trailing slash gives the path an empty last component, which must not count as one more
    // level to match.
    EXPECT_TRUE(is_within("/a/b", "/a/b/"));
    EXPECT_FALSE(is_within("/a/bc", "/a/b"));
    EXPECT_FALSE(is_within("/a", "/a/b"));
}

}  // namespace
}  // namespace tarvelo::fs_service
