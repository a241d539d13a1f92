/*
 * Swaps a stars element for a timer. Start hides the timer, and a part-off request heard while
 * enabled hides the stars and shows the timer in their place. Each reference is resolved when it
 * is needed, and one that does not resolve is skipped.
 */
#include "ui/windows/HUDLocationTopStars.h"

#include "events/EventManager.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "platform/engine/Archive.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/present/Canvas.h"
#include "platform/present/Widgets.h"

namespace tc {

void HUDLocationTopStars::Serialize(platform::Archive& a) {
  a.Field("stars", stars).Field("chestsBar", chestsBar).Field("tctTimer", tctTimer);
}

void HUDLocationTopStars::Start() {
  if (platform::GameObject* timer = tctTimer.Resolve(*this)) timer->SetActive(false);
}

void HUDLocationTopStars::OnEnable() {
  EventManager::Subscribe<&HUDLocationTopStars::OnHUDPartOff>(this);
}

void HUDLocationTopStars::OnDisable() {
  EventManager::Unsubscribe<&HUDLocationTopStars::OnHUDPartOff>(this);
}

// The request is used as a signal and no answer is written into it; hearing it twice changes
// nothing more.
void HUDLocationTopStars::OnHUDPartOff(TimedChallengeTrailsHUDPartOff&) {
  if (platform::GameObject* s = stars.Resolve(*this)) s->SetActive(false);
  if (platform::GameObject* timer = tctTimer.Resolve(*this)) timer->SetActive(true);
}

// Switches off the components, not the object, which stays active along with its children. A
// component that is not there is skipped.
void HUDLocationTopStars::TurnOffImageTextButton(platform::GameObject& object) {
  if (auto* image = object.GetComponent<platform::Image>()) image->SetEnabled(false);
  if (auto* text = object.GetComponent<platform::Text>()) text->SetEnabled(false);
  if (auto* button = object.GetComponent<platform::Button>()) button->SetEnabled(false);
}

void RegisterHUDLocationTopStars(platform::ComponentRegistry& registry) {
  registry.Register<HUDLocationTopStars>("HUDLocationTopStars");
}

}  // namespace tc
