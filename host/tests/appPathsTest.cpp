#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/appPaths.h"

namespace tarvelo {
namespace {

constexpr const char* variables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                     "XDG_STATE_HOME"};

// Sets exactly the given variables (the others unset) and restores them after.
class Environment {
public:
    explicit Environment(const std::map<std::string, std::string>& values) {
        for (const char* name : variables) {
            if (const char* old = std::getenv(name)) m_saved[name] = old;
            unsetenv(name);
        }
        for (const auto& [name, value] : values) setenv(name.c_str(), value.c_str(), 1);
    }
    ~Environment() {
        for (const char* name : variables) unsetenv(name);
        for (const auto& [name, value] : m_saved) setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::map<std::string, std::string> m_saved;
};

std::optional<std::string> text(const std::optional<std::filesystem::path>& path) {
    if (!path) return std::nullopt;
    return path->string();
}

struct PathCase {
    std::map<std::string, std::string> environment;
    std::optional<std::string> data, config, cache, state, webview;
};

TEST(AppPaths, FollowXdgVariablesThenHome) {
    const std::string id = "com.tarvelo.invoicegenerator";
    const std::vector<PathCase> cases = {
        {{{"HOME", "/home/ann"}},
         "/home/ann/.local/share/" + id,
         "/home/ann/.config/" + id,
         "/home/ann/.cache/" + id,
         "/home/ann/.local/state/" + id,
         "/home/ann/.local/state/" + id + "/webview"},
        {{{"HOME", "/home/ann"},
          {"XDG_DATA_HOME", "/d"},
          {"XDG_CONFIG_HOME", "/c"},
          {"XDG_CACHE_HOME", "/k"},
          {"XDG_STATE_HOME", "/s"}},
         "/d/" + id,
         "/c/" + id,
         "/k/" + id,
         "/s/" + id,
         "/s/" + id + "/webview"},
        // Empty or relative XDG values are ignored, as the base-directory rules say.
        {{{"HOME", "/h"}, {"XDG_DATA_HOME", ""}, {"XDG_STATE_HOME", "relative/state"}},
         "/h/.local/share/" + id,
         "/h/.config/" + id,
         "/h/.cache/" + id,
         "/h/.local/state/" + id,
         "/h/.local/state/" + id + "/webview"},
        // Without HOME only the set XDG variables give a folder.
        {{{"XDG_DATA_HOME", "/d"}},
         "/d/" + id,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {{}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {{{"HOME", "not/absolute"}},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt},
    };
    for (const auto& item : cases) {
        Environment environment(item.environment);
        EXPECT_EQ(text(app_data_dir()), item.data);
        EXPECT_EQ(text(app_config_dir()), item.config);
        EXPECT_EQ(text(app_cache_dir()), item.cache);
        EXPECT_EQ(text(app_state_dir()), item.state);
        EXPECT_EQ(text(webview_profile_dir()), item.webview);
    }
}

}  // namespace
}  // namespace tarvelo
