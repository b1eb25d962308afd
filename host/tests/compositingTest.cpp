#include <gtest/gtest.h>

#include "platform/compositing.h"

namespace tarvelo::platform {
namespace {

TEST(Compositing, FollowsWhatTheMachineCanDoUnlessOverridden) {
    struct Case {
        const char* what;
        GraphicsFacts facts;
        Compositing expected;
    };
    const std::vector<Case> cases = {
        {"no render node: software only", {}, Compositing::Never},
        {"a GPU's render node", {std::nullopt, {"i915"}}, Compositing::Always},
        {"a render node whose driver cannot be read",
         {std::nullopt, {"unknown"}},
         Compositing::Always},
        {"only a virtual GEM node", {std::nullopt, {"vgem"}}, Compositing::Never},
        {"only a virtual display node", {std::nullopt, {"vkms"}}, Compositing::Never},
        {"a virtual node beside a GPU", {std::nullopt, {"vgem", "amdgpu"}}, Compositing::Always},
        {"GL forced to software", {std::nullopt, {"i915"}, "1"}, Compositing::Never},
        {"GL software flag switched off", {std::nullopt, {"i915"}, "0"}, Compositing::Always},
        {"GL software flag empty", {std::nullopt, {"i915"}, ""}, Compositing::Always},
        {"llvmpipe asked for",
         {std::nullopt, {"i915"}, std::nullopt, "llvmpipe"},
         Compositing::Never},
        {"softpipe asked for",
         {std::nullopt, {"nouveau"}, std::nullopt, "softpipe"},
         Compositing::Never},
        {"a hardware gallium driver",
         {std::nullopt, {"amdgpu"}, std::nullopt, "radeonsi"},
         Compositing::Always},
        {"always overrides no GPU", {"always", {}}, Compositing::Always},
        {"always overrides forced software", {"always", {}, "1", "llvmpipe"}, Compositing::Always},
        {"never overrides a GPU", {"never", {"i915"}}, Compositing::Never},
        {"auto decides from the GPU", {"auto", {"i915"}}, Compositing::Always},
        {"auto decides from no GPU", {"auto", {}}, Compositing::Never},
        {"an unknown word decides from the machine", {"fast", {"i915"}}, Compositing::Always},
        {"words are exact", {"Never", {"i915"}}, Compositing::Always},
    };
    for (const auto& c : cases) EXPECT_EQ(choose_compositing(c.facts), c.expected) << c.what;
}

}  // namespace
}  // namespace tarvelo::platform
