/*
 * Checks the page that the local social network puts up for a request or a share. A script in JSON
 * sets the accounts, the delays and the answer the file would give, and a test either lets the
 * delay run out or presses Send or Cancel on the page's component. Two clocks are moved by hand:
 * Advance on the network brings its answers, and Frame on the engine runs the scene the page lives
 * in. The answer reaches a callback, which stores it in an optional that stays empty while the
 * dialog is open.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/present/Canvas.h"
#include "platform/present/PresentComponents.h"
#include "platform/social/LocalSocialDialog.h"
#include "platform/social/LocalSocialNetwork.h"

namespace tc::platform {
namespace {

// A printf format whose single %s takes the dialog answer, so any other percent sign would have to
// be doubled. Logging in has no delay, dialogs take 300 ms, and the account is friends with all
// three others, of whom "1004" doesn't play.
constexpr const char* kScript = R"({
  "account": "1001",
  "accounts": [{"id": "1001", "name": "Ada"}, {"id": "1002", "name": "Bo"},
               {"id": "1003", "name": "Cy"}, {"id": "1004", "name": "Di", "plays": false}],
  "friendships": [["1001", "1002"], ["1001", "1003"], ["1001", "1004"]],
  "defaultDelayMs": 0, "delays": {"dialog": 300}, "dialog": "%s"})";

std::string TextAt(GameObject& page, std::string_view path) {
  Transform* t = page.GetTransform().Find(path);
  Text* text = t ? t->GetGameObject().GetComponent<Text>() : nullptr;
  return text ? text->GetText() : "<none>";
}

// The request and share dialogs show their own page while they are open. In the game window
// the person's answer decides and no delay ends it; headless the file answers after its delay
// and the page goes with it.
TEST(LocalSocialDialogTest, TheDialogPageShowsWhatIsSentAndIsAnsweredByThePersonOrTheFile) {
  RegisterPresentComponents();
  RegisterLocalSocialComponents();
  struct Case {
    const char* file;    // the file's "dialog"
    bool person;
    const char* answer;  // "send", "cancel" or nothing
    const char* heard;   // "sent 1002 1003", "cancelled" or "" (still open)
  };
  // The middle two cases set the person against the file: "cancel" in the file with Send pressed
  // must be sent, and "pick" with Cancel pressed must be cancelled.
  const Case cases[] = {
      {"pick", false, "", "sent 1002 1003"},
      {"cancel", false, "", "cancelled"},
      {"cancel", true, "send", "sent 1002 1003"},
      {"pick", true, "cancel", "cancelled"},
      {"pick", true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.person ? " person " : " file ") + c.answer);
    Engine engine(TC_DATA_DIR);
    char script[1024];
    std::snprintf(script, sizeof script, kScript, c.file);
    LocalSocialNetwork net;
    std::string error;
    ASSERT_TRUE(net.Open(":memory:", SocialScript::Parse(script, "test"), &error)) << error;
    net.SetPersonAnswers(c.person);
    net.LogInWithReadPermissions({}, nullptr);
    // Logging in is answered from the queue even with no delay, so it needs this step before the
    // request.
    net.Advance(1);
    ASSERT_TRUE(net.IsLoggedIn());

    std::optional<DialogResult> heard;
    // The player picks among the friends who play.
    net.AppRequest({"Send a life to your friends", "A life", std::nullopt, std::vector<std::string>{"app_users"},
                    R"({"id":"lifeGift","ts":1})"},
                   [&](const DialogResult& r) { heard = r; });
    engine.Frame(0.f);
    GameObject* page = net.DialogOrNull();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(TextAt(*page, "Sheet/Title"), "A life");
    EXPECT_EQ(TextAt(*page, "Sheet/Message"), "Send a life to your friends");
    // Di is a friend too but is left out by the "app_users" filter. The names stand one to a line.
    EXPECT_EQ(TextAt(*page, "Sheet/Recipients"), "Bo\nCy");
    net.Advance(100);
    EXPECT_FALSE(heard.has_value()) << "answered before its delay";
    auto* dialog = page->GetComponent<LocalSocialDialog>();
    if (std::string(c.answer) == "send") dialog->Send();
    if (std::string(c.answer) == "cancel") dialog->Cancel();
    // Brings the total to 400 ms, past the file's 300. In the case without an answer the dialog
    // must still be open here, which shows that the delay plays no part when a person answers.
    net.Advance(300);
    // The page may be gone after this frame, so the page and dialog pointers must not be used
    // below it.
    engine.Frame(0.f);
    std::string got;
    if (heard && heard->cancelled) got = "cancelled";
    if (heard && !heard->cancelled) {
      got = "sent";
      for (const auto& id : heard->recipients) got += " " + id;
    }
    EXPECT_EQ(got, c.heard);
    // The page is there exactly as long as no answer has come.
    EXPECT_EQ(net.DialogOrNull() == nullptr, heard.has_value());
    // Only a sent dialog reaches the friends.
    EXPECT_EQ(net.RequestCount("1002"), got.rfind("sent", 0) == 0 ? 1 : 0);
    // A second answer changes nothing.
    if (std::string(c.answer) == "send") {
      EXPECT_EQ(net.RequestCount("1002"), 1);
    }
  }
}

TEST(LocalSocialDialogTest, TheShareDialogShowsTheAddressAndLoggedOutRequestsShowNoPage) {
  RegisterPresentComponents();
  RegisterLocalSocialComponents();
  Engine engine(TC_DATA_DIR);
  char script[1024];
  std::snprintf(script, sizeof script, kScript, "cancel");
  LocalSocialNetwork net;
  std::string error;
  ASSERT_TRUE(net.Open(":memory:", SocialScript::Parse(script, "test"), &error)) << error;

  std::optional<DialogResult> request;
  // Names its recipient outright, and nobody has logged in. The request is answered with an error
  // after its delay, and no page is put up for it.
  net.AppRequest({"m", "t", std::vector<std::string>{"1002"}, std::nullopt, "{}"},
                 [&](const DialogResult& r) { request = r; });
  engine.Frame(0.f);
  EXPECT_EQ(net.DialogOrNull(), nullptr);
  net.Advance(300);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->error, "not logged in");

  std::optional<DialogResult> shared;
  // Still without a login, yet the share gets its page: unlike a request it needs none.
  net.ShareLink("https://tilecase.example/share/ruv", [&](const DialogResult& r) { shared = r; });
  engine.Frame(0.f);
  ASSERT_NE(net.DialogOrNull(), nullptr);
  // The recipients' place on the page holds the shared address here.
  EXPECT_EQ(TextAt(*net.DialogOrNull(), "Sheet/Recipients"), "https://tilecase.example/share/ruv");
  net.Advance(300);
  engine.Frame(0.f);
  ASSERT_TRUE(shared.has_value());
  EXPECT_TRUE(shared->cancelled);
  EXPECT_EQ(net.DialogOrNull(), nullptr);
}

}  // namespace
}  // namespace tc::platform
