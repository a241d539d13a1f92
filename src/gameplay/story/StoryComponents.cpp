/*
 * Enters the map and story component types in the component registry under string names, so that
 * scenes and prepared objects can refer to them by name. Some types also register methods by name.
 * Groups with a registration function of their own are added through a call to it, and the rest
 * are listed here directly.
 */
#include "gameplay/story/StoryComponents.h"

#include "gameplay/story/BossAndLoupe.h"
#include "gameplay/story/CameraMotionController.h"
#include "gameplay/story/CaseSelection.h"
#include "gameplay/story/DiscreteScrollController.h"
#include "gameplay/story/CutScene.h"
#include "gameplay/story/Dialog.h"
#include "gameplay/story/DialogBackground.h"
#include "gameplay/story/Heroes.h"
#include "gameplay/story/Location.h"
#include "gameplay/story/LocationEffects.h"
#include "gameplay/story/Pin.h"
#include "gameplay/story/PinsTouchHandler.h"
#include "gameplay/story/StoryObjects.h"
#include "gameplay/story/TimedTrailLocation.h"
#include "gameplay/story/TutorialAnchor.h"
#include "gameplay/story/TutorialView.h"
#include "platform/engine/ComponentRegistry.h"

namespace tc {

// A new component of the map needs an entry here or in one of the functions called from here.
void RegisterStoryComponents() {
  RegisterTimedTrailLocation();
  RegisterTutorialComponents();
  auto& r = platform::ComponentRegistry::Instance();
  r.Register<CameraMarker>("CameraMarker");
  r.Register<CameraMotionController>("CameraMotionController");
  r.Register<Location>("Location");
  r.Register<LocationScroller>("LocationScroller")
      .Method<&LocationScroller::OnScrollChanged>("OnScrollChanged");
  r.Register<LocationScrollContent>("LocationScrollContent");
  r.Register<Door>("Door").Method<&Door::IsActive>("IsActive");
  // The two view methods take opposite flags: true to SetViewActive and false to SetViewInactive
  // have the same effect, so a caller bound by name can use whichever fits its value.
  r.Register<Pin>("Pin")
      .Method<&Pin::OnTouch>("OnTouch")
      .Method<&Pin::SetViewActive>("SetViewActive")
      .Method<&Pin::SetViewInactive>("SetViewInactive");
  // The three concrete views are registered, but not PinBase, which is abstract and cannot be
  // created.
  r.Register<LevelPin>("LevelPin");
  r.Register<ChapterPin>("ChapterPin");
  r.Register<NextCasePin>("NextCasePin");
  r.Register<PinsController>("PinsController");
  r.Register<PinsGridAllocator>("PinsGridAllocator");
  r.Register<PinRewardBox>("PinRewardBox");
  r.Register<PinsTouchHandler>("PinsTouchHandler");
  r.Register<TutorialAnchor>("TutorialAnchor");
  r.Register<TutorialAnchorSize>("TutorialAnchorSize");
  r.Register<TutorialAnchorTile>("TutorialAnchorTile");
  r.Register<DialogController>("DialogController");
  r.Register<DialogView>("DialogView")
      .Method<&DialogView::OnDialogTap>("OnDialogTap")
      .Method<&DialogView::OnSkipDialog>("OnSkipDialog");
  r.Register<DialogBackground>("DialogBackground");
  r.Register<DialogTextFadeEffect>("DialogTextFadeEffect")
      .Method<&DialogTextFadeEffect::OnTapScreen>("OnTapScreen")
      .Method<&DialogTextFadeEffect::OnAppearenceComplete>("OnAppearenceComplete");
  // Adds DialogConfig along with the story object kinds; the dialog's controller and views are
  // registered above.
  RegisterStoryObjects();
  RegisterHeroComponents();
  RegisterCutSceneBehaviours();
  RegisterCaseSelection();
  RegisterLocationEffects();
  RegisterBossAndLoupe();
}

}  // namespace tc
