/*
 * Checks the case carousel from its scrolling up to the purchases and notices around it. The
 * paging tests build a bare scroll view and compare positions worked out by hand. The carousel
 * tests let the fixture stand in for the player's profile: its handlers answer the windows'
 * queries from maps that a test fills, and write the events that come back into one ordered list
 * of steps. Maps must be filled before the code that reads them runs, and steps are cleared where
 * only later events matter.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/Placement.h"
#include "app/ShellEvents.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/level/LevelWorld.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/CaseSelection.h"
#include "gameplay/story/DiscreteScrollController.h"
#include "gameplay/story/Pin.h"
#include "gameplay/story/StoryEvents.h"
#include "gameplay/story/UnlockStoryElement.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Reachability.h"
#include "platform/engine/Template.h"
#include "platform/present/Animator.h"
#include "platform/present/Canvas.h"
#include "platform/present/Presenter.h"
#include "platform/present/Renderers.h"
#include "platform/present/Screen.h"
#include "platform/present/TapDriver.h"
#include "platform/present/Widgets.h"
#include "runtime/TemplateSlot.h"
#include "services/FacebookEvents.h"
#include "services/Localization.h"
#include "services/NimbrelSdkServices.h"
#include "services/TrackingEvents.h"
#include "ui/windows/LevelWindows.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::Vector2;

// --- The paged scroll ---

class PagedScrollTest : public testing::LevelWorld {
 protected:
  // A scroll view of width `width` over `pages` pages; the paging component wakes last.
  DiscreteScrollController* Pages(int pages, float width, bool horizontal = true, bool vertical = false) {
    // Built while inactive, so that the components wake together at SetActive(true), when the
    // content, the directions and the page width are already set.
    GameObject* root = GameObject::Create("Scroll");
    root->SetActive(false);
    auto* rect = root->AddComponent<platform::RectTransform>();
    rect->sizeDelta = {width, 640.f};
    GameObject* content = GameObject::Create("Content");
    content->AddComponent<platform::RectTransform>();
    content->GetTransform().SetParent(&root->GetTransform(), false);
    for (int i = 0; i < pages; ++i) {
      GameObject* page = GameObject::Create("Page" + std::to_string(i));
      page->AddComponent<platform::RectTransform>();
      page->GetTransform().SetParent(&content->GetTransform(), false);
    }
    auto* scroll = root->AddComponent<platform::ScrollRect>();
    scroll->content.Set(content);
    scroll->horizontal = horizontal;
    scroll->vertical = vertical;
    auto* paged = root->AddComponent<DiscreteScrollController>();
    paged->elementWidth = 650;
    root->SetActive(true);
    // Points at the content of the scroll view built last; a second call to Pages redirects it.
    container = content->GetComponent<platform::RectTransform>();
    return paged;
  }
  platform::RectTransform* container = nullptr;
};

TEST_F(PagedScrollTest, ThreePagesOfSixHundredFiftyInTenEightyLineUpAroundTheCentre) {
  DiscreteScrollController* paged = Pages(3, 1080.f);
  // The numbers fit 3 * 650 for the pages plus half the view, 1080 / 2 = 540, which gives 2490.
  EXPECT_FLOAT_EQ(container->sizeDelta.x, 2490.f);
  // The first page's x is -2490 / 2 + 540 = -705, and each further page lies 650 to the right:
  // -55, then 595.
  const float pageX[] = {-705.f, -55.f, 595.f};
  // Each is the page's own x negated: moving the container by that much brings the page to the
  // centre of the view.
  const float containerX[] = {705.f, 55.f, -595.f};
  ASSERT_EQ(paged->PagePositions().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    auto& page = container->GetGameObject().GetTransform().GetChild(i).GetGameObject();
    EXPECT_FLOAT_EQ(page.GetComponent<platform::RectTransform>()->anchoredPosition.x, pageX[i]) << i;
    EXPECT_FLOAT_EQ(paged->PagePositions()[static_cast<size_t>(i)].x, containerX[i]) << i;
  }
  EXPECT_FLOAT_EQ(container->anchoredPosition.x, 705.f);  // the starting page
}

TEST_F(PagedScrollTest, JumpsAndGlidesStayWithinThePages) {
  DiscreteScrollController* paged = Pages(3, 1080.f);
  paged->SetPage(2);
  // A page below the range is clamped to the first one, whose container position is 705.
  paged->SetPage(-1);
  EXPECT_EQ(paged->CurrentPage(), 0);
  EXPECT_FLOAT_EQ(container->anchoredPosition.x, 705.f);
  bool arrived = false;
  // Page 7 is clamped to the last page, at -595. The 500 is a duration in milliseconds: at 0.25
  // seconds the glide is still between the two ends, and at 0.6 it has arrived and called back.
  paged->MoveToPage(7, [&] { arrived = true; }, 500);
  Seconds(0.25f);
  EXPECT_FALSE(arrived);
  EXPECT_GT(container->anchoredPosition.x, -595.f);
  EXPECT_LT(container->anchoredPosition.x, 705.f);
  Seconds(0.35f);
  EXPECT_TRUE(arrived);
  EXPECT_FLOAT_EQ(container->anchoredPosition.x, -595.f);
  EXPECT_EQ(paged->CurrentPage(), 0);  // a timed glide leaves the page as it was
}

TEST_F(PagedScrollTest, AQuickShortSwipeStepsOnePageASlowOneSnapsToTheNearest) {
  struct Case {
    float seconds;
    int expected;
  };
  // Both rows drag the same distance and differ only in how long the drag lasts, so the time alone
  // decides between stepping a page and snapping back.
  for (const Case c : {Case{0.2f, 2}, Case{0.5f, 1}}) {
    DiscreteScrollController* paged = Pages(3, 1080.f);
    paged->SetPage(1);
    platform::PointerEventData data;
    paged->OnBeginDrag(data);
    paged->OnDrag(data);
    // The pointer data carries no movement, so the container is shifted by hand. From page 1 at 55
    // it goes to -95, which is 150 from page 1 and 500 from page 2 at -595. The nearest page is
    // still 1; only the quick swipe reaches 2.
    container->anchoredPosition.x -= 150.f;  // towards the next page
    Seconds(c.seconds);
    paged->OnDrag(data);
    paged->OnEndDrag(data);
    EXPECT_EQ(paged->CurrentPage(), c.expected) << c.seconds;
    Seconds(1.f);
    EXPECT_FALSE(paged->Lerping());
    EXPECT_FLOAT_EQ(container->anchoredPosition.x, paged->PagePositions()[static_cast<size_t>(c.expected)].x);
    // Each row gets a fresh scroll view. The container pointer is stale from here until the next
    // call to Pages.
    platform::Destroy(&paged->GetGameObject());
    Frames(1);
  }
}

TEST_F(PagedScrollTest, AScrollViewWithoutADirectionPagesHorizontally) {
  // With neither direction enabled the controller logs a warning and falls back to horizontal
  // paging.
  DiscreteScrollController* paged = Pages(2, 1080.f, false, false);
  EXPECT_TRUE(log.Contains("Confusing setting of horizontal/vertical direction. Default set to horizontal."));
  EXPECT_TRUE(paged->Horizontal());
}

TEST(ScrollIndicatorTest, TheDotNearestTheScrollPositionIsTheBrightest) {
  // Four dots sit at 0, 1/3, 2/3 and 1 along the scroll range. A dot is fully lit when the
  // position is on it and dark once the position is a whole dot spacing away.
  const float expected[] = {0.f, 1.f, 0.f, 0.f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(ScrollIndicatorController::CalculateProgressForIndicator(1.f / 3.f, i, 4), expected[i], 1e-5f) << i;
  }
  // A single dot has no spacing to measure against and stays fully lit wherever the scroll is.
  EXPECT_FLOAT_EQ(ScrollIndicatorController::CalculateProgressForIndicator(0.7f, 0, 1), 1.f);
  EXPECT_NEAR(ScrollIndicatorController::CalculateProgressForIndicator(0.5f, 1, 3), 1.f, 1e-5f);
  // With three dots the spacing is 0.5 and the middle dot sits at 0.5. A position of 0.25 is half
  // a spacing away, hence half the brightness.
  EXPECT_NEAR(ScrollIndicatorController::CalculateProgressForIndicator(0.25f, 1, 3), 0.5f, 1e-5f);
}

// --- The carousel over a profile kept in the test ---

class CaseSelectionTest : public testing::LevelWorld {
 protected:
  // Turns the fixture into the profile: queries are answered from its maps, and the events worth
  // checking become short strings in steps. Tests may change the maps at any time, because each
  // query reads them afresh.
  void SetUp() override {
    LevelWorld::SetUp();
    RegisterAppComponents();
    // The case settings are shared by the whole process, and tests change the requested case and
    // the list of cases. They are reset here and again in TearDown so that nothing carries over.
    CaseSettings::ResetShared();
    EventManager::Subscribe<SyncCaseStatsLastViewedState>(this, this, [this](SyncCaseStatsLastViewedState& r) {
      const auto it = viewed.find(r.caseId);
      // A case without an entry counts as last seen locked, so an owned case can still have its
      // unlocking to show.
      r.SetLastStateViewedByUser(it == viewed.end() ? ViewedCaseState::Locked : it->second);
    });
    EventManager::Subscribe<SetCaseStatsLastViewedState>(this, this, [this](const SetCaseStatsLastViewedState& e) {
      // Stored states are written back to the map, so a window opened later in the same test sees
      // what an earlier one had stored.
      viewed[e.caseId] = e.lastStateViewedByUser;
      steps.push_back("store " + std::string(ToString(e.caseId)) + " " + std::string(ToString(e.lastStateViewedByUser)));
    });
    // A type that was never set reads as zero, because the map's index operator creates the entry.
    EventManager::Subscribe<SyncConsumable>(this, this, [this](SyncConsumable& r) { r.count = balances[r.type]; });
    EventManager::Subscribe<SyncFeatureIsLocked>(this, this, [this](SyncFeatureIsLocked& r) {
      r.locked = locked.count(r.type) > 0;
    });
    EventManager::Subscribe<SyncLevelStats>(this, this, [this](SyncLevelStats& r) {
      // A level is either solved with three stars or has none; nothing in between is modelled
      // here.
      r.levelStats.stars = solved.count({r.levelId.caseId, r.levelId.index}) ? 3 : 0;
    });
    EventManager::Subscribe<SyncCaseStarsStats>(this, this, [this](SyncCaseStarsStats& r) { r.starsCount = stars[r.caseId]; });
    EventManager::Subscribe<SyncCurrentChapter>(this, this, [this](SyncCurrentChapter& r) {
      r.caseId = loaded;
      r.success = true;
    });
    EventManager::Subscribe<SyncBundleDesc>(this, this, [](SyncBundleDesc& r) {
      // Gives bundles priced in keys the id 50 and a price of 20; the chapter purchase test relies
      // on both. Queries for other price types are left unanswered.
      if (r.priceType == ConsumableType::Keys) r.desc = BundleDesc{50, 20, 1};
    });
    EventManager::Subscribe<EvToggleMode>(this, this, [this](const EvToggleMode& e) {
      // Other modes are ignored, so "lock" and "unlock" in steps speak of the player's input
      // alone.
      if (e.mode == Mode::PlayerInputLocked) steps.push_back(e.enabled ? "lock" : "unlock");
    });
    EventManager::Subscribe<EvSwitchChapter>(this, this, [this](const EvSwitchChapter& e) {
      steps.push_back("switch " + std::string(ToString(e.caseId)) + " " + std::to_string(e.chapterId));
    });
    EventManager::Subscribe<EvChapterUnlocked>(this, this, [this](const EvChapterUnlocked& e) {
      steps.push_back("unlocked " + std::string(ToString(e.caseId)) + " " + std::to_string(e.chapterId));
    });
    EventManager::Subscribe<EvReturnToCase>(this, this, [this](const EvReturnToCase&) { steps.push_back("map"); });
    EventManager::Subscribe<EvToggleSelectCase>(this, this, [this](const EvToggleSelectCase&) { steps.push_back("cases"); });
    // The shipped list: TUT, RUV, then KZQ and DUD coming soon.
    balances[ConsumableType::CaseTUTCh01] = 1;
    // Stands for content that is not available yet. It is separate from balances, which tell what
    // the player owns.
    locked = {ConsumableType::CaseKZQCh01, ConsumableType::CaseDUDCh01};
  }
  void TearDown() override {
    CaseSettings::ResetShared();
    LevelWorld::TearDown();
  }

  // Instantiates the real window template, so the cards come from the case settings and not from
  // the test. The cards exist on return, but their listeners can still be added before the first
  // frame fills in the texts. Gives null when the template cannot be instantiated.
  SelectCaseWindow* Open() {
    const auto original = platform::TemplateRef("windows/SelectCase").Get();
    GameObject* o = platform::Instantiate(original);
    return o ? o->GetComponent<SelectCaseWindow>() : nullptr;
  }
  // Names the state playing on one animator layer, or gives an empty string when the card has no
  // animator. The stamp plays on layer 3 and the unlocking on layer 0.
  static std::string AnimatorState(SelectCaseElement& card, int layer) {
    const platform::Animator* a = card.GetComponent<platform::Animator>();
    return a ? std::string(a->GetCurrentAnimatorStateInfo(layer).name) : std::string();
  }
  // Level indices count from zero, so 5 is the sixth level of the case.
  void SolveTutorial() { solved.insert({CaseId::TUT, 5}); }

  std::map<CaseId, ViewedCaseState> viewed;
  std::map<ConsumableType, int32_t> balances;
  std::set<ConsumableType> locked;
  // Pairs of a case and a zero-based level index.
  std::set<std::pair<CaseId, int32_t>> solved;
  std::map<CaseId, int32_t> stars;
  CaseId loaded = CaseId::TUT;
  // Stores, locks, switches and the other events in one list, so a comparison checks their order
  // as well as their presence.
  std::vector<std::string> steps;
};

TEST_F(CaseSelectionTest, ASolvedCaseIsStampedThenTheCarouselGlidesToTheNextAndUnlocksItOnce) {
  SolveTutorial();
  // Last seen as unlocked but solved by now: that difference is what makes the stamp due.
  viewed[CaseId::TUT] = ViewedCaseState::Unlocked;
  // RUV is owned but has no viewed state, which reads as locked, so its unlocking is due after the
  // stamp.
  balances[ConsumableType::CaseRUVCh01] = 1;
  CaseSettings::Shared().CaseToScroll = 3;
  SelectCaseWindow* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Elements().size(), 4u);
  Frames(1);
  // The new state is stored as the stamp begins, not when it ends, so TUT already counts as shown
  // while the animation is still running.
  EXPECT_EQ(steps, (std::vector<std::string>{"lock", "store TUT Solved"}));
  EXPECT_EQ(window->FocusedCaseId(), CaseId::TUT);
  EXPECT_EQ(CaseSettings::Shared().CaseToScroll, 3);  // something deserved attention first
  Frames(2);
  EXPECT_EQ(AnimatorState(*window->Elements()[0], 3), "Stamp");

  Seconds(0.9f);  // the stamp has played: the glide of a second begins
  DiscreteScrollController* pages = window->PagesOrNull();
  ASSERT_NE(pages, nullptr);
  // Taken near the start of the glide. Later pages have smaller container positions, so moving on
  // to RUV makes x fall.
  const float start = pages->ContainerPosition().x;
  Seconds(0.5f);
  EXPECT_LT(pages->ContainerPosition().x, start);
  // Nothing is stored while the carousel is on its way; RUV's state follows only once the glide
  // has arrived.
  EXPECT_EQ(steps.size(), 2u);
  Seconds(0.6f);
  EXPECT_EQ(window->FocusedCaseId(), CaseId::RUV);
  EXPECT_FLOAT_EQ(pages->ContainerPosition().x, pages->PagePositions()[1].x);
  EXPECT_EQ(steps.back(), "store RUV Unlocked");
  Frames(2);
  EXPECT_EQ(AnimatorState(*window->Elements()[1], 0), "Unlocking");
  // Input stays locked through the stamp, the glide and the unlocking, and is given back once at
  // the very end.
  Seconds(1.2f);
  EXPECT_EQ(steps, (std::vector<std::string>{"lock", "store TUT Solved", "store RUV Unlocked", "unlock"}));
  EXPECT_FALSE(window->PlayerInputLocked());
  EXPECT_TRUE(window->Elements()[1]->CaseIsUnlocked());

  // Shown once: opening again replays nothing and the one-shot request is taken now.
  platform::Destroy(&window->GetGameObject());
  Frames(1);
  steps.clear();
  window = Open();
  Frames(2);
  // Nothing is stored again; the requested case gets a focus step, which finds nothing to play.
  EXPECT_EQ(steps, (std::vector<std::string>{"lock", "unlock"}));
  // The request that waited during the first opening is honoured now: index 3 is DUD, and -1
  // afterwards means that no request is pending.
  EXPECT_EQ(window->FocusedCaseIndex(), 3);
  EXPECT_EQ(window->PagesOrNull()->CurrentPage(), 3);
  EXPECT_EQ(CaseSettings::Shared().CaseToScroll, -1);
}

// A solved case shows Play and Share, a locked one its price and key beside the captions: every
// card's buttons lie on the card, and nothing a player reads or presses overlaps.
TEST_F(CaseSelectionTest, EveryCardKeepsItsButtonsOnItAndNothingOverlaps) {
  SolveTutorial();
  // Already seen as solved, so no stamp is due and the cards can be measured after they have
  // settled.
  viewed[CaseId::TUT] = ViewedCaseState::Solved;
  SelectCaseWindow* window = Open();
  ASSERT_NE(window, nullptr);
  Seconds(2.f);
  EXPECT_EQ(PlacementProblems(window->GetGameObject()), std::vector<std::string>{});
  int shown = 0;
  for (SelectCaseElement* card : window->Elements()) {
    platform::ScreenRect c;
    ASSERT_TRUE(platform::DrawnRect(card->GetGameObject(), c));
    for (platform::Selectable* b : card->GetGameObject().GetComponentsInChildren<platform::Selectable>()) {
      platform::ScreenRect r;
      // Buttons of a panel that is not showing are skipped, as are those without a drawn
      // rectangle.
      if (!b->GetGameObject().ActiveInHierarchy() || !platform::DrawnRect(b->GetGameObject(), r)) continue;
      ++shown;
      EXPECT_TRUE(r.x >= c.x && r.y >= c.y && r.x + r.w <= c.x + c.w && r.y + r.h <= c.y + c.h)
          << ToString(card->Case()) << " " << b->GetGameObject().Name() << " hangs over its card";
    }
  }
  // Guards against an empty pass: if no button were shown, the checks in the loop would never run.
  EXPECT_GE(shown, 3);
}

TEST_F(CaseSelectionTest, ClosedInTheMiddleOfItsChainTheWindowGivesTheInputBack) {
  SolveTutorial();
  viewed[CaseId::TUT] = ViewedCaseState::Unlocked;
  SelectCaseWindow* window = Open();
  Frames(2);
  ASSERT_EQ(steps.front(), "lock");
  // The stamp chain is still running and holds the input lock. Destroying the window has to
  // release it, or the player could not press anything afterwards.
  platform::Destroy(&window->GetGameObject());
  Frames(1);
  EXPECT_EQ(steps.back(), "unlock");
  EXPECT_FALSE(ModeOn(Mode::PlayerInputLocked));
}

TEST_F(CaseSelectionTest, WithNothingToShowTheWindowOpensOnTheLoadedOrTheNextCase) {
  loaded = CaseId::RUV;
  SelectCaseWindow* window = Open();
  Frames(1);
  EXPECT_EQ(window->FocusedCaseIndex(), 1);
  EXPECT_EQ(window->PagesOrNull()->CurrentPage(), 1);
  // With nothing to play the window never takes the input lock, so not even a lock and unlock pair
  // is recorded.
  EXPECT_TRUE(steps.empty());
  platform::Destroy(&window->GetGameObject());
  Frames(1);

  GameObject* pin = GameObject::Create("NextCase");
  // The window learns the next case from this pin, but turns to it only because the variable below
  // is set. The loaded case is still RUV.
  pin->AddComponent<NextCasePin>()->nextCaseId = CaseId::KZQ;
  EventManager::Broadcast(EvSetVariable<bool>{GameVariable::OpenSelectCaseWindowOnNextCase, true});
  window = Open();
  Frames(1);
  EXPECT_EQ(window->FocusedCaseId(), CaseId::KZQ);
  EXPECT_EQ(window->PagesOrNull()->CurrentPage(), 2);
  SyncVariable<bool> onNext;
  onNext.name = GameVariable::OpenSelectCaseWindowOnNextCase;
  // The variable works once: opening the window clears it, so a later opening goes by the loaded
  // case again.
  EXPECT_FALSE(EventManager::SyncBroadcast(onNext).value);
}

TEST_F(CaseSelectionTest, CardsShowStarsLockCaptionsAndTheirSizeByPlace) {
  stars[CaseId::TUT] = 14;
  viewed[CaseId::TUT] = ViewedCaseState::Unlocked;
  SelectCaseWindow* window = Open();
  SelectCaseElement* tutorial = window->Elements()[0];
  SelectCaseElement* soon = window->Elements()[3];
  std::vector<std::string> texts;
  std::vector<float> shares;
  std::vector<std::vector<FormatArg>> levelCaptions;
  tutorial->starsProgress.AddListener([&](const std::string& t) { texts.push_back(t); });
  tutorial->starsProgressPercentage.AddListener([&](float v) { shares.push_back(v); });
  // Shares the vector with the tutorial card. The size of 2 checked below therefore means one
  // report from each card, the tutorial's first.
  soon->starsProgressPercentage.AddListener([&](float v) { shares.push_back(v); });
  window->Elements()[1]->LevelsTextToUnlockLevel.AddListener(
      [&](const std::vector<FormatArg>& args) { levelCaptions.push_back(args); });
  // Subscribed after Open and still in time, because the cards ask for the required level during
  // the first frames. Index 5 is shown to the player as level 6.
  EventManager::Subscribe<SyncFeatureUnlockRequirements>(this, this, [](SyncFeatureUnlockRequirements& r) {
    r.level = LevelId(CaseId::TUT, 5);
  });
  Frames(2);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "14/18");
  ASSERT_EQ(shares.size(), 2u);
  // 14 of 18 stars is 14 / 18 = 0.7777778.
  EXPECT_FLOAT_EQ(shares[0], 0.7777778f);
  EXPECT_FLOAT_EQ(shares[1], 0.f);  // DUD has no stars to earn
  ASSERT_FALSE(levelCaptions.empty());
  // The caption names the case of the required level, in the player's language.
  EXPECT_EQ(Format("{0}|{1}", levelCaptions.back()[0], levelCaptions.back()[1]),
            "6|" + LocalizationWrapper::GetLocalization("case_TUT_name", "NO TRANSLATION"));
  EXPECT_TRUE(tutorial->CaseIsUnlocked());
  EXPECT_FALSE(window->Elements()[1]->CaseIsUnlocked());

  // Centred: full size and opacity, taking taps; one page away: faded and smaller.
  for (int i = 0; i < 4; ++i) window->Elements()[static_cast<size_t>(i)]->OnScrollChanged(1.f / 3.f, i, 4);
  const SelectCaseElement* centred = window->Elements()[1];
  EXPECT_FLOAT_EQ(centred->GetGameObject().GetTransform().LocalScale().x, centred->scrollScaleCurve.Evaluate(0.5f));
  const auto* group = centred->GetComponent<platform::CanvasGroup>();
  EXPECT_FLOAT_EQ(group->alpha, 1.f);
  EXPECT_TRUE(group->blocksRaycasts);
  const auto* side = tutorial->GetComponent<platform::CanvasGroup>();
  // The expected opacity comes to 1 - 0.5 / 0.9, about 0.44, while the dark cover over the card
  // stands at 0.5.
  EXPECT_NEAR(side->alpha, 1.f - 0.5f / 0.9f, 1e-5f);
  EXPECT_NEAR(tutorial->cover.Get<platform::Image>(*tutorial)->color.a, 0.5f, 1e-5f);
  EXPECT_LT(tutorial->GetGameObject().GetTransform().LocalScale().x, centred->GetGameObject().GetTransform().LocalScale().x);
}

TEST_F(CaseSelectionTest, AnEntryWithoutAConfiguredCaseIsLoggedAndSkipped) {
  CaseViewDesc unknown;
  unknown.id = CaseId::RUR;
  // RUR gets a card description but has no case in the game config, so the window logs it and
  // still builds the four other cards.
  CaseSettings::Shared().cases.push_back(unknown);
  SelectCaseWindow* window = Open();
  EXPECT_EQ(window->Elements().size(), 4u);
  EXPECT_TRUE(log.Contains("Desc not found for case RUR in game config"));
}

TEST_F(CaseSelectionTest, PlayGoesToTheCardsCaseOnlyWhenItIsOpen) {
  viewed[CaseId::TUT] = ViewedCaseState::Unlocked;
  SelectCaseWindow* window = Open();
  Frames(2);
  // Drops the steps recorded while the window opened, so that the list holds the clicks' effects
  // alone.
  steps.clear();
  window->Elements()[1]->OnPlayButtonClick();  // RUV is locked
  EXPECT_TRUE(steps.empty());
  window->Elements()[0]->OnPlayButtonClick();  // TUT is the loaded case: back to its map
  EXPECT_EQ(steps, (std::vector<std::string>{"map"}));
  balances[ConsumableType::CaseRUVCh01] = 1;
  viewed[CaseId::RUV] = ViewedCaseState::Unlocked;
  // The card does not follow the maps by itself here; it reads the new balance and viewed state
  // when told to update.
  window->Elements()[1]->UpdateView();
  steps.clear();
  window->Elements()[1]->OnPlayButtonClick();
  // For a case other than the loaded one the map is asked for first and the switch to chapter 0
  // follows.
  EXPECT_EQ(steps, (std::vector<std::string>{"map", "switch RUV 0"}));
}

// --- Buying chapters and cases ---

TEST_F(CaseSelectionTest, KeysBuyTheChapterOrTheNotEnoughKeysWindowAsksForTheRest) {
  std::vector<EvBuyConsumableBundle> bought;
  EventManager::Subscribe<EvBuyConsumableBundle>(this, this, [&](const EvBuyConsumableBundle& e) { bought.push_back(e); });
  GameObject* keysObject = GameObject::Create("NoKeys");
  auto* keysWindow = keysObject->AddComponent<NotEnoughKeysWindow>();
  std::vector<WindowID> opened;
  EventManager::Subscribe<SyncOpenWindow>(this, this, [&](SyncOpenWindow& r) {
    opened.push_back(r.id);
    // Hands the prepared window back as the one just opened, so the unlock element can write the
    // missing number of keys into it.
    if (r.id == WindowID::NoKeys) r.window = keysWindow;
  });
  GameObject* o = GameObject::Create("Unlock");
  auto* element = o->AddComponent<UnlockChapter>();
  element->Init(CaseId::RUV, 1);
  // Chapters count from zero in code and from one in names and titles: chapter 1 is the Ch02
  // consumable and its title shows 2.
  EXPECT_EQ(element->type, ConsumableType::CaseRUVCh02);
  std::vector<std::vector<FormatArg>> titles;
  element->titleArgs.AddListener([&](const std::vector<FormatArg>& a) { titles.push_back(a); });
  Frames(1);
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(Format("{0}", titles.back()[0]), "2");

  // One key short of the price of 20, so nothing is bought and the window asks for 20 - 19 = 1.
  balances[ConsumableType::Keys] = 19;
  element->TryUnlockChapter();
  EXPECT_TRUE(bought.empty());
  EXPECT_EQ(opened, (std::vector<WindowID>{WindowID::NoKeys}));
  EXPECT_EQ(keysWindow->keysCountNeeded, 1);

  // Exactly the price is enough. The purchase names the bundle id 50 that the fixture's handler
  // gave out.
  balances[ConsumableType::Keys] = 20;
  element->TryUnlockChapter();
  ASSERT_EQ(bought.size(), 1u);
  EXPECT_EQ(bought[0].bundleId, 50);
  EXPECT_EQ(bought[0].info.reason, PlayerDataUpdateReason::ItemBought);

  steps.clear();
  element->MoveToLocation();
  EXPECT_EQ(steps, (std::vector<std::string>{"switch RUV 1", "unlocked RUV 1"}));
}

TEST_F(CaseSelectionTest, TheCaseUnlockedWindowAnnouncesTheNextCaseButNotAfterTheLast) {
  struct Case {
    CaseId loadedCase;
    std::vector<std::string> expected;
  };
  // TUT is followed by RUV, whose notice gets stored. DUD is the last of the list, so there is no
  // next case to announce and nothing is stored.
  for (const Case& c : {Case{CaseId::TUT, {"store RUV UnlockNotificationWindow"}}, Case{CaseId::DUD, {}}}) {
    loaded = c.loadedCase;
    steps.clear();
    // The component does its work as soon as it is added to an active object, so no frame is
    // needed before the check.
    GameObject::Create("CaseUnlocked")->AddComponent<WindowCaseUnlocked>();
    EXPECT_EQ(steps, c.expected) << ToString(c.loadedCase);
  }
}

TEST_F(CaseSelectionTest, TheNewCaseNoticeMarksItselfShownAndFocusesTheLastOpenCase) {
  std::vector<CaseId> shown;
  EventManager::Subscribe<SetViewedCaseNotification>(this, this, [&](const SetViewedCaseNotification& e) {
    shown.push_back(e.caseId);
  });
  GameObject* o = GameObject::Create("NewCase");
  GameObject* image = GameObject::Create("Image");
  image->AddComponent<platform::Image>();
  image->GetTransform().SetParent(&o->GetTransform(), false);
  auto* notice = o->AddComponent<NewCasesNotificationWindow>();
  notice->bgImage.Set(image);
  notice->RUV_background = "R";
  // Picks the background that belongs to the case and reports the notice as shown straight away,
  // without waiting for a tap.
  notice->Init(CaseId::RUV);
  EXPECT_EQ(image->GetComponent<platform::Image>()->Sprite(), "R");
  EXPECT_EQ(shown, (std::vector<CaseId>{CaseId::RUV}));
  // KZQ and DUD are coming soon, RUV's content is locked: TUT is the last to focus.
  locked.insert(ConsumableType::CaseRUVCh01);
  notice->OnImageClick();
  // The click leaves a request in the shared settings and then asks for the case selection; index
  // 0 is TUT.
  EXPECT_EQ(CaseSettings::Shared().CaseToScroll, 0);
  EXPECT_EQ(steps.back(), "cases");
}

TEST_F(CaseSelectionTest, TheTabBadgeAndTheRedDotFollowBalancesAndShownStates) {
  GameObject* tab = GameObject::Create("Tab");
  // Kept inactive until the slot, the toggle and the dot's listener are in place, so that the
  // first state reported is caught as well.
  tab->SetActive(false);
  GameObject* badge = GameObject::Create("Badge");
  badge->GetTransform().SetParent(&tab->GetTransform(), false);
  badge->AddComponent<TemplateSlot>()->templateRef = platform::TemplateRef("cases/TabBadge");
  auto* toggle = tab->AddComponent<ToggleSelectCase>();
  toggle->slot.Set(badge);
  auto* dot = tab->AddComponent<CaseUnlockNotificator>();
  std::vector<bool> dots;
  dot->showNotification.AddListener([&](bool on) { dots.push_back(on); });
  viewed[CaseId::TUT] = ViewedCaseState::Unlocked;
  tab->SetActive(true);
  Frames(1);
  // RUV is open to buy and not owned.
  EXPECT_NE(badge->GetComponent<TemplateSlot>()->Instance(), nullptr);
  EXPECT_EQ(dots, (std::vector<bool>{false}));

  // The balance changes before the event goes out, because the handlers query it during the
  // broadcast. The results are checked without running a frame.
  balances[ConsumableType::CaseRUVCh01] = 1;
  EventManager::Broadcast(EvConsumableChanged{});
  EXPECT_EQ(badge->GetComponent<TemplateSlot>()->Instance(), nullptr);
  EXPECT_EQ(dots.back(), true);  // RUV waits to be shown unlocked
  viewed[CaseId::RUV] = ViewedCaseState::Unlocked;
  EventManager::Broadcast(EvCaseStatsViewedStateChanged{});
  // The dot marks a case that is owned but not yet seen unlocked, so storing the viewed state puts
  // it out.
  EXPECT_EQ(dots.back(), false);
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

// A solved case's Share, tapped where its card draws it, goes through the share's checks: a
// guest is asked to connect, an offline device to get online, and only a connected player's
// link goes to the network, tracked once the share has gone.
TEST_F(CaseSelectionTest, TheShareOfASolvedCaseGoesOutOnlyForAConnectedPlayerOnline) {
  platform::Screen::Reset();
  platform::NullRenderer null;
  platform::Presenter presenter(*engine, &null);
  platform::TapDriver hand(*engine);
  SolveTutorial();
  viewed[CaseId::TUT] = ViewedCaseState::Solved;
  // The login handler captures this by reference, so assigning it in the loop changes the answer
  // for the next tap.
  NimbrelLoginStatus status = NimbrelLoginStatus::Guest;
  std::vector<WindowID> opened;
  std::vector<std::string> shared;
  std::vector<std::string> tracked;
  EventManager::Subscribe<SyncNimbrelLoginStatus>(this, &status, [&](SyncNimbrelLoginStatus& r) { r.status = status; });
  EventManager::Subscribe<SyncOpenWindow>(this, &opened, [&](SyncOpenWindow& r) { opened.push_back(r.id); });
  EventManager::Subscribe<EvFacebookShareLink>(this, &shared, [&](const EvFacebookShareLink& e) {
    shared.push_back(e.link);
    // Plays the part of the network reporting success. Tracking hangs on this callback, which is
    // why the tracked count has to equal the number of shares.
    if (e.callBack) e.callBack();
  });
  EventManager::Subscribe<EvTrackShareComplete>(this, &tracked,
                                                [&](const EvTrackShareComplete& e) { tracked.push_back(e.reason); });
  SelectCaseWindow* window = Open();
  ASSERT_NE(window, nullptr);
  // Waits until the window has given the input back, up to 300 frames, then lets it settle before
  // the first tap.
  for (int i = 0; i < 300 && window->PlayerInputLocked(); ++i) Frames(1);
  Frames(30);
  platform::Transform* share = window->Elements()[0]->GetTransform().Find("SolvedPanel/Share");
  ASSERT_NE(share, nullptr);

  struct Case {
    const char* name;
    NimbrelLoginStatus status;
    bool online;
    std::vector<WindowID> opens;
    size_t shares;
  };
  // Each refused row fails one check only: the guest is online, and the offline player is
  // connected. The window that opens therefore shows which check stopped the share.
  const Case cases[] = {
      {"a guest", NimbrelLoginStatus::Guest, true, {WindowID::FacebookConnectToShareWindow}, 0},
      {"offline", NimbrelLoginStatus::Social, false, {WindowID::CheckInternetWindow}, 0},
      {"connected", NimbrelLoginStatus::Social, true, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    status = c.status;
    platform::Reachability::Force(c.online ? platform::NetworkReachability::ReachableViaLocalAreaNetwork
                                           : platform::NetworkReachability::NotReachable);
    opened.clear();
    shared.clear();
    tracked.clear();
    const platform::TapPoint tap = hand.Tap(&share->GetGameObject());
    ASSERT_TRUE(tap) << tap.Reason();
    Frames(2);
    EXPECT_EQ(opened, c.opens);
    ASSERT_EQ(shared.size(), c.shares);
    EXPECT_EQ(tracked.size(), c.shares);
    if (c.shares) {
      EXPECT_NE(shared[0].find("case_solved_"), std::string::npos) << shared[0];
    }
  }
  // Lifts the forced network state, which is global and would otherwise reach the tests that run
  // afterwards.
  platform::Reachability::Force(std::nullopt);
}

}  // namespace
}  // namespace tc
