/*
 * Runs the chapter map tool with two callbacks of its own: one opens the case carousel and decides
 * when it has come to rest, the other describes its cards in place of the pins. Both look the
 * carousel up afresh through the top window, so no pointer to it is held across frames.
 */
#include <string>

#include "app/Headless.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/CaseSelection.h"
#include "gameplay/story/DiscreteScrollController.h"
#include "gameplay/story/MapEvents.h"
#include "runtime/Format.h"
#include "ui/Window.h"

namespace tc {

namespace {

// The carousel once it is open, else null.
SelectCaseWindow* Carousel() {
  SyncGetTopWindow top;
  EventManager::SyncBroadcast(top);
  return dynamic_cast<SelectCaseWindow*>(top.window);
}

// {"focused": "RUV", "cards": [{"case": "TUT", "state": "Solved", "stars": "14/18", "unlocked": true}, ...]}
std::string CardsJson(const SelectCaseWindow* window) {
  std::string cards;
  // Without a carousel the list is empty and the focused case is None, so a line is still printed.
  for (const SelectCaseElement* card : window ? window->Elements() : std::vector<SelectCaseElement*>{}) {
    SyncCaseStarsStats stars;
    stars.caseId = card->Case();
    EventManager::SyncBroadcast(stars);
    const CaseDesc* desc = GameConfigController::Current().GetConfig().FindCaseDesc(card->Case());
    if (!cards.empty()) cards += ", ";
    cards += Format(R"({{"case": "{0}", "state": "{1}", "stars": "{2}/{3}", "unlocked": {4}}})", card->Case(),
                    StoredViewState(card->ViewDesc()), stars.starsCount, desc ? desc->totalStarsCount : 0,
                    card->CaseIsUnlocked() ? "true" : "false");
  }
  return Format(R"({{"focused": "{0}", "cards": [{1}]}})", window ? window->FocusedCaseId() : CaseId::None, cards);
}

}  // namespace

int RunHeadlessCases(HeadlessMapOptions options) {
  // The focus chain takes a few seconds; past this the picture is taken as it stands.
  constexpr long kChainLimit = 60 * 30;
  // Here `frames` counts the unbroken quiet frames before the picture, not the time on the map.
  const long settle = options.frames;
  long quietSince = -1;
  // `quietSince` is captured by reference, which holds because RunHeadlessMap is called before
  // this function returns.
  options.onMap = [settle, &quietSince](long framesOnMap) {
    if (framesOnMap == 0) EventManager::Broadcast(EvToggleSelectCase{});
    const SelectCaseWindow* window = Carousel();
    const DiscreteScrollController* pages = window ? window->PagesOrNull() : nullptr;
    const bool quiet = window && window->Opened() && !window->PlayerInputLocked() && !(pages && pages->Lerping());
    if (!quiet) {
      // Movement or locked input restarts the count. With settle 60, quiet from frame 200 ends at
      // 260, but a stir at 230 and quiet from 231 ends at 291.
      quietSince = -1;
    } else if (quietSince < 0) {
      quietSince = framesOnMap;
    }
    return (quietSince >= 0 && framesOnMap - quietSince >= settle) || framesOnMap >= kChainLimit;
  };
  options.resultJson = [] { return CardsJson(Carousel()); };
  return RunHeadlessMap(options);
}

}  // namespace tc
