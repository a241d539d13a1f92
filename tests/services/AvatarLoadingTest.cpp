/*
 * Follows a user's picture from request to screen, against a local picture server. A loader asks
 * the one shared controller for a user id, the controller downloads the file through the HTTP
 * client, and the decoder turns it into pixels on its own thread; results arrive only when the
 * test pumps the client and the decoder. The controller keeps one entry per id with a use count
 * and a release count, which decide what may be evicted. The controller must be started before
 * rows ask for pictures. Later tests take the same path through the login window and check the
 * parsing of picture scripts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Template.h"
#include "platform/http/HttpClient.h"
#include "platform/http/PictureServer.h"
#include "platform/present/Canvas.h"
#include "platform/present/PictureDecoder.h"
#include "platform/present/PictureFiles.h"
#include "services/AvatarLoading.h"
#include "ui/windows/NimbrelLoginWindow.h"

namespace tc {
namespace {

using namespace std::chrono_literals;
using platform::GameObject;
using platform::testing::PictureFiles;

// The only default avatar the controller is given, so a row that falls back can show nothing else.
constexpr const char* kBust = "👤";

class AvatarLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.emplace();
    previousClient = platform::HttpClient::SetCurrent(&client);
    previousDecoder = platform::PictureDecoder::SetCurrent(&decoder);
  }
  // The engine goes first, taking the components with it while the client and decoder they work
  // with are still current. Only then are the previous ones restored.
  void TearDown() override {
    engine.reset();
    platform::HttpClient::SetCurrent(previousClient);
    platform::PictureDecoder::SetCurrent(previousDecoder);
    server.Stop();
  }

  // Builds the controller on an inactive object, so that its address, default avatar and timeout
  // are set before activation wakes it.
  AvatarLoadingController& Start(platform::PictureScript script = {}, int32_t timeoutMs = 10000) {
    // A fatal assertion cannot be used in a function that returns a value, so a server that fails
    // to start is reported and the test carries on.
    EXPECT_TRUE(server.Start(std::move(script)));
    GameObject* app = GameObject::Create("Application");
    app->SetActive(false);
    auto* c = app->AddComponent<AvatarLoadingController>();
    c->pictureBaseUrl = server.BaseUrl();
    c->defaultAvatars = {kBust};
    c->timeoutMs = timeoutMs;
    app->SetActive(true);
    controller = c;
    return *c;
  }

  // One row on screen, with every loading report its loader has made, in order.
  struct View {
    platform::Image* image;
    AvatarLoader* loader;
    std::vector<bool> loading;
  };
  View& Row() {
    GameObject* o = GameObject::Create("Row" + std::to_string(rows.size()));
    auto* image = o->AddComponent<platform::Image>();
    // A tint other than white, so tests can see whether showing a picture changed it.
    image->color = {0.35f, 0.42f, 0.55f, 1.f};
    // Each view has its own allocation, so its address holds while the vector grows. The listener
    // below and the tests keep references to it.
    rows.push_back(std::make_unique<View>(View{image, nullptr, {}}));
    View& v = *rows.back();
    // Listen before Awake so the first report is seen too.
    o->SetActive(false);
    v.loader = o->AddComponent<AvatarLoader>();
    v.loader->loadingProcess.AddListener([&v](const bool& on) { v.loading.push_back(on); });
    o->SetActive(true);
    return v;
  }

  // Hands every answer over, downloads and decoded pictures, as frames would.
  void Settle() {
    // A finished download can start a decode, so both counts must reach zero before the loop
    // stops. The limit of 400 rounds lets a stuck request end in a failed check instead of a hang.
    for (int i = 0; i < 400 && (client.InFlight() > 0 || decoder.InFlight() > 0); ++i) {
      if (client.InFlight() > 0) client.WaitForAnswer(50ms);
      client.Pump();
      if (decoder.InFlight() > 0) decoder.WaitForAnswer(50ms);
      decoder.Pump();
    }
  }

  // Optional so that it can be destroyed and rebuilt within a test. Being declared first, it would
  // otherwise outlive the client, decoder and server, which is why TearDown resets it by hand.
  std::optional<platform::Engine> engine;
  platform::HttpClient client;
  platform::HttpClient* previousClient = nullptr;
  platform::PictureDecoder decoder;
  platform::PictureDecoder* previousDecoder = nullptr;
  platform::PictureServer server;
  AvatarLoadingController* controller = nullptr;
  std::vector<std::unique_ptr<View>> rows;
};

TEST_F(AvatarLoadingTest, TwoRowsShowingOneUserShareOneDownload) {
  platform::PictureScript script;
  script.pictures["1002"].color = "#4a90d9";
  Start(script);
  View& a = Row();
  View& b = Row();
  a.loader->RefreshByFacebookId("1002");
  b.loader->RefreshByFacebookId("1002");
  EXPECT_TRUE(a.loader->IsWaiting());
  // Two rows are waiting but the count is 1, held for the download itself. The rows are counted
  // once the picture is handed to them, which gives 2 below.
  EXPECT_EQ(controller->Find("1002")->UseIndex(), 1);  // loading
  Settle();

  EXPECT_EQ(server.Hits(), std::vector<std::string>{"/1002/picture?width=150&height=150"});
  const TextureInfo* e = controller->Find("1002");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->UseIndex(), 2);
  ASSERT_NE(e->textureOrNull, nullptr);
  EXPECT_EQ(e->textureOrNull->width, 150);
  EXPECT_EQ(e->textureOrNull->height, 150);
  // The decoded pixels are the served colour, RGBA.
  const auto& px = *e->textureOrNull->rgba;
  EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), (std::vector<int>{0x4a, 0x90, 0xd9, 0xff}));
  for (View* v : {&a, &b}) {
    EXPECT_EQ(v->image->Sprite(), "avatar/1002");
    EXPECT_EQ(v->image->color, platform::Color::White());  // a photo is not tinted
    // The first report comes on activation, the second from the refresh, and the last when the
    // picture arrives.
    EXPECT_EQ(v->loading, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(v->loader->IsWaiting());
  }
  // A third row finds it in the cache: no request, shown at once.
  View& c = Row();
  c.loader->RefreshByFacebookId("1002");
  EXPECT_EQ(c.image->Sprite(), "avatar/1002");
  EXPECT_EQ(server.HitsOf("1002"), 1);
  // The entry pointer taken earlier still refers to the same entry, now with a third row counted.
  EXPECT_EQ(e->UseIndex(), 3);
}

TEST_F(AvatarLoadingTest, ARowThatChangesUserWhileLoadingCountsNoUseForTheFirst) {
  Start();
  View& a = Row();
  a.loader->RefreshByFacebookId("1002");
  // The answer for 1002 is still on its way. It will be cached when it comes, but must neither be
  // shown by this row nor counted as used by it.
  a.loader->RefreshByFacebookId("1003");
  Settle();
  const TextureInfo* first = controller->Find("1002");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->UseIndex(), 0);
  EXPECT_TRUE(first->IsUnused());
  EXPECT_EQ(controller->Find("1003")->UseIndex(), 1);
  EXPECT_EQ(a.image->Sprite(), "avatar/1003");
  // Leaving the row releases its user once.
  platform::Destroy(&a.loader->GetGameObject());
  // Destruction takes effect during a frame, so the release is visible only after one has run.
  engine->Frame(0.016f);
  EXPECT_EQ(controller->Find("1003")->UseIndex(), 0);
  // This counts releases: 1003 was shown once and let go once.
  EXPECT_EQ(controller->Find("1003")->timestampIndex, 1);
}

TEST_F(AvatarLoadingTest, TheThirtyThirdPictureEvictsTheTwoLeastReleased) {
  Start();
  // Asked of the controller directly, with no rows, so no entry is left in use and all 32 can be
  // evicted.
  for (int i = 0; i < 32; ++i) controller->LoadTextureByFacebookId(std::to_string(2000 + i));
  Settle();
  ASSERT_EQ(controller->Entries().size(), 32u);
  // Every one was shown and released; 2005 and 2017 least often.
  for (int i = 0; i < 32; ++i) {
    const std::string id = std::to_string(2000 + i);
    // Uses and releases are balanced, so each use count returns to 0 and only the number of
    // releases differs: 1 for two ids, 3 for the rest.
    const int times = (i == 5 || i == 17) ? 1 : 3;
    for (int k = 0; k < times; ++k) {
      controller->SetUsed(id);
      controller->SetUnused(id);
    }
  }
  platform::LogCapture log;
  controller->LoadTextureByFacebookId("2099");
  // Two entries leave and the new one is added: 32 - 2 + 1 = 31.
  EXPECT_EQ(controller->Entries().size(), 31u);
  EXPECT_EQ(controller->Find("2005"), nullptr);
  EXPECT_EQ(controller->Find("2017"), nullptr);
  EXPECT_NE(controller->Find("2099"), nullptr);
  EXPECT_TRUE(log.Contains("[AvatarLoadingController][TryClear] removed 2"));
  Settle();
  // A picture in use is never dropped, however full the cache.
  controller->SetUsed("2000");
  // From 31 entries, five more requests go past the limit again, so eviction has to pass over 2000
  // while it is in use.
  for (int i = 0; i < 5; ++i) controller->LoadTextureByFacebookId(std::to_string(3000 + i));
  EXPECT_NE(controller->Find("2000"), nullptr);
  Settle();
}

TEST_F(AvatarLoadingTest, AFailedDownloadKeepsItsDefaultWithoutAskingAgain) {
  platform::PictureScript script;
  script.pictures["1004"].status = 404;
  Start(script);
  View& a = Row();
  a.loader->RefreshByFacebookId("1004");
  Settle();
  EXPECT_EQ(a.image->Sprite(), kBust);
  // The bust keeps the image's own tint.
  EXPECT_EQ(a.image->color, (platform::Color{0.35f, 0.42f, 0.55f, 1.f}));
  View& b = Row();
  b.loader->RefreshByFacebookId("1004");
  Settle();
  EXPECT_EQ(b.image->Sprite(), kBust);
  EXPECT_EQ(server.HitsOf("1004"), 1);
  // The failed entry stays in the cache without a texture, and that is what spares the second row
  // a new request. Rows showing the default still count as uses, hence 2.
  EXPECT_EQ(controller->Find("1004")->textureOrNull, nullptr);
  EXPECT_EQ(controller->Find("1004")->UseIndex(), 2);
}

TEST_F(AvatarLoadingTest, ReleasingMoreOftenThanUsedStaysAtZeroAndLogs) {
  Start();
  controller->LoadTextureByFacebookId("1002");
  Settle();
  controller->SetUsed("1002");
  platform::LogCapture log;
  // The first release takes the count from 1 to 0 and is silent. The second finds it at 0, leaves
  // it there and logs, yet both are counted as releases.
  controller->SetUnused("1002");
  EXPECT_FALSE(log.Contains("cant be less"));
  controller->SetUnused("1002");
  EXPECT_EQ(controller->Find("1002")->UseIndex(), 0);
  EXPECT_EQ(controller->Find("1002")->timestampIndex, 2);
  EXPECT_TRUE(log.Contains("[TextureInfo][UnuseOnce] index cant be less than 0"));
}

// Covers pictures that fail at each stage: the id, the request, the size limits and the decoding.
// Each must end in the default avatar, with a cached entry and one use.
TEST_F(AvatarLoadingTest, UnusablePicturesFallBackToTheDefault) {
  struct Case {
    const char* what;
    std::string id;
    platform::PictureScript::Entry entry;
    // Requests the server should see: 1 when the id is acceptable, 0 when it is refused before
    // anything is sent.
    int gets;
  };
  // Starts from a default entry and applies one change, so each case shows only what makes its
  // picture unusable.
  auto entry = [](auto set) {
    platform::PictureScript::Entry e;
    set(e);
    return e;
  };
  const std::vector<Case> cases = {
      {"not found", "5001", entry([](auto& e) { e.status = 404; }), 1},
      {"server error", "5002", entry([](auto& e) { e.status = 500; }), 1},
      {"too slow", "5003", entry([](auto& e) { e.delayMs = 5000; }), 1},
      {"no picture", "5004", entry([](auto& e) { e.body = "hello, no picture here"; }), 1},
      {"over 1 MB", "5005", entry([](auto& e) { e.width = e.height = 700; }), 1},
      {"over 1024 pixels wide", "5006", entry([](auto& e) { e.width = 1025, e.height = 2; }), 1},
      {"a path in the id", "../5001", {}, 0},
      {"letters in the id", "12a", {}, 0},
      {"no id", "", {}, 0},
  };
  platform::PictureScript script;
  for (const Case& c : cases) script.pictures[c.id] = c.entry;
  // The short timeout makes the 5000 ms answer fail after 300 ms, which keeps the test quick.
  Start(script, /*timeoutMs=*/300);
  std::vector<View*> views;
  for (const Case& c : cases) {
    views.push_back(&Row());
    views.back()->loader->RefreshByFacebookId(c.id);
  }
  Settle();
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(views[i]->image->Sprite(), kBust);
    // Even an id that is never requested must end its loading state, or the row would appear to
    // load forever.
    EXPECT_EQ(views[i]->loading.back(), false);
    const TextureInfo* e = controller->Find(c.id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->textureOrNull, nullptr);
    EXPECT_EQ(e->UseIndex(), 1);
    EXPECT_EQ(server.HitsOf(c.id), c.gets);
  }
  // Nine rows give six requests, since the three malformed ids send none.
  EXPECT_EQ(server.Hits().size(), 6u);
}

// Served as a friend's picture, a file over the limits is refused on what its header says, by
// the decoder's thread: the download is handed over and the row waits, not the frame.
TEST_F(AvatarLoadingTest, PicturesOverTheirLimitsAreRefusedOnTheirHeaderOffTheMainThread) {
  using Kind = PictureFiles::Kind;
  // Takes a small picture and makes its header claim 32639 by 32639, over a billion pixels. The
  // file passes as a download, so the refusal has to come from reading the header.
  const auto bomb = [](Kind kind) {
    return PictureFiles::Declaring(kind, PictureFiles::Written(kind, 8, 8), 32639, 32639);
  };
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a PNG bomb", bomb(Kind::Png)},
      {"a JPEG bomb", bomb(Kind::Jpeg)},
      {"a BMP bomb", bomb(Kind::Bmp)},
      {"a GIF bomb", PictureFiles::GifDeclaring(65535, 65535, false)},
      {"an SVG", PictureFiles::Svg(6000, 6000)},
      {"a JPEG scanned 500 times", PictureFiles::ScannedOver(500)},
  };
  platform::PictureScript script;
  for (size_t i = 0; i < files.size(); ++i) {
    script.pictures[std::to_string(6000 + i)].body = files[i].second;
  }
  Start(script);
  platform::LogCapture log;
  std::vector<View*> views;
  for (size_t i = 0; i < files.size(); ++i) {
    views.push_back(&Row());
    views.back()->loader->RefreshByFacebookId(std::to_string(6000 + i));
  }
  // Pumps the client only, unlike Settle. The decoder's answers stay undelivered, so after six
  // downloads six decodes are still in flight and every row is waiting.
  for (int i = 0; i < 400 && client.InFlight() > 0; ++i) {
    client.WaitForAnswer(50ms);
    client.Pump();
  }
  EXPECT_EQ(server.Hits().size(), files.size());
  EXPECT_EQ(decoder.InFlight(), static_cast<int>(files.size()))
      << "every download went to the decoder";
  for (const View* v : views) EXPECT_TRUE(v->loader->IsWaiting());
  Settle();
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].first);
    EXPECT_EQ(views[i]->image->Sprite(), kBust);
    EXPECT_EQ(controller->Find(std::to_string(6000 + i))->textureOrNull, nullptr);
  }
  // Four reasons cover six files, because the PNG, JPEG and BMP share the 32639 message.
  for (const char* reason : {"declaring 32639 x 32639 pixels", "declaring 65535 x 65535 pixels",
                             "not a PNG, JPEG, BMP or GIF", "a JPEG of 500 scans"}) {
    EXPECT_TRUE(log.Contains(reason)) << reason;
  }
}

TEST_F(AvatarLoadingTest, TheControllerIsOneOfAKind) {
  platform::LogCapture log;
  // Asking before a controller exists gives null and a log line, not a new controller.
  EXPECT_EQ(AvatarLoadingController::Instance(), nullptr);
  EXPECT_TRUE(log.Contains("you should create AvatarLoadingController before use"));
  AvatarLoadingController& first = Start();
  GameObject* other = GameObject::Create("Other");
  other->AddComponent<AvatarLoadingController>();
  EXPECT_TRUE(log.Contains("you tried to create this class twice"));
  // The second component is reported but does not take the first one's place.
  EXPECT_EQ(AvatarLoadingController::Instance(), &first);
}

// The shipped account window: the profile question shows the account's picture.
class LoginAvatarTest : public AvatarLoadingTest {
 protected:
  // The base fixture's engine has no data directory. It is replaced by one that has, after the
  // app's components are registered, so the window's template can be loaded with them.
  void SetUp() override {
    AvatarLoadingTest::SetUp();
    engine.reset();
    RegisterAppComponents();
    engine.emplace(TC_DATA_DIR);
  }
  NimbrelLoginWindow& Window() {
    GameObject* o = platform::Instantiate(engine->LoadTemplate("templates/windows/NimbrelLoginWindow.json", false));
    engine->Frame(0.02f);
    return *o->GetComponent<NimbrelLoginWindow>();
  }
  // Finds the loaders under the window's avatar container, giving an empty list when there is no
  // such container.
  static std::vector<AvatarLoader*> Loaders(NimbrelLoginWindow& w) {
    platform::Transform* container = w.GetTransform().Find("sureWantToLoseLocalProfileState/AvatarContainer");
    return container ? container->GetGameObject().GetComponentsInChildren<AvatarLoader>() : std::vector<AvatarLoader*>{};
  }
};

TEST_F(LoginAvatarTest, TheProfileQuestionLoadsTheAccountsPictureIntoOneLoader) {
  platform::PictureScript script;
  script.pictures["1002"].color = "#4a90d9";
  Start(script);
  NimbrelLoginWindow& w = Window();
  // Asked without an account: no picture is made.
  w.ShowRemoteStateSelectionConfirmation(std::nullopt, nullptr);
  EXPECT_TRUE(Loaders(w).empty());
  EXPECT_EQ(w.AvatarImageOrNull(), nullptr);

  w.ShowRemoteStateSelectionConfirmation("1002", nullptr);
  ASSERT_EQ(Loaders(w).size(), 1u);
  AvatarLoader* loader = Loaders(w).front();
  // The window hands out the very loader that sits in its container, and the pointer is kept to
  // check below that it is reused.
  EXPECT_EQ(w.AvatarImageOrNull(), loader);
  EXPECT_TRUE(loader->IsWaiting());
  Settle();
  EXPECT_EQ(loader->GetGameObject().GetComponent<platform::Image>()->Sprite(), "avatar/1002");
  EXPECT_EQ(controller->Find("1002")->UseIndex(), 1);

  // Asked again, for another account: the same loader, now the other picture.
  w.ShowRemoteStateSelectionConfirmation("1003", nullptr);
  Settle();
  ASSERT_EQ(Loaders(w).size(), 1u);
  EXPECT_EQ(loader->UserId(), std::optional<std::string>("1003"));
  // Changing the account releases the first picture, so the reused loader does not hold two uses.
  EXPECT_EQ(controller->Find("1002")->UseIndex(), 0);
  EXPECT_EQ(server.HitsOf("1002"), 1);
  EXPECT_EQ(server.HitsOf("1003"), 1);
  // The window gone, its picture is no longer in use.
  platform::Destroy(&w.GetGameObject());
  engine->Frame(0.02f);
  EXPECT_EQ(controller->Find("1003")->UseIndex(), 0);
}

// A bad script must throw an error that names both the file and the offending field, down to the
// colour where that is the fault.
TEST(PictureScriptTest, MalformedFilesNameTheField) {
  struct Case {
    const char* text;
    const char* fragment;
  };
  const std::vector<Case> cases = {
      {"[]", "expected a JSON object"},
      {R"({"defaultDelayMs": "soon"})", "defaultDelayMs"},
      {R"({"pictures": {"1": {"width": 0}}})", "pictures.1"},
      {R"({"pictures": {"1": {"color": "blue"}}})", "pictures.1.color"},
      {R"({"pictures": {"1": {"status": "bad"}}})", "pictures.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      platform::PictureScript::Parse(c.text, "pictures.json");
      // Reached only when Parse returns without throwing, which means the malformed text was
      // accepted.
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("pictures.json"), std::string::npos);
    }
  }
  const auto good = platform::PictureScript::Parse(R"({"defaultDelayMs": 5, "pictures": {"7": {"status": 404}}})", "f");
  EXPECT_EQ(good.defaultDelayMs, 5);
  EXPECT_EQ(good.pictures.at("7").status, 404);
}

}  // namespace
}  // namespace tc
