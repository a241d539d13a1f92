/*
 * Simulates an ad service on a queue of delayed calls: Load and Show change a unit's flags at
 * once, and the posted calls raise the events later. A unit goes from loading to ready to showing
 * and back to idle, and a request that does not fit its state is dropped without an event. A show
 * that displays ends in Finish, reached from the drawn page's callback or from a call timed by the
 * viewer setting.
 */
#include "platform/ads/LocalAdMediation.h"

#include <algorithm>
#include <cmath>

#include "platform/ads/LocalAdScreen.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Template.h"

namespace tc::platform {

namespace {
constexpr int kNoFill = 204;
constexpr int kDisplayFailed = -23;
}  // namespace

void LocalAdSettings::Serialize(Archive& a) {
  a.Field("initializationDelayMs", initializationDelayMs).Field("loadDelayMs", loadDelayMs);
  a.Field("fill", fill).Field("seed", seed).Field("displayFailures", displayFailures);
  a.Field("videoLengthS", videoLengthS).Field("interstitialLengthS", interstitialLengthS);
  a.Field("viewer", viewer).Field("skipAfterS", skipAfterS);
  // The checks below concern incoming values only, so writing stops here.
  if (!a.IsReading()) return;
  if (viewer != "watch" && viewer != "skip" && viewer != "close") {
    a.Fail("viewer", "expected \"watch\", \"skip\" or \"close\"");
  }
  if (fill < 0 || fill > 1) a.Fail("fill", "expected a share from 0 to 1");
  if (initializationDelayMs < 0 || loadDelayMs < 0) a.Fail("loadDelayMs", "a delay cannot be negative");
  if (videoLengthS < 0 || interstitialLengthS < 0 || skipAfterS < 0) {
    a.Fail("videoLengthS", "a length cannot be negative");
  }
}

LocalAdSettings LocalAdSettings::Parse(std::string_view text, std::string_view source) {
  LocalAdSettings s;
  FromJson(ParseJson(text, source), s, source);
  return s;
}

LocalAdMediation::LocalAdMediation(LocalAdSettings settings)
    : settings_(std::move(settings)), random_(settings_.seed) {}

// Posted calls and the page's callback share this flag; one that outlives the object reads false
// and leaves the dead object alone.
LocalAdMediation::~LocalAdMediation() { *alive_ = false; }

void LocalAdMediation::Configure(LocalAdSettings settings) {
  settings_ = std::move(settings);
  random_.seed(settings_.seed);
}

void LocalAdMediation::Post(int64_t delayMs, std::function<void()> fn) {
  calls_.Post(delayMs, [alive = alive_, fn = std::move(fn)] {
    if (*alive) fn();
  });
}

void LocalAdMediation::Initialize() {
  Post(settings_.initializationDelayMs, [this] { OnSdkInitialized.Raise(); });
}

void LocalAdMediation::Load(AdUnit unit, const std::string&) {
  UnitState& s = State(unit);
  if (s.loading || s.ready || s.showing) return;
  s.loading = true;
  Post(settings_.loadDelayMs, [this, unit] {
    UnitState& st = State(unit);
    st.loading = false;
    const double draw = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
    // The draw lies in [0, 1), so a fill of 1 accepts each load and a fill of 0 none.
    if (draw < settings_.fill) {
      st.ready = true;
      Events(unit).OnLoaded.Raise();
    } else {
      Events(unit).OnLoadFailed.Raise(kNoFill);
    }
  });
}

bool LocalAdMediation::IsReady(AdUnit unit, const std::string&) const { return State(unit).ready; }

void LocalAdMediation::Show(AdUnit unit, const std::string&) {
  UnitState& s = State(unit);
  if (!s.ready || s.showing) return;
  s.ready = false;
  s.showing = true;
  // The counter covers both units and counts failed shows too: with displayFailures 2, the first
  // two shows fail and the third displays.
  if (shows_++ < settings_.displayFailures) {
    Post(0, [this, unit] {
      State(unit).showing = false;
      Events(unit).OnDisplayFailed.Raise(kDisplayFailed);
    });
    return;
  }
  const double length =
      unit == AdUnit::Rewarded ? settings_.videoLengthS : settings_.interstitialLengthS;
  const int show = shows_;
  Post(0, [this, unit] { Events(unit).OnDisplayed.Raise(); });
  DrawPage(unit, length);
  // When no page could be made, the timed end below still applies, so the show does not hang
  // waiting for a tap.
  if (personWatches_ && page_.Get()) return;
  double watched = length;
  if (settings_.viewer == "close") watched = 0;
  if (settings_.viewer == "skip") watched = std::min(length, settings_.skipAfterS);
  // A 30 s rewarded ad skipped after 5 s ends at 5000 ms without a reward; a 3 s ad is capped at
  // its own length and still earns it.
  const bool rewarded = unit == AdUnit::Rewarded && watched >= length;
  const auto ms = static_cast<int64_t>(std::llround(watched * 1000.0));
  Post(ms, [this, unit, show, rewarded] { Finish(unit, show, rewarded); });
}

void LocalAdMediation::DrawPage(AdUnit unit, double lengthS) {
  GameObject* object = InstantiateKeptPage(LocalAdScreen::kTemplate);
  auto* screen = object ? object->GetComponent<LocalAdScreen>() : nullptr;
  if (!screen) {
    if (object) Destroy(object);
    return;
  }
  screen->lengthS = lengthS;
  screen->skipAfterS = settings_.skipAfterS;
  screen->rewarded = unit == AdUnit::Rewarded;
  screen->onEnd = [this, unit, show = shows_, alive = alive_](bool watched) {
    if (*alive) Finish(unit, show, unit == AdUnit::Rewarded && watched);
  };
  page_ = object;
}

void LocalAdMediation::Finish(AdUnit unit, int show, bool rewarded) {
  UnitState& st = State(unit);
  // The page and the timer may both try to end a show. The first one clears showing, and the show
  // number keeps a late timer from closing a newer ad.
  if (!st.showing || show != shows_) return;
  if (GameObject* page = page_.Get()) Destroy(page);
  page_.Reset();
  if (rewarded) Events(unit).OnReceivedReward.Raise();
  // Cleared before OnHidden so that its handler can load the next ad at once; Load ignores a unit
  // that is still showing.
  st.showing = false;
  Events(unit).OnHidden.Raise();
}

}  // namespace tc::platform
