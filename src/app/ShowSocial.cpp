/*
 * Brings the social login, the friends' data and the avatar pictures to rest by running frames
 * through the caller's callback. Each wait is bounded by a count, so an answer that does not come
 * ends the wait instead of hanging it. The state is read by synchronous broadcasts, and only the
 * leaderboard update is caught by a subscription.
 */
#include "app/ShowSocial.h"

#include <chrono>

#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/http/HttpClient.h"
#include "platform/present/PictureDecoder.h"
#include "platform/social/SocialNetwork.h"
#include "runtime/EnumUtils.h"
#include "services/AvatarLoading.h"
#include "services/FacebookEvents.h"
#include "services/LeaderboardController.h"
#include "services/NimbrelSdkServices.h"
#include "ui/Window.h"

namespace tc {

namespace {

constexpr long kLoginFrames = 3600;
// Friends' scores follow the login; an account without friends gets none.
constexpr long kScoresFrames = 240;
// Each turn may block 50 ms for a download and 50 ms for decoding, so the blocking adds up to
// about 20 s.
constexpr int kAvatarWaits = 200;

bool AnyWindowOpen() {
  for (const Window* w : platform::FindObjectsOfType<Window>()) {
    if (w->IsAlive() && !w->Closed()) return true;
  }
  return false;
}

}  // namespace

bool AnyAvatarWaiting() {
  for (const AvatarLoader* loader : platform::FindObjectsOfType<AvatarLoader>()) {
    if (loader->IsWaiting()) return true;
  }
  return false;
}

bool ShowsFriends(WindowID id) {
  return id == WindowID::Inbox || id == WindowID::PreLevel || id == WindowID::LevelResults;
}

bool ConnectForPicture(const std::function<void()>& frame, std::string& error) {
  bool scores = false;
  static const char kKey = 0;
  // Subscribed before the login is requested, so scores that arrive during the login count too.
  // The handler writes to a local, so it has to be removed before the return.
  EventManager::Subscribe<EvLeaderBoardUpdated>(&kKey, &kKey, [&](const EvLeaderBoardUpdated&) { scores = true; });
  EventManager::Broadcast(EvFacebookLoginRequest{});
  const auto social = [] {
    SyncNimbrelLoginStatus status;
    return EventManager::SyncBroadcast(status).status == NimbrelLoginStatus::Social;
  };
  const auto giftsIn = [] {
    SyncLifeGiftControllerStatus gifts;
    return EventManager::SyncBroadcast(gifts).isReady;
  };
  long frames = 0;
  // All three must hold after the same frame: a window still open over the menu keeps the wait
  // going.
  for (; frames < kLoginFrames && !(social() && giftsIn() && !AnyWindowOpen()); ++frames) frame();
  for (long wait = 0; wait < kScoresFrames && !scores; ++wait) frame();
  EventManager::Unsubscribe<EvLeaderBoardUpdated>(&kKey, &kKey);
  // Asked again because the loop may have run out. Missing scores are no failure.
  if (social() && giftsIn()) return true;
  SyncNimbrelLoginStatus status;
  error = "the social login over the main menu ended in " + ToString(EventManager::SyncBroadcast(status).status) +
          (AnyWindowOpen() ? " with a window open" : "");
  return false;
}

void WaitForAvatars(const std::function<void()>& frame) {
  using namespace std::chrono_literals;
  // The downloads and the decoding run on threads of their own: wait for them in real time.
  for (int i = 0; i < kAvatarWaits && AnyAvatarWaiting(); ++i) {
    // With nothing in flight the turn does not block and only runs a frame, which lets the loaders
    // move on.
    if (platform::HttpClient::Current().InFlight() > 0) platform::HttpClient::Current().WaitForAnswer(50ms);
    if (platform::PictureDecoder::Current().InFlight() > 0) {
      platform::PictureDecoder::Current().WaitForAnswer(50ms);
    }
    frame();
  }
  // The rows show what came on the next layout.
  frame();
}

void DisconnectAfterPicture(const std::function<void()>& frame) {
  platform::ISocialNetwork* network = platform::SocialNetworkOrNull();
  if (!network) return;
  network->LogOut();
  for (int i = 0; i < 30 && network->IsLoggedIn(); ++i) frame();
}

}  // namespace tc
