/*
 * Runs the case map, the case carousel, the opening dialog and one level at six screen sizes and
 * checks in screen pixels that what is drawn fits. Each fixture writes the size into the static
 * platform::Screen fields and a null renderer before it boots the shell or loads the level; the
 * tests then run frames, find objects by path and compare their drawn rectangles. The y axis grows
 * upwards, so a rectangle's y is its lower edge. The map test is one sequence: the carousel has to
 * be closed before the dialog is told.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PresentedShellWorld.h"
#include "app/AppComponents.h"
#include "app/Placement.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/level/LevelWorld.h"
#include "gameplay/story/CaseSelection.h"
#include "gameplay/story/Dialog.h"
#include "gameplay/story/DialogBackground.h"
#include "gameplay/story/Pin.h"
#include "gameplay/story/StoryPoint.h"
#include "platform/present/Presenter.h"
#include "platform/present/Renderers.h"
#include "platform/present/Skeleton.h"
#include "platform/present/TapDriver.h"
#include "platform/present/Widgets.h"
#include "runtime/CmdInvokeAction.h"
#include "ui/WindowsManager.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::ScreenRect;

// A screen a player may have: phones and tablets either way round, and desktop windows.
struct Shape {
  int width;
  int height;
};
// Builds the test's suffix, such as 480x800 for {480, 800}. GoogleTest takes just letters, digits
// and underscores here and wants each name once, so kShapes must not hold the same size twice.
std::string Name(const ::testing::TestParamInfo<Shape>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}
const Shape kShapes[] = {{480, 800}, {540, 960}, {1080, 2340}, {1280, 960}, {2560, 1440}, {800, 480}};

// The game fills the screen, as on a phone (`--screen WxH`).
void FillScreen(const Shape& s) {
  platform::Screen::outputWidth = platform::Screen::width = s.width;
  platform::Screen::outputHeight = platform::Screen::height = s.height;
  platform::Screen::fillOutput = true;
}

// An empty rectangle fails, and an edge may pass the screen's by one pixel: at 480 wide, x may be
// -1 and x + w may be 481.
bool OnScreen(const ScreenRect& r) {
  constexpr float kSlack = 1.f;
  return r.w > 0.f && r.h > 0.f && r.x >= -kSlack && r.y >= -kSlack &&
         r.x + r.w <= static_cast<float>(platform::Screen::width) + kSlack &&
         r.y + r.h <= static_cast<float>(platform::Screen::height) + kSlack;
}

std::string Rect(const ScreenRect& r) {
  return "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
         std::to_string(r.h) + "]";
}

// The tutorial case's map on each screen: its bars and tabs, the first pin, the case carousel
// opened from its tab and the opening dialog, each whole on the screen and clear of each other.
class MapOnEveryScreenTest : public testing::PresentedShellWorld, public ::testing::WithParamInterface<Shape> {
 protected:
  void SetUp() override {
    PresentedShellWorld::SetUp();
    FillScreen(GetParam());
    null.Resize(GetParam().width, GetParam().height);
    BootToMainMenu();
    if (HasFatalFailure()) return;
    Present();
    SwitchToChapterMap();
    // Back to what a player sees: the map's pieces move and take taps.
    EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, false});
    Frames(30);
  }
  // Steps the engine by fixed sixtieths of a second, so frame counts below read as time: Idle(90)
  // is 1.5 seconds.
  void Idle(int frames) {
    for (int i = 0; i < frames; ++i) engine->Frame(1.f / 60.f);
  }
  static GameObject* Tab(const char* name) {
    return GameObject::Find(std::string("LocationHUD/Top/Content/Tabs/") + name);
  }
  // The handler of the broadcast writes the window on top into the event. The cast gives null when
  // there is none or when it is of another type, so null also serves as the sign that the carousel
  // has closed.
  static SelectCaseWindow* Carousel() {
    SyncGetTopWindow top;
    EventManager::SyncBroadcast(top);
    return dynamic_cast<SelectCaseWindow*>(top.window);
  }
};

TEST_P(MapOnEveryScreenTest, TheMapTheCarouselAndTheDialogFitTheScreen) {
  if (HasFatalFailure()) return;
  platform::TapDriver hand(*engine);
  // The bars (with the stars' badge on the case tab), the tab strip, the bottom buttons.
  for (const char* part : {"LocationHUD/Bars", "LocationHUD/Top", "LocationHUD/Bottom"}) {
    GameObject* o = GameObject::Find(part);
    ASSERT_NE(o, nullptr) << part;
    // Comparing with an empty list, rather than testing empty(), makes a failure print the
    // problems found.
    EXPECT_EQ(PlacementProblems(*o), std::vector<std::string>{}) << part;
  }
  for (const char* tab : {"Map", "Cases"}) {
    const platform::TapPoint p = platform::FindTapPoint(Tab(tab));
    EXPECT_TRUE(p) << tab << ": " << p.Reason();
  }
  ScreenRect top, bottom;
  ASSERT_TRUE(platform::DrawnRect(*GameObject::Find("LocationHUD/Top"), top));
  ASSERT_TRUE(platform::DrawnRect(*GameObject::Find("LocationHUD/Bottom/Content"), bottom));
  // The map's pins take taps through the map itself, which hit-tests them where they are drawn.
  SyncPin first(LevelId(CaseId::TUT, 0));
  ASSERT_NE(EventManager::SyncBroadcast(first).pin, nullptr);
  ScreenRect pin;
  ASSERT_TRUE(platform::DrawnRect(first.pin->GetGameObject(), pin));
  EXPECT_TRUE(OnScreen(pin)) << "the first pin at " << Rect(pin);
  // top.y is the top bar's lower edge and bottom.y + bottom.h the bottom bar's upper one. With
  // these at 700 and 100, a pin at y 640 and 50 high ends at 690 and passes; touching a bar passes
  // too, a fraction of overlap does not.
  EXPECT_TRUE(pin.y + pin.h <= top.y && pin.y >= bottom.y + bottom.h) << "the first pin " << Rect(pin) << " under a bar";

  // The carousel from its tab, and back.
  ASSERT_TRUE(hand.Tap(Tab("Cases"))) << platform::FindTapPoint(Tab("Cases")).Reason();
  for (int i = 0; i < 600 && !(Carousel() && Carousel()->Opened() && !Carousel()->PlayerInputLocked()); ++i) Idle(1);
  SelectCaseWindow* carousel = Carousel();
  ASSERT_NE(carousel, nullptr);
  Idle(90);
  EXPECT_EQ(PlacementProblems(carousel->GetGameObject()), std::vector<std::string>{});
  ASSERT_FALSE(carousel->Elements().empty());
  // A negative index cast to size_t would point far past the end; max turns -1 into 0, which
  // exists because the list was just found not to be empty.
  const SelectCaseElement* focused = carousel->Elements()[static_cast<size_t>(std::max(0, carousel->FocusedCaseIndex()))];
  ScreenRect card;
  ASSERT_TRUE(platform::DrawnRect(focused->GetGameObject(), card));
  EXPECT_TRUE(OnScreen(card)) << "the focused card " << Rect(card);
  for (const platform::Selectable* b : focused->GetGameObject().GetComponentsInChildren<platform::Selectable>()) {
    ScreenRect r;
    if (!b->GetGameObject().ActiveInHierarchy() || !platform::DrawnRect(b->GetGameObject(), r)) continue;
    EXPECT_TRUE(r.x >= card.x && r.y >= card.y && r.x + r.w <= card.x + card.w && r.y + r.h <= card.y + card.h)
        << b->GetGameObject().Name() << " " << Rect(r) << " hangs over the card " << Rect(card);
  }
  for (const char* bar : {"LocationHUD/Bars", "LocationHUD/Top"}) {
    ScreenRect r;
    ASSERT_TRUE(platform::DrawnRect(*GameObject::Find(bar), r)) << bar;
    EXPECT_LE(card.y + card.h, r.y + 1.f) << "the card reaches under " << bar;
  }
  const platform::TapPoint back = platform::FindTapPoint(Tab("Map"));
  ASSERT_TRUE(back) << "the case map's tab beside the carousel: " << back.Reason();
  hand.Tap(Tab("Map"));
  for (int i = 0; i < 300 && Carousel(); ++i) Idle(1);
  EXPECT_EQ(Carousel(), nullptr) << "the case map's tab closes the carousel";

  // The case's opening dialog, line by line, each speaker in the pose of the line.
  SyncStoryStoryPointDesc point;
  point.id = LevelId(CaseId::TUT, 0);
  point.type = StoryPointType::ChapterBegin;
  ASSERT_NE(EventManager::SyncBroadcast(point).desc, nullptr);
  Executor story("test");
  story.AddCommand(std::make_unique<CmdShowStoryPoint>(point.id, point.type, *point.desc));
  int lines = 0;
  // Each pass waits for a new line at rest, measures it and taps on. shown starts at -1, so a
  // first step of 0 counts as new, and twelve passes are the cap. The break leaves before ++lines,
  // so a dialog of three lines ends with lines at 3.
  for (int shown = -1; lines < 12; ++lines) {
    DialogView* view = nullptr;
    for (int i = 0; i < 600; ++i) {
      view = CurrentDialogView();
      // The view may stay on the old step for a while after a tap; comparing with shown keeps that
      // line from being taken for the next one.
      if (view && view->CurrentState() == DialogView::State::Idle && view->CurrentStep() != shown) break;
      Idle(1);
    }
    if (!view || view->CurrentState() != DialogView::State::Idle) break;
    shown = view->CurrentStep();
    SCOPED_TRACE("line " + std::to_string(shown));
    Idle(60);  // the pose the line asks for has come
    EXPECT_EQ(PlacementProblems(view->GetGameObject()), std::vector<std::string>{});
    int speakers = 0;
    for (const platform::SkeletonGraphic* hero : view->GetGameObject().GetComponentsInChildren<platform::SkeletonGraphic>()) {
      if (!hero->IsActiveAndEnabled()) continue;
      // Counted so that a dialog with no visible speaker fails below instead of passing with
      // nothing measured.
      ++speakers;
      const ScreenRect drawn = hero->DrawnBounds();
      EXPECT_TRUE(OnScreen(drawn)) << hero->GetGameObject().Name() << " drawn at " << Rect(drawn);
    }
    EXPECT_GT(speakers, 0);
    // The opening is told over a blurred picture of the map, which fills the screen.
    const std::vector<DialogBackground*> backs = platform::FindObjectsOfType<DialogBackground>();
    EXPECT_FALSE(backs.empty()) << "no backdrop behind the dialog";
    for (const DialogBackground* back : backs) {
      platform::GameObject* picture = back->imageScreenshot.Resolve(*back);
      ASSERT_NE(picture, nullptr);
      ScreenRect r;
      ASSERT_TRUE(picture->ActiveInHierarchy() && platform::DrawnRect(*picture, r)) << "no picture of the map behind the dialog";
      // The reverse of OnScreen: the picture may reach past the screen but leave no more than a
      // pixel bare at an edge. At 480 wide it has to start at 1 or less and end at 479 or more.
      EXPECT_TRUE(r.x <= 1.f && r.y <= 1.f && r.x + r.w >= static_cast<float>(platform::Screen::width) - 1.f &&
                  r.y + r.h >= static_cast<float>(platform::Screen::height) - 1.f)
          << "the map's picture " << Rect(r) << " leaves part of the screen bare";
    }
    // The speaker's name on one line of its plate.
    for (const char* plate : {"PlateLeft/Name", "PlateRight/Name"}) {
      platform::Transform* t = view->GetTransform().Find(plate);
      auto* name = t ? t->GetGameObject().GetComponent<platform::Text>() : nullptr;
      if (!name || !name->IsActiveAndEnabled() || name->GetText().empty()) continue;
      const ScreenRect ink = name->DrawnExtent();
      // The height of one line in the drawn scale, positive even when the scale is negative. A
      // font size of 40 at scale 0.5 gives 20, so the limit is 30: one line stays under it, two
      // lines take about 40.
      const float line = name->fontSize * std::fabs(name->GetRectTransform()->WorldScale().y);
      EXPECT_LT(ink.h, 1.5f * line) << plate << " \"" << name->GetText() << "\" wraps";
    }
    platform::Transform* shade = view->GetTransform().Find("Shade");
    ASSERT_NE(shade, nullptr);
    ASSERT_TRUE(hand.Tap(&shade->GetGameObject())) << platform::FindTapPoint(&shade->GetGameObject()).Reason();
  }
  EXPECT_GE(lines, 3) << "the dialog's lines each came on a tap";
  RetireScope scope;
  story.Dispose();
}

INSTANTIATE_TEST_SUITE_P(Screens, MapOnEveryScreenTest, ::testing::ValuesIn(kShapes), Name);

// A level on each screen: every tile of the field whole on the screen, below the top bar.
class LevelOnEveryScreenTest : public testing::GameDataWorld, public ::testing::WithParamInterface<Shape> {
 protected:
  void SetUp() override {
    platform::Screen::Reset();
    FillScreen(GetParam());
    GameDataWorld::SetUp();
    RegisterAppComponents();
    null.Resize(GetParam().width, GetParam().height);
    presenter = std::make_unique<platform::Presenter>(*engine, &null);
    LevelSession::Options options;
    options.levelFile = std::string(TC_DATA_DIR) + "/levels/12_citadel.json";
    session = std::make_unique<LevelSession>(std::move(options));
    std::string error;
    ASSERT_TRUE(session->Load(error)) << error;
    // Subscribed before Start, so an activation sent during the start is not missed.
    EventManager::Subscribe<EvFieldActivated>(this, this, [this](const EvFieldActivated& e) { field = e.field; });
    session->Start();
  }
  void TearDown() override {
    // The handler writes to this fixture, so it goes first; then the session and the presenter are
    // released while the world they were built on still stands.
    EventManager::Unsubscribe<EvFieldActivated>(this, this);
    session.reset();
    presenter.reset();
    GameDataWorld::TearDown();
    platform::Screen::Reset();
  }

  // Declared before the presenter, which is given its address, so that it is destroyed after it.
  platform::NullRenderer null;
  std::unique_ptr<platform::Presenter> presenter;
  std::unique_ptr<LevelSession> session;
  Field* field = nullptr;
};

TEST_P(LevelOnEveryScreenTest, EveryTileLiesOnTheScreenBelowTheTopBar) {
  if (HasFatalFailure()) return;
  for (int i = 0; i < 600 && !field; ++i) Frames(1);
  ASSERT_NE(field, nullptr);
  Frames(60);
  ScreenRect top;
  ASSERT_TRUE(platform::DrawnRect(*GameObject::Find("GameHUD/Top"), top));
  int tiles = 0;
  for (const Tile* tile : field->tiles) {
    ScreenRect r;
    // Tiles without a transform or without anything drawn are passed over; the count below makes
    // sure that enough were measured.
    if (!tile->TransformOrNull() || !platform::DrawnRect(tile->GetGameObject(), r)) continue;
    ++tiles;
    SCOPED_TRACE(Rect(r));
    EXPECT_TRUE(OnScreen(r));
    EXPECT_LE(r.y + r.h, top.y + 1.f) << "under the top bar";
  }
  EXPECT_GT(tiles, 10);
}

INSTANTIATE_TEST_SUITE_P(Screens, LevelOnEveryScreenTest, ::testing::ValuesIn(kShapes), Name);

}  // namespace
}  // namespace tc
