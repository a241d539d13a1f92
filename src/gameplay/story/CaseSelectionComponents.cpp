/*
 * Binds the classes of the case and chapter screens to string names, so that components, windows
 * and their callable methods can be found by name. RegisterCaseSelection fills the component
 * registry, then gives two windows a way to receive their context: one takes a CaseId, the other a
 * JSON object parsed by InitChapterUnlock. That parser checks the fields before the window sees
 * anything and reports a bad one through its error text.
 */
#include "gameplay/story/CaseSelection.h"
#include "gameplay/story/DiscreteScrollController.h"
#include "gameplay/story/StoryComponents.h"
#include "gameplay/story/UnlockStoryElement.h"
#include "platform/engine/ComponentRegistry.h"
#include "runtime/EnumUtils.h"
#include "ui/UiComponents.h"
#include "ui/WindowContexts.h"

namespace tc {

namespace {

// {"caseId": "RUV", "chapterIndex": 1}: the chapter the unlock window offers.
bool InitChapterUnlock(Window& window, const platform::Json& json, std::string& error) {
  // A window of another class is left untouched and still counts as success, so false is returned
  // for bad JSON only.
  auto* receiver = dynamic_cast<UnlockChapterWindow*>(&window);
  if (!receiver) return true;
  ChapterUnlockContext context;
  // Anything but an object is mapped to end(), so a wrong root, a missing key and a non-string
  // value share one error.
  const auto caseIt = json.is_object() ? json.find("caseId") : json.end();
  if (caseIt == json.end() || !caseIt->is_string()) {
    error = "wants {\"caseId\": \"RUV\", \"chapterIndex\": 1}";
    return false;
  }
  const auto caseId = EnumUtils::TryParse<CaseId>(caseIt->get<std::string>());
  if (!caseId) {
    error = "no CaseId named " + caseIt->get<std::string>();
    return false;
  }
  context.caseId = *caseId;
  // The index is optional: without the key the context keeps its own default, while a value such
  // as "1" in quotes is refused.
  const auto chapterIt = json.find("chapterIndex");
  if (chapterIt != json.end()) {
    if (!chapterIt->is_number_integer()) {
      error = "chapterIndex wants a whole number";
      return false;
    }
    context.chapterIndex = chapterIt->get<int32_t>();
  }
  // Reached only once the fields have passed, so a failed parse never leaves the window half set
  // up.
  receiver->Init(context);
  return true;
}

}  // namespace

void RegisterCaseSelection() {
  auto& r = platform::ComponentRegistry::Instance();
  r.Register<DiscreteScrollController>("DiscreteScrollController")
      .Method<&DiscreteScrollController::NextScreen>("NextScreen")
      .Method<&DiscreteScrollController::PreviousScreen>("PreviousScreen");
  r.Register<ScrollIndicator>("ScrollIndicator");
  r.Register<ScrollIndicatorController>("ScrollIndicatorController")
      .Method<&ScrollIndicatorController::OnScrollChanged>("OnScrollChanged");
  r.Register<ScrollPositionController>("ScrollPositionController")
      .Method<&ScrollPositionController::focusOn>("focusOn");
  r.Register<SelectCaseElement>("SelectCaseElement")
      .Method<&SelectCaseElement::OnPlayButtonClick>("OnPlayButtonClick")
      .Method<&SelectCaseElement::OnShareButtonClick>("OnShareButtonClick")
      .Method<&SelectCaseElement::OnCaseBought>("OnCaseBought")
      .Method<&SelectCaseElement::OnAnimationComplete>("OnAnimationComplete")
      .Method<&UnlockStoryElement::TryUnlockChapter>("TryUnlockChapter")
      .Method<&UnlockStoryElement::MoveToLocation>("MoveToLocation");
  // The two methods inherited from UnlockStoryElement are bound for this class as well as for
  // SelectCaseElement, since each registration lists its own.
  r.Register<UnlockChapter>("UnlockChapter")
      .Method<&UnlockChapter::SetText>("SetText")
      .Method<&UnlockStoryElement::TryUnlockChapter>("TryUnlockChapter")
      .Method<&UnlockStoryElement::MoveToLocation>("MoveToLocation");
  RegisterWindow<SelectCaseWindow>("SelectCaseWindow").Method<&SelectCaseWindow::OnScrollChanged>("OnScrollChanged");
  RegisterWindow<UnlockChapterWindow>("UnlockChapterWindow");
  RegisterWindow<WindowCaseUnlocked>("WindowCaseUnlocked").Method<&WindowCaseUnlocked::OnClick>("OnClick");
  RegisterWindow<NewCasesNotificationWindow>("NewCasesNotificationWindow")
      .Method<&NewCasesNotificationWindow::OnImageClick>("OnImageClick")
      .Method<&NewCasesNotificationWindow::OnBuyButtonClick>("OnBuyButtonClick")
      .Method<&NewCasesNotificationWindow::OnTransactionComplete>("OnTransactionComplete");
  r.Register<CaseUnlockNotificator>("CaseUnlockNotificator");
  r.Register<CaseToggleButton>("CaseToggleButton");
  r.Register<ToggleSelectCase>("ToggleSelectCase")
      .Method<&ToggleSelectCase::OpenSelectCaseTab>("OpenSelectCaseTab");
  WindowContexts::Register<NewCasesNotificationWindow, CaseId>("NewCasesNotificationWindow", "CaseId");
  WindowContexts::Register("UnlockChapterWindow", "ChapterUnlockContext", InitChapterUnlock);
}

}  // namespace tc
