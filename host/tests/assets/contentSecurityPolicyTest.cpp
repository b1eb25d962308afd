#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/contentSecurityPolicy.h"

namespace tarvelo {
namespace {

TEST(ContentSecurityPolicy, ListsTheFiveDirectivesInOrder) {
    EXPECT_EQ(content_security_policy({}, "http://ipc.localhost"),
              "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
              "script-src 'self'; connect-src ipc: http://ipc.localhost");
}

TEST(ContentSecurityPolicy, AddsScriptHashesToScriptSrcOnly) {
    const std::vector<std::string> hashes{"'sha256-one'", "'sha256-two'"};
    EXPECT_EQ(content_security_policy(hashes, "'self'"),
              "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
              "script-src 'self' " +
                  hashes[0] + " " + hashes[1] + "; connect-src ipc: 'self'");
}

TEST(ContentSecurityPolicy, LeavesConnectSrcAloneWithoutAnOrigin) {
    const std::string policy = content_security_policy({}, "");
    EXPECT_TRUE(policy.ends_with("; connect-src ipc:")) << policy;
}

}  // namespace
}  // namespace tarvelo
