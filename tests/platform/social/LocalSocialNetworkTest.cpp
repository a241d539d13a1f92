/*
 * Checks two things about the local social network: that its database file stands up to several
 * instances opening it at once, and that its script is refused with a precise message when a
 * member has the wrong type. The first goes through a shared helper that is given one function to
 * open the file and another to judge the result. The second feeds small scripts to the parser and
 * compares the complete error text.
 */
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
  // Opens and closes the file in one go, as the network lives only inside the call. Only true or
  // false goes back to the helper, so the reason for a failure is printed here.
  const auto open = [](const std::string& path) {
    LocalSocialNetwork net;
    std::string error;
    if (net.Open(path, SocialScript::Parse(kScript, "test"), &error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  };
  // Opens the file once more with the same script, so it also proves that a later open adds
  // nothing: the count must still be 2.
  const auto seededOnce = [&](const std::string& path) {
    LocalSocialNetwork net;
    std::string error;
    return net.Open(path, SocialScript::Parse(kScript, "test"), &error) &&
           net.RequestCount("1001") == 2;
  };
  // The helper gives the round that failed, and -1 when none did.
  EXPECT_EQ(tc::testing::FirstRoundOpeningTogetherFailed("social_together.db", 8, 6, open, seededOnce), -1);
}

// A member of the wrong type is refused with the file and the member named, never with a bare
// message of the JSON library.
TEST(SocialScriptTest, AWronglyTypedMemberNamesTheFileAndTheMember) {
  struct Case {
    const char* script;
    const char* field;
  };
  // Paths count list entries from 0. A null is refused like any other wrong type, not treated as
  // left out, and 0.5 is not rounded. The last value, 4294967296, is a whole number but too large:
  // cut to 32 bits it would turn into 0 and pass as valid, so the range has to be checked before
  // narrowing.
  const Case cases[] = {
      {R"({"accounts": [{"id": "1001", "name": 5}]})", "accounts[0].name: a text is needed"},
      {R"({"accounts": [{"id": 1001}]})", "accounts[0].id: a text is needed"},
      {R"({"accounts": [{"id": "1001", "plays": "yes"}]})",
       "accounts[0].plays: true or false is needed"},
      {R"({"accounts": ["1001"]})", "accounts[0]: an object is needed"},
      {R"({"accounts": {"id": "1001"}})", "accounts: a list is needed"},
      {R"({"accounts": [{"id": "1001"}], "account": 1001})", "account: a text is needed"},
      {R"({"accounts": [{"id": "1001"}], "friendships": "all"})", "friendships: a list is needed"},
      {R"({"accounts": [{"id": "1001"}], "requests": [{"to": 1001, "element": {}}]})",
       "requests[0].to: a text is needed"},
      {R"({"accounts": [{"id": "1001"}], "scripted": [{"from": "1001", "data": "x", "afterMs": "soon"}]})",
       "scripted[0].afterMs: a whole number is needed"},
      {R"({"accounts": [{"id": "1001"}], "defaultDelayMs": 0.5})",
       "defaultDelayMs: a whole number is needed"},
      {R"({"accounts": [{"id": "1001"}], "delays": [1]})",
       "delays: an object by Graph path is needed"},
      {R"({"accounts": [{"id": "1001"}], "errors": {"me": false}})", "errors.me: a text is needed"},
      {R"({"accounts": [{"id": "1001"}], "login": true})", "login: a text is needed"},
      {R"({"accounts": [{"id": "1001"}], "dialog": null})", "dialog: a text is needed"},
      {R"({"accounts": [{"id": "1001"}], "tokenLifetimeMs": "1h"})",
       "tokenLifetimeMs: a whole number is needed"},
      {R"({"accounts": [{"id": "1001"}], "logoutFrames": 4294967296})",
       "logoutFrames: 0 to 2147483647 frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    try {
      SocialScript::Parse(c.script, "services/social.json");
      // Reached only if the parser took the script. It records a failure and lets the loop go on
      // to the next case.
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
      // Compares the whole message. An exception straight from the JSON library would be caught as
      // well, but its text would not match.
      EXPECT_EQ(std::string(e.what()), std::string("services/social.json: ") + c.field);
    }
  }
  // A script without "account", friendships or delays is enough, so the refusals above come from
  // the wrong types and not from what those scripts leave out.
  EXPECT_NO_THROW(
      SocialScript::Parse(R"({"accounts": [{"id": "1001", "name": "Ada", "plays": false}]})", "f"));
}

}  // namespace
}  // namespace tc::platform
