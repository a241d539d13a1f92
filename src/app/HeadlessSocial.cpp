#include "app/HeadlessSocial.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/HeadlessBoot.h"
#include "app/HeadlessPlay.h"
#include "app/NimbrelSdkEvents.h"
#include "app/RunContext.h"
#include "app/ShellEvents.h"
#include "events/EventManager.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/WeakRef.h"
#include "runtime/EnumUtils.h"
#include "runtime/GlobalCache.h"
#include "services/FBActions.h"
#include "services/FacebookConnectRewardWindow.h"
#include "services/FacebookEvents.h"
#include "services/NimbrelSdkServices.h"
#include "services/TrackingEvents.h"
#include "ui/Window.h"
#include "ui/windows/NimbrelLoginWindow.h"

namespace tc {

namespace {

using Panel = NimbrelLoginWindow::Panel;

// How long a question stays on screen before it is answered: a picture can catch it.
constexpr long kReadingFrames = 30;

template <class W>
W* Live() {
  for (W* w : platform::FindObjectsOfType<W>()) {
    if (w->IsAlive() && !w->Closed()) return w;
  }
  return nullptr;
}

// The player's side of the social flows: plays to the map, connects and answers what comes.
class SocialPlayer {
 public:
  SocialPlayer(platform::Engine& engine, const HeadlessOptions& options)
      : engine_(engine), options_(options), autoplay_(engine, false) {
    EventManager::Subscribe<EvLevelStarted>(this, this, [this](const EvLevelStarted&) { autoplay_.LevelStarted(); });
    EventManager::Subscribe<EvRestartApplication>(this, this, [this](const EvRestartApplication&) {
      // The flow ends in the menu the restart comes back to.
      restarted = true;
      mainMenu_.Reset();
    });
    EventManager::Subscribe<EvFacebookRewardRecieved>(this, this,
                                                      [this](const EvFacebookRewardRecieved&) { reward = true; });
  }
  ~SocialPlayer() {
    EventManager::Unsubscribe<EvLevelStarted>(this, this);
    EventManager::Unsubscribe<EvRestartApplication>(this, this);
    EventManager::Unsubscribe<EvFacebookRewardRecieved>(this, this);
  }

  // One frame; false once the run's frames are spent.
  bool Step() {
    if (frame_ >= options_.frames) return false;
    ++frame_;
    engine_.Frame(1.f / 60.f);
    if (mainMenu_.Open() && !pressed_) pressed_ = PressPlay(engine_);
    AnswerWindows(engine_, answered_, true);
    return true;
  }
  template <class F>
  bool RunUntil(F done) {
    while (!done()) {
      if (!Step()) return false;
    }
    return true;
  }
  bool Wait(long frames) {
    for (long i = 0; i < frames; ++i) {
      if (!Step()) return false;
    }
    return true;
  }

  // Plays to the map and presses the connect button; true once the account is linked.
  bool Login() {
    if (!RunUntil([] { return MapIsUp(); })) return false;
    // The connect button, as the settings window carries it.
    platform::GameObject* buttons = platform::GameObject::Create("SocialButtons");
    buttons->AddComponent<FBActions>()->FBLogin();
    engine_.Destroy(buttons);
    loginFrame_ = frame_;
    return RunUntil([this] { return Answer(); });
  }

  NimbrelLoginStatus Status() const {
    SyncNimbrelLoginStatus status;
    return EventManager::SyncBroadcast(status).status;
  }

  bool asked = false;
  std::string merge;    // the side kept; empty without a conflict
  bool restarted = false;
  bool reward = false;
  std::string stoppedAt;  // a panel the flow cannot get past

 private:
  // Answers what is on screen; true once the flow has settled.
  bool Answer() {
    NimbrelLoginWindow* login = Live<NimbrelLoginWindow>();
    Window* notice = nullptr;
    for (WindowID id : {WindowID::LoginNotificationWindow, WindowID::LogoutNotificationWindow,
                        WindowID::CheckInternetWindow}) {
      SyncGetOrOpenWindow get;
      SyncIsWindowOpened open;
      open.id = id;
      if (EventManager::SyncBroadcast(open).opened) {
        get.id = id;
        notice = EventManager::SyncBroadcast(get).window;
      }
    }
    FacebookConnectRewardWindow* rewardWindow = Live<FacebookConnectRewardWindow>();
    const void* shown = login ? static_cast<const void*>(login) : notice ? static_cast<const void*>(notice)
                                                                         : rewardWindow;
    const Panel panel = login ? login->ActivePanel() : Panel::None;
    if (shown != shown_ || panel != panel_) {
      shown_ = shown;
      panel_ = panel;
      since_ = frame_;
    }
    const bool due = frame_ - since_ >= kReadingFrames;
    // Each answer is a tap on the button the panel shows for it.
    const auto tap = [this](Window& window, const std::string& path) {
      return TapPath(engine_, window.GetGameObject(), path);
    };
    if (login) {
      switch (panel) {
        case Panel::sureWantToLoseLocalProfileState:
          asked = true;
          if (due) tap(*login, "sureWantToLoseLocalProfileState/Yes");
          return false;
        case Panel::mergeState:
          if (due && tap(*login, "mergeState/Local")) merge = "local";
          return false;
        case Panel::mergeRetryState:
          if (due) tap(*login, "mergeRetryState/Retry");
          return false;
        case Panel::authErrorReloginState:
          if (due) tap(*login, "authErrorReloginState/Relogin");
          return false;
        case Panel::lockedProfileErrorState:
        case Panel::loginFailedState:
          stoppedAt = panel == Panel::lockedProfileErrorState ? "locked" : "loginFailed";
          if (!due) return false;
          tap(*login, panel == Panel::lockedProfileErrorState ? "lockedProfileErrorState/Ok" : "loginFailedState/Ok");
          return true;
        default:
          return false;  // waiting for the service
      }
    }
    if (notice) {
      if (due) tap(*notice, "Panel/Ok");
      return false;
    }
    if (rewardWindow) {
      if (due && !rewardWindow->Collecting()) tap(*rewardWindow, "Panel/Collect");
      return false;
    }
    const NimbrelLoginStatus status = Status();
    if (status == NimbrelLoginStatus::Guest && frame_ - loginFrame_ > 60 && !restarted) {
      stoppedAt = "cancelled";
      return true;
    }
    return status == NimbrelLoginStatus::Social && (restarted || MapIsUp());
  }

  platform::Engine& engine_;
  const HeadlessOptions& options_;
  AutoPlayer autoplay_;
  std::vector<platform::WeakRef<Window>> answered_;
  long frame_ = 0;
  long loginFrame_ = 0;
  MainMenuWatch mainMenu_;
  bool pressed_ = false;
  const void* shown_ = nullptr;
  Panel panel_ = Panel::None;
  long since_ = 0;
};

// Reads the friends and the app requests as the inbox would; the counts, or -1 when the
// answer did not come.
struct Reading {
  int32_t friends = -1;
  int32_t listed = -1;
  std::vector<FBAppRequest> requests;
};

Reading Read(SocialPlayer& player) {
  Reading reading;
  static const char key = 0;
  EventManager::Subscribe<EvFacebookAppFriendsRecieved>(
      &key, &key, [&](const EvFacebookAppFriendsRecieved& e) { reading.friends = e.success ? e.count : 0; });
  EventManager::Subscribe<EvFacebookAppRequestsRecieved>(&key, &key, [&](const EvFacebookAppRequestsRecieved& e) {
    reading.listed = static_cast<int32_t>(e.appRequests.size());
    reading.requests = e.appRequests;
  });
  EventManager::Broadcast(EvFacebookGetAppFriends{});
  player.RunUntil([&] { return reading.friends >= 0; });
  EventManager::Broadcast(EvFacebookGetAppRequests{});
  player.RunUntil([&] { return reading.listed >= 0; });
  EventManager::Unsubscribe<EvFacebookAppFriendsRecieved>(&key, &key);
  EventManager::Unsubscribe<EvFacebookAppRequestsRecieved>(&key, &key);
  return reading;
}

void Print(const nlohmann::ordered_json& line) {
  std::printf("%s\n", line.dump().c_str());
  std::fflush(stdout);
}

int Finish(bool complete, const HeadlessOptions& options, const std::function<bool()>& picture,
           const char* what) {
  int code = complete ? 0 : 1;
  if (!complete && options.screenshot.empty()) {
    std::fprintf(stderr, "tilecase: the %s did not end within %ld frames\n", what, options.frames);
  }
  // A picture of a flow stopped on purpose is what was asked for.
  if (!complete && !options.screenshot.empty()) code = 0;
  if (picture && !picture()) code = 1;
  return code;
}

int32_t Lives() {
  SyncConsumable lives(ConsumableType::Life);
  return EventManager::SyncBroadcast(lives).count;
}

}  // namespace

int RunSocialLogin(platform::Engine& engine, RunContext& context, const HeadlessOptions& options,
                   const std::function<bool()>& picture) {
  // The requests the login's own reading deletes count too.
  const int64_t deletedBefore = context.Social().DeletedCount();
  SocialPlayer player(engine, options);
  bool complete = player.Login();
  Reading reading;
  if (complete && player.stoppedAt.empty()) {
    reading = Read(player);
    // The malformed requests go in a batch of their own after the answer.
    complete = reading.listed >= 0 && player.Wait(30);
  }
  nlohmann::ordered_json line;
  line["status"] = player.stoppedAt.empty() ? ToString(player.Status()) : player.stoppedAt;
  line["asked"] = player.asked;
  line["merge"] = player.merge.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(player.merge);
  line["restarted"] = player.restarted;
  line["reward"] = player.reward;
  line["friends"] = std::max(reading.friends, 0);
  line["listed"] = std::max(reading.listed, 0);
  line["deleted"] = context.Social().DeletedCount() - deletedBefore;
  Print(line);
  return Finish(complete, options, picture, "social login");
}

int RunTakeGifts(platform::Engine& engine, RunContext& context, const HeadlessOptions& options,
                 const std::function<bool()>& picture) {
  SocialPlayer player(engine, options);
  bool complete = player.Login() && player.stoppedAt.empty();
  // A login that restarts the game takes the gifts once the restarted game has its service
  // again; taken during the restart, they would reach no one.
  complete = complete && player.RunUntil([] {
    SyncNimbrelSdkInitilized sdk;
    return EventManager::SyncBroadcast(sdk).initialized;
  }) && player.Wait(10);
  const int32_t before = Lives();
  int32_t taken = 0;
  int32_t sent = 0;
  int32_t refused = 0;
  int64_t deleted = 0;
  if (complete) {
    const Reading reading = Read(player);
    std::vector<std::shared_ptr<FBAppRequest>> chosen;
    if (options.takeGifts == "friends") {
      SyncFacebookGetAppFriends friends;
      for (const FBFriendInfo& f : EventManager::SyncBroadcast(friends).appFriends) {
        chosen.push_back(std::make_shared<FBAppRequest>(f.userId, f.userName, "", "lifeRequest", 0));
      }
    } else {
      for (const FBAppRequest& r : reading.requests) chosen.push_back(std::make_shared<FBAppRequest>(r.Clone()));
    }
    static const char key = 0;
    bool done = false;
    EventManager::Subscribe<EvAddConsumable>(&key, &key, [&](const EvAddConsumable& e) {
      if (e.type == ConsumableType::Life && e.info.location == PlayerDataUpdateLocation::Inbox) taken += e.count;
    });
    // A life counts as sent once it reached its friend: the network drops the others.
    EventManager::Subscribe<EvSaveTimeOfLifeGift>(&key, &key,
                                                  [&](const EvSaveTimeOfLifeGift&) { ++sent; });
    EventManager::Subscribe<EvTakeOrSendLifeGiftsDone>(&key, &key, [&](const EvTakeOrSendLifeGiftsDone&) { done = true; });
    const int64_t deletedBefore = context.Social().DeletedCount();
    EventManager::Broadcast(EvTakeOrSendLifeGifts{chosen});
    for (const auto& r : chosen) {
      if (r->IsGift() && !r->selectedToDelete) ++refused;
    }
    // Nothing to process answers nothing; otherwise done follows the deletions and the dialog.
    bool anyMarked = false;
    for (const auto& r : chosen) anyMarked = anyMarked || r->selectedToDelete;
    if (anyMarked) complete = player.RunUntil([&] { return done; });
    complete = complete && player.Wait(10);
    deleted = context.Social().DeletedCount() - deletedBefore;
    EventManager::Unsubscribe<EvAddConsumable>(&key, &key);
    EventManager::Unsubscribe<EvSaveTimeOfLifeGift>(&key, &key);
    EventManager::Unsubscribe<EvTakeOrSendLifeGiftsDone>(&key, &key);
  }
  nlohmann::ordered_json line;
  line["taken"] = taken;
  line["sent"] = sent;
  line["refused"] = refused;
  line["deleted"] = deleted;
  line["lives"] = {before, Lives()};
  Print(line);
  return Finish(complete, options, picture, "gift taking");
}

}  // namespace tc
