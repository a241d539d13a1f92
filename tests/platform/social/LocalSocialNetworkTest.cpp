#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/ProcessesTogether.h"
#include "platform/social/LocalSocialNetwork.h"

namespace tc::platform {
namespace {

// Two requests without ids: seeded twice, they would be four.
constexpr const char* kScript = R"({
  "account": "1001",
  "accounts": [{"id": "1001", "name": "Ada"}, {"id": "1002", "name": "Bo"}],
  "friendships": [["1001", "1002"]],
  "requests": [{"to": "1001", "element": {"data": "life"}},
               {"to": "1001", "element": {"data": "life"}}]})";

// Game instances started side by side open the machine's social file at the same moment: each
// open succeeds, and the file's requests are seeded once.
TEST(LocalSocialNetworkFile, InstancesOpeningANewFileTogetherAllSucceedAndSeedItOnce) {
  const auto open = [](const std::string& path) {
    LocalSocialNetwork net;
    std::string error;
    if (net.Open(path, SocialScript::Parse(kScript, "test"), &error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  };
  const auto seededOnce = [&](const std::string& path) {
    LocalSocialNetwork net;
    std::string error;
    return net.Open(path, SocialScript::Parse(kScript, "test"), &error) &&
           net.RequestCount("1001") == 2;
  };
  EXPECT_EQ(tc::testing::FirstRoundOpeningTogetherFailed("social_together.db", 8, 6, open, seededOnce), -1);
}

}  // namespace
}  // namespace tc::platform
