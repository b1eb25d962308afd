#pragma once

// A service on a fresh temporary folder, and helpers that turn replies into
// text or parsed JSON with the failure shown when a call did not succeed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "services/sql/sqlService.h"

namespace tarvelo::sql::test {

inline constexpr const char* main_db = "sqlite:invoice-generator.db";

class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvelo-sql-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The reply text of a call that must succeed.
inline std::string ok(const Result<std::string>& result) {
    EXPECT_TRUE(result.ok()) << "failed with: " << (result.ok() ? "" : result.error().message);
    return result.ok() ? result.value() : std::string("<failed>");
}

// The error text of a call that must fail.
inline std::string failure(const Result<std::string>& result) {
    EXPECT_FALSE(result.ok()) << "unexpectedly succeeded with: "
                              << (result.ok() ? result.value() : "");
    return result.ok() ? std::string("<succeeded>") : result.error().message;
}

// Parsed with key order kept, so tests can see the order of row keys.
inline nlohmann::ordered_json parsed(const Result<std::string>& result) {
    return nlohmann::ordered_json::parse(ok(result));
}

class SqlServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_service = std::make_unique<SqlService>(m_temp.path() / "app");
        ASSERT_EQ(ok(m_service->load(main_db)), std::string("\"") + main_db + "\"");
    }

    std::string run(const std::string& query, const Json& values = Json::array()) {
        return ok(m_service->execute(main_db, query, values));
    }
    std::string rows(const std::string& query, const Json& values = Json::array()) {
        return ok(m_service->select(main_db, query, values));
    }

    TempFolder m_temp;
    std::unique_ptr<SqlService> m_service;
};

}  // namespace tarvelo::sql::test
