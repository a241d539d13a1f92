/*
 * Exercises the HTTP client against a local server, then the URL rules, the bundle hash and the
 * on-disk bundle cache. A request is answered in the background, but its result and callback
 * appear only when the test calls Pump, so each client test waits, pumps and then inspects the
 * request. The cache tests work in a temporary directory of their own and identify a stored bundle
 * by its name together with a hash.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/engine/Log.h"
#include "platform/http/BundleCache.h"
#include "platform/http/HttpClient.h"
#include "platform/http/UrlOpener.h"
#include "platform/http/LoopbackServer.h"

namespace tc::platform {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

// Pumps until the request is answered (or a few seconds have passed).
void AwaitAnswer(HttpClient& client, const HttpRequest& request) {
  // At most 100 waits of 50 ms, about five seconds. The loop can end with the request unanswered,
  // so the callers' later checks are what catch a timeout.
  for (int i = 0; i < 100 && !request.IsDone(); ++i) {
    client.WaitForAnswer(50ms);
    client.Pump();
  }
}

TEST(HttpClientTest, AnswersReachTheRequestOnlyThroughPump) {
  LoopbackServer server;
  server.Set("/hello", {200, "hi there"});
  HttpClient client;
  int calls = 0;
  auto request = client.Get(server.Url("/hello?r=1"), [&](const HttpRequest&) { ++calls; });
  ASSERT_TRUE(client.WaitForAnswer(5s));
  // Finished on the worker, but nothing shows until the main thread pumps.
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(calls, 0);
  client.Pump();
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(request->IsNetworkError());
  EXPECT_FALSE(request->IsHttpError());
  EXPECT_EQ(request->ResponseCode(), 200);
  EXPECT_EQ(request->Text(), "hi there");
  EXPECT_FLOAT_EQ(request->Progress(), 1.f);
  // The answer was registered for /hello, yet the recorded target keeps its query, which shows
  // that the client sends the query on.
  EXPECT_EQ(server.Hits(), std::vector<std::string>{"/hello?r=1"});
  EXPECT_EQ(client.InFlight(), 0);
}

TEST(HttpClientTest, FailuresAreToldApart) {
  LoopbackServer server;
  server.Set("/broken", {500, "oops"});
  HttpClient client;
  auto missing = client.Get(server.Url("/missing"));
  auto broken = client.Get(server.Url("/broken"));
  // A port nobody listens on: the server's own, once it is gone.
  std::string closedUrl;
  {
    // The inner scope destroys this server before the request is made, so its port has been closed
    // by then and the connection is refused.
    LoopbackServer gone;
    closedUrl = gone.Url("/x");
  }
  auto refused = client.Get(closedUrl);
  // The order of these waits doesn't matter: a request already answered by an earlier Pump skips
  // its loop.
  AwaitAnswer(client, *missing);
  AwaitAnswer(client, *broken);
  AwaitAnswer(client, *refused);

  // An HTTP error means a server replied with a failing status, and the reply's body stays
  // readable. A network error means no usable reply came, and the two flags exclude each other.
  EXPECT_TRUE(missing->IsHttpError());
  EXPECT_EQ(missing->ResponseCode(), 404);
  EXPECT_EQ(missing->Error(), "HTTP/404");
  EXPECT_TRUE(broken->IsHttpError());
  EXPECT_EQ(broken->Text(), "oops");
  EXPECT_TRUE(refused->IsNetworkError());
  EXPECT_FALSE(refused->IsHttpError());
  EXPECT_FALSE(refused->Error().empty());
}

TEST(HttpClientTest, ABodyOverTheCapFailsTheRequest) {
  struct Case {
    size_t body;
    size_t cap;
    bool fails;
  };
  LoopbackServer server;
  HttpClient client;
  // A cap of 0 means no limit, and a body exactly at the cap passes: 100 bytes under a cap of 100
  // succeed, 101 fail. The last case goes far beyond its cap.
  for (const Case& c : {Case{100, 0, false}, Case{100, 100, false}, Case{101, 100, true},
                        Case{300000, 1000, true}}) {
    SCOPED_TRACE(std::to_string(c.body) + " bytes, cap " + std::to_string(c.cap));
    const std::string path = "/body" + std::to_string(c.body);
    server.Set(path, {200, std::string(c.body, 'x')});
    HttpOptions options;
    options.maxBodyBytes = c.cap;
    auto request = client.Get(server.Url(path), options);
    AwaitAnswer(client, *request);
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->IsNetworkError(), c.fails);
    // An oversized body is dropped whole, not cut to the cap, so a caller can't mistake part of it
    // for the full answer.
    if (c.fails) {
      EXPECT_EQ(request->Error(), "body over " + std::to_string(c.cap) + " bytes");
      EXPECT_TRUE(request->Text().empty());
    } else {
      EXPECT_EQ(request->Text().size(), c.body);
    }
  }
}

TEST(HttpClientTest, WithoutLibcurlEveryRequestFailsAsANetworkError) {
  struct Case {
    const char* soname;
    const char* why;
  };
  // Not there at all; there but not libcurl.
  for (const Case& c : {Case{"libcurl-absent.so.4", "libcurl-absent.so.4"},
                        Case{"libm.so.6", "curl_global_init"}}) {
    SCOPED_TRACE(c.soname);
    LogCapture log;
    // Two clients share one log capture, so the count after the loop covers both of them.
    for (int i = 0; i < 2; ++i) {
      HttpClient client{std::string(c.soname)};
      int calls = 0;
      auto request = client.Get("https://cdn.example.com/x", [&](const HttpRequest&) { ++calls; });
      // A wait of zero is enough, because with no library the failure is ready without any network
      // work.
      ASSERT_TRUE(client.WaitForAnswer(0ms));
      EXPECT_FALSE(request->IsDone()) << "answers wait for Pump, as ever";
      client.Pump();
      ASSERT_TRUE(request->IsDone());
      EXPECT_EQ(calls, 1);
      EXPECT_TRUE(request->IsNetworkError());
      EXPECT_FALSE(request->IsHttpError());
      EXPECT_TRUE(request->Text().empty());
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(request->Error().rfind("HTTP is unavailable (", 0), 0u) << request->Error();
      EXPECT_NE(request->Error().find(c.why), std::string::npos) << request->Error();
      EXPECT_EQ(client.InFlight(), 0);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << "logged once, however many clients";
  }
}

TEST(UrlPolicyTest, OnlySecureAddressesOrThisMachine) {
  struct Case {
    const char* url;
    bool https;
    bool download;
  };
  // Downloads accept https anywhere, but plain http only for a loopback host. The scheme's case is
  // ignored, and the whole host must match: 127.0.0.1.evil.example merely begins like a loopback
  // address and is refused.
  const Case cases[] = {
      {"https://cdn.example.com/bundles/ruv_levels_1", true, true},
      {"HTTPS://cdn.example.com/x", true, true},
      {"http://cdn.example.com/x", false, false},
      {"http://127.0.0.1:8080/x", false, true},
      {"http://localhost/x", false, true},
      {"http://[::1]:9/x", false, true},
      {"http://127.0.0.1.evil.example/x", false, false},
      {"ftp://127.0.0.1/x", false, false},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
      {"", false, false},
      {"not a url", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsHttpsUrl(c.url), c.https);
    EXPECT_EQ(IsAllowedDownloadUrl(c.url), c.download);
  }
}

TEST(BundleHashTest, TextFormAndValidity) {
  // Upper-case digits are accepted, and the text form is always lower case, so one hash has one
  // spelling.
  const BundleHash h = BundleHash::Parse("0123456789ABCDEF0123456789abcdef");
  EXPECT_TRUE(h.IsValid());
  EXPECT_EQ(h.ToString(), "0123456789abcdef0123456789abcdef");
  // In turn: empty, all zeros, 31 digits, a non-hex final letter and 33 digits. Each gives the
  // invalid hash, which prints as 32 zeros.
  for (const char* bad : {"", "00000000000000000000000000000000", "0123456789abcdef0123456789abcde",
                          "0123456789abcdef0123456789abcdeg", "0123456789abcdef0123456789abcdef0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(BundleHash::Parse(bad).IsValid());
    EXPECT_EQ(BundleHash::Parse(bad).ToString(), std::string(32, '0'));
  }
  // SHA-256("abc") begins ba7816bf8f01cfea414140de5dae2223.
  EXPECT_EQ(BundleHash::Of("abc").ToString(), "ba7816bf8f01cfea414140de5dae2223");
}

class BundleCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs and different tests out of each other's
    // directories.
    root = std::filesystem::temp_directory_path() /
           ("tc-bundles-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::filesystem::path root;
};

TEST_F(BundleCacheTest, KeepsListsAndDropsVersionsPerBundle) {
  BundleCache cache(root);
  ASSERT_TRUE(cache.Ready());
  const BundleHash a = BundleHash::Of("first");
  const BundleHash b = BundleHash::Of("second");
  EXPECT_FALSE(cache.IsVersionCached("ruv_levels_1", a));
  ASSERT_TRUE(cache.Store("ruv_levels_1", a, "first"));
  ASSERT_TRUE(cache.Store("ruv_levels_1", b, "second"));
  // The same hash under a second name is a separate entry, so clearing it from the first bundle
  // must leave this one in place.
  ASSERT_TRUE(cache.Store("other", a, "first"));
  EXPECT_EQ(cache.Load("ruv_levels_1", b), "second");
  EXPECT_EQ(cache.CachedVersions("ruv_levels_1").size(), 2u);
  EXPECT_TRUE(cache.ClearCachedVersion("ruv_levels_1", a));
  EXPECT_EQ(cache.CachedVersions("ruv_levels_1"), std::vector<BundleHash>{b});
  EXPECT_TRUE(cache.IsVersionCached("other", a));
  // A default hash is invalid and can't serve as a version, so storing under it is refused.
  EXPECT_FALSE(cache.Store("ruv_levels_1", BundleHash(), "no version"));
}

TEST_F(BundleCacheTest, NamesNeverLeaveTheRoot) {
  for (const char* name : {"..", ".", "../outside", "a/b", "a\\b", ".hidden", "", "x y"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(BundleCache::IsSafeName(name));
  }
  for (const char* name : {"ruv_levels_1", "Chapter-2.bundle", "a"}) {
    EXPECT_TRUE(BundleCache::IsSafeName(name)) << name;
  }
  // The cache sits one level below the test's root, so a name that climbed out would land at root
  // / "escaped", where the test can look for it and TearDown removes it.
  BundleCache cache(root / "inner");
  const BundleHash h = BundleHash::Of("x");
  EXPECT_FALSE(cache.Store("../escaped", h, "x"));
  EXPECT_FALSE(std::filesystem::exists(root / "escaped"));
  EXPECT_FALSE(cache.Load("..", h));
  EXPECT_TRUE(cache.CachedVersions("../inner").empty());
}

}  // namespace
}  // namespace tc::platform
