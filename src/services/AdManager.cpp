/*
 * Loads, shows and reloads one interstitial and one rewarded ad, and routes requests for them from
 * direct calls, the event bus and the publishing service. Requests pass through AdManager, which
 * checks readiness and hands them to AdMediationController. The mediation's events come back to
 * the controller, which reports availability through AdManager and runs the waiting callbacks. No
 * unit counts as ready until the SDK has reported its initialization. A rewarded video is settled
 * when it closes or fails to display, using the single pair of callbacks stored for it.
 */
#include "services/AdManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Time.h"
#include "platform/sdk/Nimbrel.h"
#include "services/AdShow.h"

namespace tc {

namespace {

using platform::AdUnit;
using platform::Log;

// Null where the device has no mediation, so IsReady is false there and Load does nothing.
platform::IAdMediation* Mediation() { return platform::IAdMediation::CurrentOrNull(); }

// getenv returns null for an unset variable, and a std::string must not be built from null.
std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// " Advertisement\n" becomes "advertisement"; text of nothing but whitespace becomes empty. The
// lambda takes unsigned char because tolower is undefined for negative char values.
std::string LowerTrimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  std::string s(text.substr(first, last - first + 1));
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Read from the preferences at each call, so a purchase counts from the next interstitial on. A
// missing key reads as 0, not purchased.
bool Purchased() { return platform::IPreferences::Current().GetInt(AdManager::kIapPurchasedKey, 0) == 1; }

// Empties the slot before running the callback, so a callback that stores a new one there does not
// have it wiped afterwards. The explicit nullptr is needed because a moved-from std::function has
// an unspecified state.
void RunOnce(AdCallback& fn) {
  AdCallback run = std::move(fn);
  fn = nullptr;
  if (run) run();
}

}  // namespace

// ---- mediation controller ----

void AdMediationController::Awake() {
  // The first instance stays and a later one destroys its own object. OnEnable and Start test
  // instance_ again, so a duplicate neither subscribes nor initializes the SDK.
  if (instance_ && instance_.Get() != this) {
    platform::Destroy(&GetGameObject());
    return;
  }
  instance_ = this;
  if (!GetGameObject().GetTransform().Parent()) platform::DontDestroyOnLoad(&GetGameObject());
}

void AdMediationController::OnEnable() {
  if (instance_.Get() != this) return;
  if (auto* m = Mediation()) m->OnSdkInitialized.Add(this, [this] { OnSdkInitialized(); }, Life());
}

void AdMediationController::OnDisable() {
  if (auto* m = Mediation()) m->OnSdkInitialized.Remove(this);
}

void AdMediationController::OnDestroy() {
  auto* m = Mediation();
  // Before the units are set up no unit handler exists, so there is nothing to remove.
  if (!m || !unitsSetUp_) return;
  for (const AdUnit unit : {AdUnit::Interstitial, AdUnit::Rewarded}) {
    auto& e = m->Events(unit);
    e.OnLoaded.Remove(this);
    e.OnLoadFailed.Remove(this);
    e.OnDisplayed.Remove(this);
    e.OnClicked.Remove(this);
    e.OnHidden.Remove(this);
    e.OnDisplayFailed.Remove(this);
    e.OnRevenuePaid.Remove(this);
    e.OnReceivedReward.Remove(this);
  }
}

void AdMediationController::Start() {
  if (instance_.Get() != this) return;
  auto* m = Mediation();
  if (!m) {
    Log::Warning("AdMediationController: no ad mediation on this device");
    return;
  }
  // The ids have to be in place before Initialize, because the handler added in OnEnable loads
  // both units with them once the SDK is ready.
  interstitial_.id = FromEnvironment(kInterstitialVariable);
  rewarded_.id = FromEnvironment(kRewardedVariable);
  m->SetSdkKey(FromEnvironment(kSdkKeyVariable));
  m->SetUserId("USER_ID");
  m->Initialize();
}

void AdMediationController::OnSdkInitialized() {
  // A repeated initialization event would otherwise add each handler again and start extra loads.
  if (unitsSetUp_) return;
  unitsSetUp_ = true;
  SetUpUnit(AdUnit::Interstitial);
  SetUpUnit(AdUnit::Rewarded);
}

// Adds the handlers before the first Load, so its result cannot be missed. Both units follow
// loading, failures and closing; only the rewarded one also follows display, clicks, revenue and
// the reward.
void AdMediationController::SetUpUnit(AdUnit unit) {
  auto& e = Mediation()->Events(unit);
  const auto life = Life();
  const bool rewarded = unit == AdUnit::Rewarded;
  e.OnLoaded.Add(this, [this, unit] { OnLoaded(unit); }, life);
  e.OnLoadFailed.Add(this, [this, unit](int) { OnLoadFailed(unit); }, life);
  e.OnDisplayFailed.Add(this, [this, unit](int) { OnDisplayFailed(unit); }, life);
  e.OnHidden.Add(this, [this, unit] { OnHidden(unit); }, life);
  if (rewarded) {
    e.OnDisplayed.Add(this, [this] {
      Log::Debug("On Rewarded Ad Displayed");
      if (OnRewardedAdOpened) OnRewardedAdOpened();
    }, life);
    e.OnClicked.Add(this, [] { Log::Debug("On Rewarded Ad Clicked"); }, life);
    e.OnRevenuePaid.Add(this, [] { Log::Debug("On Rewarded Ad Revenue Paid"); }, life);
    e.OnReceivedReward.Add(this, [this] {
      Log::Debug("OnRewardedAdReceivedRewardEvent");
      // Only noted here. The payout waits for OnHidden, so the requester's callback runs after the
      // video has closed.
      rewardEarned_ = true;
    }, life);
  }
  Load(unit);
}

bool AdMediationController::IsReady(AdUnit unit) const {
  auto* m = Mediation();
  return m && unitsSetUp_ && m->IsReady(unit, UnitOf(unit).id);
}

void AdMediationController::Load(AdUnit unit) {
  auto* m = Mediation();
  if (!m) return;
  // Any load cancels the unit's scheduled retry, so Update does not start a second one on top of
  // it.
  UnitOf(unit).reloadInMs = -1;
  ++loadAttempts_;
  m->Load(unit, UnitOf(unit).id);
}

// Callers check IsReady first, which also establishes that the mediation exists. Clearing the flag
// keeps a reward from an earlier video from paying for this one.
void AdMediationController::Show(AdUnit unit) {
  if (unit == AdUnit::Rewarded) rewardEarned_ = false;
  Mediation()->Show(unit, UnitOf(unit).id);
}

void AdMediationController::AddLoadCallbacks(AdUnit unit, AdCallback onSuccess, AdCallback onFail) {
  // A pair may have one empty side, which is tested when it runs; a pair with both empty would
  // have nobody to tell.
  if (!onSuccess && !onFail) return;
  UnitOf(unit).loadCallbacks.emplace_back(std::move(onSuccess), std::move(onFail));
}

void AdMediationController::Update() {
  // Unscaled time keeps the retry countdown running while game time is slowed or paused. At 16 ms
  // a frame, a 2000 ms delay reaches 0 after 125 frames, and Load then sets it back to -1 so it
  // fires once.
  const auto elapsed = static_cast<int64_t>(std::llround(platform::Time::unscaledDeltaTime * 1000.0));
  for (const AdUnit unit : {AdUnit::Interstitial, AdUnit::Rewarded}) {
    Unit& u = UnitOf(unit);
    if (u.reloadInMs < 0) continue;
    u.reloadInMs -= elapsed;
    if (u.reloadInMs <= 0) Load(unit);
  }
}

void AdMediationController::OnLoaded(AdUnit unit) {
  if (unit == AdUnit::Rewarded) {
    Log::Debug("On Rewarded Ad Loaded");
    if (OnRewardedAdLoaded) OnRewardedAdLoaded();
  }
  retryAttempt = 0;
  // The list is taken out before anything runs, because a callback may preload again and append to
  // it, which would break a loop over the member. Callbacks added that way wait for the next
  // result.
  auto callbacks = std::move(UnitOf(unit).loadCallbacks);
  UnitOf(unit).loadCallbacks.clear();
  AdManager::ReportAvailability(unit, true);
  for (auto& [success, fail] : callbacks) {
    if (success) success();
  }
}

void AdMediationController::OnLoadFailed(AdUnit unit) {
  if (unit == AdUnit::Rewarded) {
    Log::Debug("On Rewarded Ad Load Failed");
    if (OnRewardedAdFailedToLoad) OnRewardedAdFailedToLoad();
  }
  // The delay doubles with each failure in a row and stops growing at the sixth: 2 s, 4 s, 8 s, up
  // to 64 s, then 64 s again. Both units share the counter, and a successful load of either resets
  // it.
  retryAttempt += 1;
  const int64_t delayS = int64_t{1} << std::min(6, retryAttempt);
  retryDelaysS_.push_back(delayS);
  UnitOf(unit).reloadInMs = delayS * 1000;
  // The success halves are dropped along with the failure halves, so a later retry that succeeds
  // does not run them. The retry is already scheduled at this point, so a callback that calls Load
  // replaces it.
  auto callbacks = std::move(UnitOf(unit).loadCallbacks);
  UnitOf(unit).loadCallbacks.clear();
  AdManager::ReportAvailability(unit, false);
  for (auto& [success, fail] : callbacks) {
    if (fail) fail();
  }
}

void AdMediationController::OnDisplayFailed(AdUnit unit) {
  if (unit == AdUnit::Rewarded) {
    Log::Debug("On Rewarded Ad Failed To Display");
    // The requester hears of it once; a later close pays nothing.
    OnSuccessRewarded = nullptr;
    RunOnce(OnFailedRewarded);
  }
  // Reloads at once; the growing delay applies only to failed loads.
  Load(unit);
}

void AdMediationController::OnHidden(AdUnit unit) {
  if (unit == AdUnit::Interstitial) {
    if (OnInterstitialAdClosed) OnInterstitialAdClosed();
    Load(unit);
    return;
  }
  Log::Debug("On Rewarded Ad Hidden");
  // Only a video whose reward came before it closed pays.
  if (rewardEarned_) {
    OnFailedRewarded = nullptr;
    RunOnce(OnSuccessRewarded);
  } else {
    // A video closed before its reward counts as a failure for the requester.
    OnSuccessRewarded = nullptr;
    RunOnce(OnFailedRewarded);
  }
  rewardEarned_ = false;
  Load(unit);
}

void AdMediationController::ShowRewardedAd() {
  Log::Debug("Show RewarddedA");
  if (IsReady(AdUnit::Rewarded)) {
    // Clears callbacks left from an earlier request, so closing this video runs neither a success
    // nor a failure callback.
    OnSuccessRewarded = nullptr;
    OnFailedRewarded = nullptr;
    Show(AdUnit::Rewarded);
  }
}

void AdMediationController::RequestRewardedAd() {
  Log::Debug("Request Rewarded Ad");
  Load(AdUnit::Rewarded);
}

// ---- ad manager ----

void AdManager::Awake() {
  if (instance_ && instance_.Get() != this) {
    platform::Destroy(&GetGameObject());
    return;
  }
  instance_ = this;
  if (!GetGameObject().GetTransform().Parent()) platform::DontDestroyOnLoad(&GetGameObject());
  // A duplicate has returned by now, so only the surviving manager listens and one request cannot
  // show two ads.
  platform::Nimbrel::Instance().OnNimbrelEvent.Add(
      this, [this](const platform::NimbrelResponse& r) { OnNimbrelEvent(r); }, Life());
  EventManager::Subscribe<EvShowAdOnDemand>(
      this, this, [this](const EvShowAdOnDemand& e) { ShowAdWhenLoaded(*this, e.type, e.notInLevel); });
}

void AdManager::OnDestroy() {
  platform::Nimbrel::Instance().OnNimbrelEvent.Remove(this);
  EventManager::Unsubscribe<EvShowAdOnDemand>(this, this);
}

// Static, so load results are passed on even when no AdManager exists. Both units raise the static
// events, but only the rewarded one is also announced on the bus.
void AdManager::ReportAvailability(AdUnit unit, bool available) {
  const AdType type = unit == AdUnit::Rewarded ? AdType::RewardVideo : AdType::Interstitial;
  if (available) {
    OnAdAvailable.Raise(type);
  } else {
    OnAdUnavaiable.Raise(type);
  }
  if (unit == AdUnit::Rewarded) EventManager::Broadcast(EvAdAvailabilityChanged{available});
}

bool AdManager::IsAdAvailable(AdType type) const {
  auto* controller = AdMediationController::Instance();
  switch (type) {
    case AdType::RewardVideo:
      return controller && controller->IsReady(AdUnit::Rewarded);
    case AdType::Interstitial:
      return controller && controller->IsReady(AdUnit::Interstitial);
    // Banner has no ad unit and is quietly unavailable, while MoreApps and Unknown are logged as
    // errors.
    case AdType::Banner:
      return false;
    default:
      Log::Error(std::string("AdManager: Unable to check ad with type: ") + ToString(type));
      return false;
  }
}

// Callbacks are kept or run only for the two types with an ad unit, and only when a controller
// exists. If the ad is already loaded, OnLoadSuccess runs before this call returns.
void AdManager::PreloadAd(AdType type, AdCallback OnLoadSuccess, AdCallback OnLoadFail) {
  auto* controller = AdMediationController::Instance();
  AdUnit unit = AdUnit::Rewarded;
  switch (type) {
    case AdType::RewardVideo:
      break;
    case AdType::Interstitial:
      unit = AdUnit::Interstitial;
      break;
    case AdType::Banner:
      return;
    default:
      Log::Error(std::string("AdManager: Unable to request ad with type: ") + ToString(type));
      return;
  }
  if (!controller) return;
  if (controller->IsReady(unit)) {
    // Already loaded: that is the unit's load result, told again to whoever waits for it.
    ReportAvailability(unit, true);
    if (OnLoadSuccess) OnLoadSuccess();
    return;
  }
  // Registered before Load, so that a result reported immediately still finds them.
  controller->AddLoadCallbacks(unit, std::move(OnLoadSuccess), std::move(OnLoadFail));
  controller->Load(unit);
}

void AdManager::ShowInterstitial(AdCallback OnClose, AdCallback OnDisplayFail) {
  (void)OnClose;
  (void)OnDisplayFail;
  auto* controller = AdMediationController::Instance();
  // A purchase blocks interstitials only; ShowRewarded has no such check.
  if (!controller || !controller->IsReady(AdUnit::Interstitial) || Purchased()) return;
  controller->Show(AdUnit::Interstitial);
}

void AdManager::ShowRewarded(AdCallback OnSucces, AdCallback OnFail, AdCallback OnClose,
                             AdCallback OnDisplayFail) {
  (void)OnClose;
  (void)OnDisplayFail;
  auto* controller = AdMediationController::Instance();
  if (!controller) return;
  // Stored before Show, so a display failure reported straight away reaches this requester. They
  // replace the pair of any earlier request.
  controller->OnSuccessRewarded = std::move(OnSucces);
  controller->OnFailedRewarded = std::move(OnFail);
  if (controller->IsReady(AdUnit::Rewarded)) controller->Show(AdUnit::Rewarded);
}

void AdManager::OnNimbrelEvent(const platform::NimbrelResponse& response) {
  // The type is matched without regard to case or surrounding whitespace, but the action must be
  // exactly "show". An interstitial that is not loaded is skipped and not requested.
  if (LowerTrimmed(response.type) == "advertisement" && response.action == "show") {
    ShowInterstitial(nullptr, nullptr);
  }
}

// ---- rewarded requests ----

void RewardedAdhandler::OnEnable() {
  // OnDisable has to name the same three methods; one added here needs its counterpart there.
  EventManager::Subscribe<&RewardedAdhandler::OnAdRequestReward>(this);
  EventManager::Subscribe<&RewardedAdhandler::OnAdRewardStart>(this);
  EventManager::Subscribe<&RewardedAdhandler::OnRewardedVideoReady>(this);
}

void RewardedAdhandler::OnDisable() {
  EventManager::Unsubscribe<&RewardedAdhandler::OnAdRequestReward>(this);
  EventManager::Unsubscribe<&RewardedAdhandler::OnAdRewardStart>(this);
  EventManager::Unsubscribe<&RewardedAdhandler::OnRewardedVideoReady>(this);
}

void RewardedAdhandler::OnRewardedVideoReady(SyncRewardedVideoReady& r) {
  // manager_ is set only in Start, so a question arriving before that falls back to the current
  // instance. The answer is written into the request itself.
  const AdManager* m = manager_ ? manager_ : AdManager::Instance();
  r.ready = m && m->IsAdAvailable(AdType::RewardVideo);
}

void RewardedAdhandler::Start() { manager_ = AdManager::Instance(); }

void RewardedAdhandler::OnAdRequestReward(const EvAdRequestReward&) {
  // Passes no callbacks: the result comes back as EvAdAvailabilityChanged, which is also sent at
  // once if a video is already loaded.
  if (AdManager* m = manager_ ? manager_ : AdManager::Instance()) m->PreloadAd(AdType::RewardVideo, nullptr, nullptr);
}

void RewardedAdhandler::OnAdRewardStart(const EvAdRewardStart& e) {
  AdManager* m = AdManager::Instance();
  if (!m || !m->IsAdAvailable(AdType::RewardVideo)) {
    Log::Warning("Requested Rewarded ad which is not available!");
    // No bus event: only the requester's own callback hears that nothing will be shown.
    if (e.onRewardedFailed) e.onRewardedFailed();
    return;
  }
  // Copied because the lambdas below run when the video ends, long after the event reference has
  // gone.
  const auto success = e.onRewardedSuccess;
  const auto failed = e.onRewardedFailed;
  m->ShowRewarded(
      [success] {
        // The requester's callback goes first, so its reward is handled before listeners on the
        // bus hear that the video finished.
        if (success) success();
        EventManager::Broadcast(EvAdRewardFinished{});
      },
      [failed] {
        // Reached both when the video closes without a reward and when it fails to display, so the
        // bus sees EvAdRewardDismissed in either case.
        if (failed) failed();
        EventManager::Broadcast(EvAdRewardDismissed{});
      },
      nullptr, nullptr);
}

}  // namespace tc
