/*
 * Runs the window manager, its fader, the HUD overrides, the back key and the tab strip on a real
 * engine, with window templates written by the tests. Template stores a window as JSON and notes
 * its path, Manager hands the noted paths to a new WindowsManager, and Open asks for a window over
 * the event bus, so they are called in that order. Frames then lets opening and closing run. The
 * fixture also records HUD messages as text in the order they arrive, so that a whole sequence can
 * be compared.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/Canvas.h"
#include "platform/present/Widgets.h"
#include "runtime/GlobalCache.h"
#include "ui/CommonWindows.h"
#include "ui/ButtonHandler.h"
#include "ui/UIVisibilityController.h"
#include "ui/WindowsManager.h"
#include "ui/WindowsToggleGroup.h"

namespace tc {
namespace {

using platform::GameObject;

// Reads a data file whole. The engine in this fixture is made without a data directory, so the
// shipped files it needs are read this way and put in by hand.
std::string Shipped(const std::string& path) {
  std::ifstream file(std::string(TC_DATA_DIR) + "/" + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Windows of ids 1..4 and 3 (Pause) with settings given per test; a fader; a bus recorder of
// the HUD messages.
class WindowFrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    RegisterAppComponents();
    engine.PutData("animators/window.json", Shipped("animators/window.json"));
    engine.PutData("animators/window_fader.json", Shipped("animators/window_fader.json"));
    engine.PutData("templates/windows/Fader.json", Shipped("templates/windows/Fader.json"));
    // A message becomes one line, such as "set LocationHUDTop shown hiding 2"; the layer and the
    // number of hidden options appear only when they are given.
    EventManager::Subscribe<EvSetOverrideUI>(this, &hud, [this](const EvSetOverrideUI& e) {
      hud.push_back("set " + ToString(e.visibilityGroup) + (e.visible ? " shown" : " hidden") +
                    (e.sortingLayerName.empty() ? "" : " on " + e.sortingLayerName) +
                    (e.hideOptionsOrNull ? " hiding " + std::to_string(e.hideOptionsOrNull->size())
                                         : ""));
    });
    EventManager::Subscribe<EvResetOverrideUI>(this, &hud, [this](const EvResetOverrideUI& e) {
      hud.push_back("reset " + ToString(e.visibilityGroup));
    });
  }
  void TearDown() override { EventManager::CleanUp(); }

  // A window template of that id with extra Window settings (JSON members).
  void Template(WindowID id, const std::string& settings = "", const std::string& type = "Window") {
    // The extra settings are bare JSON members without braces. The comma before them is written
    // only when there are some, since JSON allows no trailing comma.
    const std::string name = ToString(id);
    engine.PutData("templates/windows/" + name + ".json",
                   R"({"name": ")" + name + R"(", "components": [
        {"type": "RectTransform"}, {"type": "Canvas", "settings": {"sortingLayerName": "Windows"}},
        {"type": "CanvasGroup"}, {"type": "GraphicRaycaster"},
        {"type": ")" + type + R"(", "settings": {"id": )" +
                       std::to_string(static_cast<int>(id)) + (settings.empty() ? "" : ", ") +
                       settings + R"(}}],
      "children": [{"name": "Panel", "components": [{"type": "RectTransform"}]}]})");
    // Manager copies this list, so a template has to be written before the manager is made.
    templates.push_back("windows/" + name);
  }
  WindowsManager* Manager(bool withFader = false) {
    auto* m = GameObject::Create("Windows")->AddComponent<WindowsManager>();
    // The component is off while its window list and fader are filled in, so that enabling it
    // finds them complete.
    m->SetEnabled(false);
    for (const auto& t : templates) m->windows.emplace_back(t);
    if (withFader) m->fader = platform::TemplateRef("windows/Fader");
    m->SetEnabled(true);
    return m;
  }
  // Gives null when nothing was opened, for example when a window of that id is already open and
  // not closing.
  Window* Open(WindowID id) {
    SyncOpenWindow r;
    r.id = id;
    return EventManager::SyncBroadcast(r).window;
  }
  // A frame is 0.02 s, so the 12 frames that tests run after closing windows make 0.24 s, enough
  // for them to be gone.
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Frame(0.02f);
  }
  void Back() { EventManager::Broadcast(EvButtonUp{kBackKeyCode}); }

  platform::Engine engine;
  std::vector<std::string> templates;
  std::vector<std::string> hud;
  platform::LogCapture log;
};

TEST_F(WindowFrameworkTest, TheHudFoldSendsTheOverridesOfTheStackedWishesInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> wishes;  // one window each, oldest first
    std::vector<std::string> expected;
  };
  // An action of 1 comes out as shown and 2 as hidden. In the first case the newer wish for the
  // game top hides the older window's map top, and the parts without a wish are reset. In the
  // second GameHUDBottom is hidden together with the game top but reset at the end. In the third
  // the map bottom is wanted too, and that last reset does not come.
  const Case cases[] = {
      {"newer game top over older map top",
       {R"("locationTopHUDAction": 1)", R"("gameTopHUDAction": 1)"},
       {"set LocationHUDTop hidden", "set GameHUDTop shown", "reset LocationHUDLeft",
        "reset LocationHUDBottom", "reset GameHUDBottom"}},
      {"newer map top with a layer over older game top",
       {R"("gameTopHUDAction": 1)",
        R"("locationTopHUDAction": 1, "overridenTopHudLayer": "OverHUD")"},
       {"set GameHUDTop hidden", "set GameHUDBottom hidden", "set LocationHUDTop shown on OverHUD",
        "reset LocationHUDLeft", "reset LocationHUDBottom", "reset GameHUDBottom"}},
      {"map top and map bottom: the game bottom stays hidden",
       {R"("gameTopHUDAction": 1)",
        R"("locationTopHUDAction": 1, "locationBottomHUDAction": 1)"},
       {"set GameHUDTop hidden", "set GameHUDBottom hidden", "set LocationHUDTop shown",
        "reset LocationHUDLeft", "set LocationHUDBottom shown"}},
      {"an older map-top wish under a newer window without one keeps its wish, not its layer",
       {R"("locationTopHUDAction": 1, "overridenTopHudLayer": "OverHUD", "hideOptions": [1, 4])",
        R"("locationLeftHUDAction": 2, "gameBottomHUDAction": 2)"},
       {"set GameHUDTop hidden", "set GameHUDBottom hidden", "set LocationHUDTop shown hiding 2",
        "set LocationHUDLeft hidden", "set LocationHUDBottom hidden", "set GameHUDBottom hidden"}},
  };
  // Ids of their own per case: a prepared object is read once per file.
  const WindowID pairs[][2] = {{WindowID::PreLevel, WindowID::UnlockChapter},
                               {WindowID::BuyPowerUp, WindowID::SelectCase},
                               {WindowID::OutOfTime, WindowID::CheatsWindow},
                               {WindowID::OutOfMoves, WindowID::TapToContinue}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The manager of this case is to know only its own two windows.
    templates.clear();
    const WindowID* ids = pairs[index++];
    for (size_t i = 0; i < c.wishes.size(); ++i) Template(ids[i], c.wishes[i]);
    WindowsManager* manager = Manager();
    for (size_t i = 0; i < c.wishes.size(); ++i) {
      // Cleared before each opening, so what remains are the messages of the last one, sent with
      // both windows in the stack.
      hud.clear();
      ASSERT_NE(Open(ids[i]), nullptr);
    }
    EXPECT_EQ(hud, c.expected);
    // Empty stack: the five resets, then the queue turns empty.
    std::vector<std::string> order;
    // Notes how many HUD messages had come when the queue turned empty; 5 shows that the resets
    // were all sent before it.
    EventManager::Subscribe<EvWindowsQueueStateChanged>(
        this, &order, [&](const EvWindowsQueueStateChanged& e) {
          if (e.isEmpty) order.push_back("empty after " + std::to_string(hud.size()));
        });
    EventManager::Broadcast(EvCloseAllWindows{});
    // Cleared after the close request, so only what is sent during the closing frames is compared.
    hud.clear();
    Frames(15);
    EXPECT_EQ(manager->LiveCount(), 0);
    EXPECT_EQ(hud, (std::vector<std::string>{"reset LocationHUDTop", "reset GameHUDTop",
                                             "reset LocationHUDLeft", "reset LocationHUDBottom",
                                             "reset GameHUDBottom"}));
    EXPECT_EQ(order, std::vector<std::string>{"empty after 5"});
    // The handler writes to order, a local of this pass of the loop, so it is removed before order
    // goes out of scope.
    EventManager::Unsubscribe<EvWindowsQueueStateChanged>(this, &order);
    // The next case makes a manager of its own, so this one has to be gone before windows are
    // asked for again.
    platform::Destroy(&manager->GetGameObject());
    Frames();
  }
}

TEST_F(WindowFrameworkTest, TheBackKeyClosesTheTopOrOpensWhatTheLevelAsks) {
  Template(WindowID::PreLevel, R"("canBeClosedByButtonBack": true)");
  Template(WindowID::UnlockChapter);
  Template(WindowID::Pause, R"("canBeClosedByButtonBack": true)");
  WindowsManager* manager = Manager();
  bool inLevel = false;
  // Both start at 0, and with those values the Pause is not refused. It is kept away only when
  // there is a limit and all of it is still left.
  int64_t timeLeft = 0, limit = 0;
  EventManager::Subscribe<SyncNeedOpenWindowOnBackButton>(
      this, this, [&](SyncNeedOpenWindowOnBackButton& r) {
        if (inLevel) r.SetWindowId(WindowID::Pause);
      });
  EventManager::Subscribe<SyncLevelTime>(this, this, [&](SyncLevelTime& r) {
    r.success = true;
    r.timeLeftInMS = timeLeft;
    r.timeToCompleteInMS = limit;
  });
  int backwards = 0;
  GameObject* holder = GameObject::Create("Handler");
  auto* handler = holder->AddComponent<ButtonHandler>();
  handler->onButtonUp.AddListener([&] { ++backwards; });

  // Empty stack outside a level: nothing; the key handler runs only with no live window.
  Back();
  EXPECT_EQ(manager->LiveCount(), 0);
  EXPECT_EQ(backwards, 1);

  // A closable top: its backward actions.
  Window* pre = Open(WindowID::PreLevel);
  int actions = 0;
  pre->backwardActionsOnClose.AddListener([&] { ++actions; });
  Back();
  EXPECT_TRUE(pre->Closed());
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(backwards, 1);  // a closing window still counts as a window
  pre->CloseWithBackwardActions();  // already closed: no second run
  EXPECT_EQ(actions, 1);
  Frames(12);

  // A non-closable top in a level: Pause, unless a live Pause is there.
  inLevel = true;
  Window* unlock = Open(WindowID::UnlockChapter);
  Back();
  // UnlockChapter stays open under the Pause, so the key has opened a window and closed none.
  EXPECT_EQ(manager->StackedCount(), 2);
  Window* pause = manager->Stacked().back();
  EXPECT_EQ(pause->id, WindowID::Pause);
  Back();  // closes the Pause (closable)
  EXPECT_TRUE(pause->Closed());
  EXPECT_FALSE(unlock->Closed());
  Back();  // a closing Pause does not count: a new one opens
  // These are UnlockChapter and the new Pause; the one still closing is not in the stack.
  EXPECT_EQ(manager->StackedCount(), 2);
  EventManager::Broadcast(EvCloseAllWindows{});
  Frames(12);

  // A timed level before its clock ran: the Pause is refused.
  timeLeft = limit = 60000;
  // With 60000 of 60000 ms left the clock has not started, so nothing opens; at 59000 below it
  // has, and the same key opens the Pause.
  Back();
  EXPECT_EQ(manager->LiveCount(), 0);
  timeLeft = 59000;
  Back();
  EXPECT_EQ(manager->LiveCount(), 1);
  // Both handlers refer to locals of this test, so they are removed before it returns.
  EventManager::Unsubscribe<SyncNeedOpenWindowOnBackButton>(this, this);
  EventManager::Unsubscribe<SyncLevelTime>(this, this);
}

TEST_F(WindowFrameworkTest, OrdersAndTheFaderFollowTheStack) {
  Template(WindowID::PreLevel, R"("requireFader": true)");
  Template(WindowID::UnlockChapter, R"("requireFader": true)");
  Template(WindowID::Pause);
  WindowsManager* manager = Manager(true);
  WindowsFader* fader = manager->FaderOrNull();
  ASSERT_NE(fader, nullptr);
  Window* a = Open(WindowID::PreLevel);
  Window* b = Open(WindowID::UnlockChapter);
  Window* c = Open(WindowID::Pause);
  // Orders start at 2 and go up by 5 per window. The fader sits 1 below the window it serves: 7 −
  // 1 = 6 under b, and 2 − 1 = 1 under a once b has closed.
  EXPECT_EQ(a->SortingOrder(), 2);
  EXPECT_EQ(b->SortingOrder(), 7);
  EXPECT_EQ(c->SortingOrder(), 12);
  EXPECT_TRUE(fader->Enabled());
  EXPECT_EQ(fader->Order(), 6);  // under the topmost window wanting it, not under the newest
  b->Close();
  EXPECT_EQ(fader->Order(), 1);
  Window* d = Open(WindowID::UnlockChapter);  // the closing one's id opens again
  ASSERT_NE(d, nullptr);
  // The Pause is the newest live window, so the order is 12 + 5, although b's old place at 7 is
  // being given up.
  EXPECT_EQ(d->SortingOrder(), 17);  // above the newest live window, closing or not
  // The id now belongs to a window that is not closing, so a plain open is refused, while the
  // get-or-open request below returns that window.
  EXPECT_EQ(Open(WindowID::UnlockChapter), nullptr);
  SyncGetOrOpenWindow get;
  get.id = WindowID::UnlockChapter;
  EXPECT_EQ(EventManager::SyncBroadcast(get).window, d);
  d->Close();
  a->Close();
  // The Pause is still open, but it does not ask for the fader.
  EXPECT_FALSE(fader->Enabled());
}

TEST_F(WindowFrameworkTest, AWindowClosedWhileOpeningStaysShut) {
  Template(WindowID::PreLevel);
  Manager();
  int openedEvents = 0;
  EventManager::Subscribe<EvWindowOpened>(this, this, [&](const EvWindowOpened&) { ++openedEvents; });
  Window* w = Open(WindowID::PreLevel);
  // This is a plain pointer into the window, so it may be read only while the window lives; the
  // loop below asks ref first.
  auto* raycaster = w->GetComponent<platform::GraphicRaycaster>();
  Frames(3);  // mid-opening
  ASSERT_FALSE(w->Opened());
  int closedEvents = 0;
  EventManager::Subscribe<EvWindowClosed>(this, &closedEvents, [&](const EvWindowClosed&) { ++closedEvents; });
  w->Close();
  // The second call must change nothing: a single closed event is expected at the end.
  w->Close();
  platform::WeakRef<Window> ref(w);
  // The window has at most 20 frames to disappear, and the loop stops once it has. Until then its
  // raycaster must stay off, so that a window on its way out takes no clicks.
  for (int i = 0; i < 20 && ref.Get(); ++i) {
    Frames();
    if (ref.Get()) {
      EXPECT_FALSE(raycaster->Enabled());
    }
  }
  EXPECT_EQ(ref.Get(), nullptr);
  // Closing halfway ends the opening for good: no opened event comes late, after the close.
  EXPECT_EQ(openedEvents, 0);
  EXPECT_EQ(closedEvents, 1);
  EventManager::Unsubscribe<EvWindowOpened>(this, this);
  EventManager::Unsubscribe<EvWindowClosed>(this, &closedEvents);
}

TEST_F(WindowFrameworkTest, CloseAllClosesTheEnabledWindowsNotOnesOpenedInsideIt) {
  Template(WindowID::PreLevel);
  Template(WindowID::Pause);
  Manager();
  Window* a = Open(WindowID::PreLevel);
  Window* late = nullptr;
  // The Pause is opened either by this action or by the closed event below. In both cases that
  // happens inside the close-all broadcast, which must not close it as well.
  a->forwardActionsOnClose.AddListener([&] { late = Open(WindowID::Pause); });
  EventManager::Subscribe<EvWindowClosed>(this, this, [&](const EvWindowClosed& e) {
    // Without the check on late, a second Open would give null for the Pause already open and
    // overwrite the pointer.
    if (e.window == a && !late) late = Open(WindowID::Pause);
  });
  EventManager::Broadcast(EvCloseAllWindows{});
  EXPECT_TRUE(a->Closed());
  ASSERT_NE(late, nullptr);
  EXPECT_FALSE(late->Closed());
  EventManager::Unsubscribe<EvWindowClosed>(this, this);
}

TEST_F(WindowFrameworkTest, ARepeatedShowDoesNotRestartAGroupAndAResetShowsEveryBarPart) {
  GameObject* bar = GameObject::Create("Top");
  // The children bear the names of the options, and the checks below look the part up by that
  // name.
  for (const char* part : {"StarsBar", "CoinsBar"}) GameObject::Create(part, &bar->GetTransform());
  auto* c = bar->AddComponent<UIVisibilityController>();
  c->groups = {UIGroup::LocationHUDTop};
  c->options = {UIOption::StarsBar, UIOption::CoinsBar};
  c->fadeDurationMs = 100;
  int settled = 0;
  EventManager::Subscribe<EvUIVisilibityStateChanged>(
      this, this, [&](const EvUIVisilibityStateChanged&) { ++settled; });
  EvToggleUI show;
  show.visibilityGroup = UIGroup::LocationHUDTop;
  show.visible = true;
  EventManager::Broadcast(show);
  // Three frames are 60 ms of the 100 ms fade. Three more make 120 ms, so the bar has settled once
  // by then; a restart at the repeated message would leave it 40 ms short and settled at 0.
  Frames(3);
  const float mid = c->Visibility();
  EventManager::Broadcast(show);  // already on its way: not restarted
  EXPECT_FLOAT_EQ(c->Visibility(), mid);
  Frames(3);
  EXPECT_EQ(settled, 1);
  EvSetOverrideUI over;
  over.visibilityGroup = UIGroup::LocationHUDTop;
  over.visible = true;
  // One part is hidden while the bar itself stays visible, so the group has no reason to fade.
  over.hideOptionsOrNull = std::vector<UIOption>{UIOption::CoinsBar};
  EventManager::Broadcast(over);
  EXPECT_TRUE(c->OptionShown(UIOption::StarsBar));
  EXPECT_FALSE(c->OptionShown(UIOption::CoinsBar));
  EXPECT_FALSE(bar->GetTransform().Find("CoinsBar")->GetGameObject().ActiveSelf());
  EXPECT_EQ(settled, 1);  // parts change without an animation
  // The reset names no options, yet the hidden part returns both in the controller's state and on
  // the child object.
  EventManager::Broadcast(EvResetOverrideUI{UIGroup::LocationHUDTop});
  EXPECT_TRUE(c->OptionShown(UIOption::CoinsBar));
  EXPECT_TRUE(bar->GetTransform().Find("CoinsBar")->GetGameObject().ActiveSelf());
  EventManager::Unsubscribe<EvUIVisilibityStateChanged>(this, this);
}

TEST_F(WindowFrameworkTest, TabsVisitedFromTheDefaultWalkBackToIt) {
  const WindowID tabs[] = {WindowID::PreLevel, WindowID::LevelResults, WindowID::UnlockChapter,
                           WindowID::Shop};  // A, B, C and the default D
  // None of these windows is set to close on the back key, so the steps back below are the toggle
  // group's doing.
  for (WindowID id : tabs) Template(id);
  Manager();
  GameObject* strip = GameObject::Create("Strip");
  strip->AddComponent<platform::ToggleGroup>();
  auto* group = strip->AddComponent<WindowsToggleGroup>();
  group->avaiableWindows = {tabs[0], tabs[1], tabs[2], tabs[3]};
  std::vector<ToggleHelper*> helpers;
  for (WindowID id : tabs) {
    GameObject* t = GameObject::Create(ToString(id), &strip->GetTransform());
    t->AddComponent<platform::Toggle>()->group.Set(strip);
    auto* h = t->AddComponent<ToggleHelper>();
    h->controller.Set(strip);
    h->OnToggleOn.AddListener([group, id] { group->OpenWindow(id); });
    helpers.push_back(h);
  }
  // The default is named before a toggle is switched on, so that the group can tell it from the
  // tabs visited later.
  group->defaultState.Set(&helpers[3]->GetGameObject());
  helpers[3]->ToggleOrNull()->SetIsOn(true);
  for (int i = 0; i < 3; ++i) helpers[static_cast<size_t>(i)]->ToggleOrNull()->SetIsOn(true);
  // Four tabs were switched on, but the default does not count as a visited one: A, B and C make
  // 3.
  EXPECT_EQ(group->Stack().size(), 3u);
  EXPECT_EQ(group->CurrentWindowOrNull()->id, tabs[2]);
  // C is current, so the first key press leads to B and the second to A.
  for (WindowID id : {tabs[1], tabs[0]}) {
    Back();
    ASSERT_NE(group->CurrentWindowOrNull(), nullptr);
    EXPECT_EQ(group->CurrentWindowOrNull()->id, id);
    // The tab just left gets time to finish closing before the next step.
    Frames(12);
  }
  // The last step switches the default tab on and forgets the current window.
  Back();
  EXPECT_TRUE(helpers[3]->ToggleOrNull()->IsOn());
  EXPECT_TRUE(group->Stack().empty());
  EXPECT_EQ(group->CurrentWindowOrNull(), nullptr);
  SyncGetTopWindow top;
  ASSERT_NE(EventManager::SyncBroadcast(top).window, nullptr);
  // The default's window is on top even though the group no longer names a current one.
  EXPECT_EQ(top.window->id, tabs[3]);
}

}  // namespace
}  // namespace tc
