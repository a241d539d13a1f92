#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/http/UrlOpener.h"
#include "platform/present/Widgets.h"
#include "platform/sdk/Nimbrel.h"
#include "services/RateTheAppWindow.h"

namespace tc {
namespace {

// The text store knows the mail subject; everything else is missing.
class TextsNative : public platform::INimbrelNative {
 public:
  // Arguments are the key and then the text to fall back on. The known key yields a pattern with a
  // placeholder for the rating; another key gives its fallback back, as for a missing translation.
  std::string Call(std::string_view method, const nlohmann::json& args) override {
    if (method == "getLocalization" && args.at(0) == "rate_the_app_mail_topic") {
      return "My rating: {0} stars";
    }
    return method == "getLocalization" ? args.at(1).get<std::string>() : "";
  }
};

class RecordingOpener : public platform::IUrlOpener {
 public:
  void Open(std::string_view url) override { opened.emplace_back(url); }
  std::vector<std::string> opened;
};

class RateTheAppTest : public ::testing::Test {
 protected:
  // Clears subscriptions left by an earlier test before SetUp adds its own.
  RateTheAppTest() { EventManager::CleanUp(); }
  void SetUp() override {
    previousNative = platform::Nimbrel::SetNative(&native);
    previousOpener = platform::IUrlOpener::SetCurrent(&opener);
    config.rateTheApp.supportEmail = "help@tilecase.example";
    config.rateTheApp.androidUrl = "https://play.example.com/store/apps/details?id=tilecase";
    // Both subscriptions have the same owner, so each gets its own element of keys as a distinct
    // key.
    EventManager::Subscribe<EvRateTheApp>(this, &keys[0],
                                          [this](const EvRateTheApp& e) { ratings.push_back(e.appRating); });
    EventManager::Subscribe<EvRateUIElementClick>(
        this, &keys[1], [this](const EvRateUIElementClick& e) { clicks.push_back(e); });
  }
  void TearDown() override {
    EventManager::CleanUp();
    platform::IUrlOpener::SetCurrent(previousOpener);
    platform::Nimbrel::SetNative(previousNative);
  }
  RateTheAppWindow* Open() {
    // The configuration scope starts here and not in SetUp, so a test can change config first, as
    // the one with the bad mail address does.
    scoped.emplace(config);
    platform::GameObject* root = platform::GameObject::Create("RateTheApp");
    auto* window = root->AddComponent<RateTheAppWindow>();
    // Each star is registered twice: in the window, which lights it, and in toggles, where Lit
    // reads the state back in the same order. With five stars the valid ratings are 1 to 5.
    for (int i = 0; i < 5; ++i) {
      platform::GameObject* star = platform::GameObject::Create("Star", &root->GetTransform());
      toggles.push_back(star->AddComponent<platform::Toggle>());
      window->stars.emplace_back();
      window->stars.back().Set(star);
    }
    return window;
  }
  std::vector<bool> Lit() const {
    std::vector<bool> lit;
    for (auto* t : toggles) lit.push_back(t->IsOn());
    return lit;
  }

  platform::Engine engine;
  TextsNative native;
  RecordingOpener opener;
  platform::INimbrelNative* previousNative = nullptr;
  platform::IUrlOpener* previousOpener = nullptr;
  GameConfig config;
  std::optional<ScopedGameConfig> scoped;
  std::vector<platform::Toggle*> toggles;
  std::vector<int32_t> ratings;
  std::vector<EvRateUIElementClick> clicks;
  platform::LogCapture log;
  char keys[2] = {};
};

TEST_F(RateTheAppTest, ALowRatingMailsSupportWithSpacesAsPercentTwenty) {
  RateTheAppWindow* window = Open();
  window->RateTheApp(4);
  ASSERT_EQ(opener.opened.size(), 1u);
  // The pattern becomes "My rating: 4 stars"; each space turns into %20 and the colon into %3a. In
  // a mailto address a plus sign is a literal plus, so form encoding would show up in the subject.
  EXPECT_EQ(opener.opened[0], "mailto:help@tilecase.example?subject=My%20rating%3a%204%20stars");
  EXPECT_EQ(opener.opened[0].find('+'), std::string::npos);
  EXPECT_EQ(ratings, std::vector<int32_t>{4});
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].uiElementName, "starRate");
  EXPECT_EQ(clicks[0].location, "rateThisApp");
  EXPECT_EQ(clicks[0].type, "inGameScreen");
  EXPECT_EQ(clicks[0].grade, 4);
  EXPECT_TRUE(window->Closed());
}

TEST_F(RateTheAppTest, AHighRatingOpensTheStorePageAndASecondTapSendsNothing) {
  RateTheAppWindow* window = Open();
  window->RateTheApp(5);
  // The second rating is lower and would go to the mail, so any reaction to it would show in the
  // opened addresses, the events and the stars.
  window->RateTheApp(2);
  EXPECT_EQ(opener.opened, std::vector<std::string>{config.rateTheApp.androidUrl});
  EXPECT_EQ(ratings, std::vector<int32_t>{5});
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_EQ(Lit(), std::vector<bool>(5, true));
}

TEST_F(RateTheAppTest, ARatingLightsThatManyStars) {
  Open()->RateTheApp(3);
  // Rating 3 lights the indices 0, 1 and 2.
  EXPECT_EQ(Lit(), (std::vector<bool>{true, true, true, false, false}));
}

TEST_F(RateTheAppTest, CancelSendsAClickWithoutGradeAndStoresNothing) {
  RateTheAppWindow* window = Open();
  window->CancelRateTheApp();
  EXPECT_TRUE(ratings.empty());
  EXPECT_TRUE(opener.opened.empty());
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].uiElementName, "cancel");
  // The grade is optional: an absent value tells a cancel from a rating, where a 0 could be taken
  // for a grade.
  EXPECT_FALSE(clicks[0].grade.has_value());
  EXPECT_TRUE(window->Closed());
}

TEST_F(RateTheAppTest, ARatingWithoutItsStarIsRefused) {
  RateTheAppWindow* window = Open();
  // One below the first star, one above the fifth, and a negative value, which must not be used as
  // an index.
  for (int32_t r : {0, 6, -1}) window->RateTheApp(r);
  EXPECT_TRUE(ratings.empty());
  EXPECT_TRUE(opener.opened.empty());
  EXPECT_TRUE(log.Contains("RateTheApp: no star for a rating of 6"));
  EXPECT_FALSE(window->Rated());
}

// The addresses come with the remote configuration: only an https store page and a mail to a
// plain address are opened; the rating is stored all the same.
TEST_F(RateTheAppTest, OnlyASecureStorePageAndAPlainMailAddressAreOpened) {
  const char* stores[] = {"http://play.example.com/app", "file:///etc/passwd", "javascript:alert(1)", ""};
  for (const char* store : stores) {
    config.rateTheApp.androidUrl = store;
    // Rating 5 reaches the default minimum of 5 and so takes the store branch; rating 1 below
    // takes the mail branch.
    EXPECT_EQ(RateTheAppWindow::UrlForRating(5, config.rateTheApp), "") << store;
  }
  config.rateTheApp.androidUrl = "https://play.example.com/app";
  // The first two would smuggle further mail fields in through ? and &. The others have a space,
  // no name, no domain, a domain without a dot, and two @ signs.
  const char* mails[] = {"help@tilecase.example?cc=all@example.com", "help@tilecase.example&body=x",
                         "a b@example.com", "@example.com", "help@", "help@example", "x@y@z.com"};
  for (const char* mail : mails) {
    config.rateTheApp.supportEmail = mail;
    EXPECT_EQ(RateTheAppWindow::UrlForRating(1, config.rateTheApp), "") << mail;
  }
  config.rateTheApp.supportEmail = "javascript:x";
  // The same refusal through the window: no address is opened, yet the rating event still goes
  // out.
  Open()->RateTheApp(2);
  EXPECT_TRUE(opener.opened.empty());
  EXPECT_EQ(ratings, std::vector<int32_t>{2});
  EXPECT_TRUE(log.Contains("not a plain mail address"));
}

TEST_F(RateTheAppTest, TheDefaultsSendFourToTheMailAndAMissingSubjectSaysSo) {
  const RateTheAppGameConfig defaults;
  EXPECT_EQ(defaults.minRate, 5);
  EXPECT_EQ(defaults.mailTopic, "rate_the_app_mail_topic");
  RateTheAppGameConfig c = config.rateTheApp;
  c.mailTopic = "no_such_text";
  // The stub has no text for this key, so the fallback ends up as the subject, encoded like a real
  // one.
  EXPECT_EQ(RateTheAppWindow::UrlForRating(4, c), "mailto:help@tilecase.example?subject=NO%20TRANSLATION");
  EXPECT_EQ(RateTheAppWindow::UrlForRating(5, c), c.androidUrl);
}

}  // namespace
}  // namespace tc
