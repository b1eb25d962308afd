#include "services/sql/sqlConfinement.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace tarvelo::sql {
namespace {

// Which values a pragma may be given.
enum class Value {
    ReadOnly,  // only read ("PRAGMA name")
    Listed,    // read, or set to the one listed value
    Any,       // a read-only pragma whose argument names a table or index
};

struct PragmaRule {
    std::string_view name;
    Value value;
    std::string_view allowed = {};
};

// Each line says who needs it. A new need adds a line here, with its reason.
constexpr std::array pragma_rules{
    // The interface (both variants) switches the database to WAL at start.
    PragmaRule{"journal_mode", Value::Listed, "wal"},
    // ... and syncs less often, which WAL keeps safe.
    PragmaRule{"synchronous", Value::Listed, "normal"},
    // The service turns both on itself; reading them shows they hold.
    PragmaRule{"foreign_keys", Value::ReadOnly},
    PragmaRule{"busy_timeout", Value::ReadOnly},
    // The schema checks compare the tables a migration made with the
    // description (as pragma_table_info(?) and friends).
    PragmaRule{"table_info", Value::Any},
    PragmaRule{"foreign_key_list", Value::Any},
    PragmaRule{"index_list", Value::Any},
    PragmaRule{"index_info", Value::Any},
    PragmaRule{"index_xinfo", Value::Any},
};

// Functions no statement from the page may call, although SQLite has them.
constexpr std::array refused_functions{
    std::string_view("fts3_tokenizer"),
    std::string_view("load_extension"),
};

bool same_text(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

int pragma_verdict(const char* name, const char* value) {
    if (name == nullptr) return SQLITE_DENY;
    const auto rule = std::find_if(pragma_rules.begin(), pragma_rules.end(),
                                   [&](const PragmaRule& r) { return same_text(r.name, name); });
    if (rule == pragma_rules.end()) return SQLITE_DENY;
    if (value == nullptr || rule->value == Value::Any) return SQLITE_OK;
    return rule->value == Value::Listed && same_text(rule->allowed, value) ? SQLITE_OK
                                                                           : SQLITE_DENY;
}

int authorize(void*, int action, const char* first, const char* second, const char*, const char*) {
    switch (action) {
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
        case SQLITE_CREATE_VTABLE:
        case SQLITE_DROP_VTABLE:
            return SQLITE_DENY;
        case SQLITE_PRAGMA:
            return pragma_verdict(first, second);
        case SQLITE_FUNCTION: {
            const std::string_view name = second != nullptr ? second : "";
            const bool refused =
                std::any_of(refused_functions.begin(), refused_functions.end(),
                            [&](std::string_view f) { return same_text(f, name); });
            return refused ? SQLITE_DENY : SQLITE_OK;
        }
        default:
            return SQLITE_OK;
    }
}

}  // namespace

bool confine(sqlite3* db) {
    struct Setting {
        int option;
        int value;
    };
    constexpr Setting settings[] = {
        {SQLITE_DBCONFIG_ENABLE_FKEY, 1},           {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
        {SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0}, {SQLITE_DBCONFIG_DEFENSIVE, 1},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
    };
    for (const auto& setting : settings) {
        int now = -1;
        if (sqlite3_db_config(db, setting.option, setting.value, &now) != SQLITE_OK ||
            now != setting.value)
            return false;
    }
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, max_value_bytes);
    return sqlite3_set_authorizer(db, authorize, nullptr) == SQLITE_OK;
}

}  // namespace tarvelo::sql
