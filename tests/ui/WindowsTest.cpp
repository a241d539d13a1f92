/*
 * Drives window opening, closing and waiting, and the fading of UI layers, through the event,
 * command and engine classes, using small inline templates or shipped data files. A synchronous
 * request answered by WindowsManager opens or closes a window, and frames of 20 ms then carry out
 * what is left pending, such as animation and destruction. Waits are checked by queuing a marker
 * command behind them on an Executor and seeing when it runs, so the order of adding commands
 * matters. EventManager is reached through static calls and outlives a test, so it is cleaned
 * before and after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/WeakRef.h"
#include "platform/http/UrlOpener.h"
#include "platform/present/Canvas.h"
#include "platform/present/Widgets.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdWaitEvent.h"
#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"
#include "ui/CmdWindow.h"
#include "ui/CommonWindows.h"
#include "ui/ContentLoadingConfirmationWindow.h"
#include "ui/UIVisibilityController.h"
#include "ui/WindowsManager.h"

namespace tc {
namespace {

using platform::GameObject;

// Carries no data; it exists only to release CmdWaitEvent and to reach plain listeners.
struct EvPing {};

// Members are destroyed in reverse order, so the executor and its pending commands go before the
// engine does. The manager is a plain pointer to a component on an object created in SetUp.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    RegisterAppComponents();
    // The numeric ids in these templates must equal the WindowID values the tests open: 1 for
    // PreLevel, 3 for Pause, 29 for Error and 57 for AppUpdateAvailable.
    engine.PutData(
        "templates/windows/PreLevel.json",
        R"({"name": "PreLevel", "components": [{"type": "Window", "settings": {"id": 1}}]})");
    engine.PutData(
        "templates/windows/Pause.json",
        R"({"name": "Pause", "components": [{"type": "Window", "settings": {"id": 3}}]})");
    // Code 5 has a text id, code 6 an empty one, and other codes have no entry, which gives the
    // error window test its three cases.
    engine.PutData("templates/windows/Error.json", R"({"name": "Error", "components": [
        {"type": "ErrorWindow", "settings": {"id": 29, "messages": [
          {"code": 5, "textId": "error_connection"}, {"code": 6, "textId": ""}]}}]})");
    engine.PutData(
        "templates/windows/Update.json",
        R"({"name": "Update", "components": [{"type": "NewVersionWindow", "settings": {"id": 57}}]})");
    manager = GameObject::Create("Windows")->AddComponent<WindowsManager>();
    // The manager takes template names without the "templates/" prefix and the ".json" ending that
    // the data paths above carry.
    for (const char* t : {"windows/PreLevel", "windows/Pause", "windows/Error", "windows/Update"}) {
      manager->windows.emplace_back(t);
    }
    // Records isEmpty for every queue change, so a test can compare the whole sequence and not
    // just the last state.
    EventManager::Subscribe<EvWindowsQueueStateChanged>(
        this, &queue, [this](const EvWindowsQueueStateChanged& e) { queue.push_back(e.isEmpty); });
  }
  void TearDown() override { EventManager::CleanUp(); }

  // The window comes back in the broadcast request itself, so it is available without running a
  // frame. Null means the request was refused.
  Window* Open(WindowID id) {
    SyncOpenWindow r;
    r.id = id;
    return EventManager::SyncBroadcast(r).window;
  }
  // Returns the window that was told to close, or null if none with this id is stacked. The object
  // is still live on return and goes in a later frame.
  Window* CloseFirst(WindowID id) {
    SyncCloseWindow r;
    r.id = id;
    return EventManager::SyncBroadcast(r).window;
  }
  // At 0.02 s a frame, a 100 ms fade takes five calls.
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Frame(0.02f);
  }
  // The marker runs only after the commands queued before it are done. With nothing pending it
  // runs inside AddCommand, so reached can be true without a frame.
  void AddMarker() {
    executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { reached = true; }));
  }

  platform::Engine engine;
  WindowsManager* manager = nullptr;
  std::vector<bool> queue;
  Executor executor{"test"};
  bool reached = false;
  platform::LogCapture log;
};

// Receivers freed by an earlier listener of the dispatch that is about to reach them. Nothing
// here holds a RetireScope open; under ASan a call into a freed receiver fails the test.
TEST_F(WindowsTest, NoListenerIsCalledAfterItIsFreedDuringADispatch) {
  using Journal = std::vector<std::string>;
  Journal journal;
  // The text is copied into the command because it must outlive this call; the journal is captured
  // by reference and outlives the executors of the cases.
  auto note = [&](std::string what) {
    return std::make_unique<CmdInvokeAction<>>([&journal, what] { journal.push_back(what); });
  };
  // CmdWindow::Show hands back a command and not a window, so the window has to be looked up by id
  // among the live ones.
  auto windowWith = [](WindowID id) -> Window* {
    for (Window* w : platform::FindObjectsOfType<Window>()) {
      if (w->id == id && w->IsAlive()) return w;
    }
    return nullptr;
  };
  // Executors are locals of run, so they are gone before the journal is compared with expected.
  struct Case {
    const char* name;
    std::function<void()> run;
    Journal expected;
  };
  const Case cases[] = {
      {"two waits on one event, the first's next step frees the second's executor",
       [&] {
         Executor first("first");
         auto second = std::make_unique<Executor>("second");
         first.AddCommand(std::make_unique<CmdWaitEvent<EvPing>>());
         // This step runs inside the EvPing dispatch, as soon as the first wait ends. It frees the
         // second executor while the second wait is still due to be called, so a "second" in the
         // journal would mean that call was made.
         first.AddCommand(std::make_unique<CmdInvokeAction<>>([&] {
           journal.push_back("first");
           second.reset();
         }));
         second->AddCommand(std::make_unique<CmdWaitEvent<EvPing>>());
         second->AddCommand(note("second"));
         EventManager::Broadcast(EvPing{});
       },
       {"first"}},
      {"two waits on one event, the first's next step clears the second",
       [&] {
         Executor first("first");
         Executor second("second");
         first.AddCommand(std::make_unique<CmdWaitEvent<EvPing>>());
         // Here the second executor survives and loses only its commands, so it must still accept
         // new ones.
         first.AddCommand(std::make_unique<CmdInvokeAction<>>([&] {
           journal.push_back("first");
           second.ClearCommands();
         }));
         second.AddCommand(std::make_unique<CmdWaitEvent<EvPing>>());
         second.AddCommand(note("second"));
         EventManager::Broadcast(EvPing{});
         second.AddCommand(note("second again"));
         // A second broadcast shows that the cleared wait is no longer subscribed: it must add
         // nothing beyond "second again".
         EventManager::Broadcast(EvPing{});
       },
       {"first", "second again"}},
      {"a wait disposed by its own event's other listener",
       [&] {
         Executor flow("flow");
         // Subscribed before the wait is queued, so that the listener comes first in the dispatch
         // and frees the wait ahead of its turn.
         EventManager::Subscribe<EvPing>(&flow, &journal, [&](const EvPing&) {
           journal.push_back("listener");
           flow.ClearCommands();  // frees the wait at once: no scope is open
         });
         flow.AddCommand(std::make_unique<CmdWaitEvent<EvPing>>());
         flow.AddCommand(note("after the wait"));
         EventManager::Broadcast(EvPing{});
         // The listener captures flow, a local of this lambda, so it has to be removed before the
         // lambda returns.
         EventManager::Unsubscribe<EvPing>(&flow, &journal);
       },
       {"listener"}},
      {"a window destroyed while EvWindowDestroyed is dispatched",
       [&] {
         Executor first("first");
         auto second = std::make_unique<Executor>("second");
         first.AddCommand(CmdWindow::Show(WindowID::PreLevel, true));
         second->AddCommand(CmdWindow::Show(WindowID::Pause, true));
         second->AddCommand(note("second"));
         Window* pre = windowWith(WindowID::PreLevel);
         Window* pause = windowWith(WindowID::Pause);
         // A failed assertion here leaves only this lambda; the loop below still compares the
         // journal.
         ASSERT_NE(pre, nullptr);
         ASSERT_NE(pause, nullptr);
         // Destroying the first window ends the first wait, and this step then runs within that
         // dispatch. It frees the other executor before destroying the window that executor waits
         // for, so "second" must not be written.
         first.AddCommand(std::make_unique<CmdInvokeAction<>>([&, pause] {
           journal.push_back("first");
           second.reset();  // its wait for the other window goes with it
           platform::Destroy(&pause->GetGameObject());
         }));
         platform::Destroy(&pre->GetGameObject());
         Frames();
         EXPECT_EQ(manager->LiveCount(), 0);
       },
       {"first"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    // An open scope would delay the freeing of commands, and the cases would no longer exercise
    // receivers that are really gone.
    ASSERT_FALSE(CommandReaper::InScope());
    c.run();
    EXPECT_EQ(journal, c.expected);
    EXPECT_FALSE(CommandReaper::InScope());
  }
}

TEST_F(WindowsTest, OrdersRiseAboveTheNewestLiveWindowAndStackedIdsAreRefused) {
  Window* pre = Open(WindowID::PreLevel);
  ASSERT_NE(pre, nullptr);
  // A first window gets order 2, and each further one gets 5 more than the newest live window: 2,
  // then 2 + 5 = 7.
  EXPECT_EQ(pre->SortingOrder(), 2);
  Window* pause = Open(WindowID::Pause);
  EXPECT_EQ(pause->SortingOrder(), 7);
  // Two different refusals: PreLevel is already stacked, while Shop has no template and leaves a
  // message in the log.
  EXPECT_EQ(Open(WindowID::PreLevel), nullptr);
  EXPECT_EQ(Open(WindowID::Shop), nullptr);
  EXPECT_TRUE(log.Contains("Window not found. Id :Shop"));

  // A closing window leaves the stack at once but stays live until destroyed.
  EXPECT_EQ(CloseFirst(WindowID::Pause), pause);
  EXPECT_EQ(CloseFirst(WindowID::Pause), nullptr);
  EXPECT_EQ(manager->StackedCount(), 1);
  EXPECT_EQ(manager->LiveCount(), 2);
  Window* second = Open(WindowID::Pause);
  ASSERT_NE(second, nullptr);
  // The closing Pause still holds order 7, so its successor gets 7 + 5 = 12. Counting from the
  // stacked PreLevel instead would give 7 again and the two would share an order.
  EXPECT_EQ(second->SortingOrder(), 12);

  Frames();
  // The frame removed the first Pause; PreLevel and the second Pause remain.
  EXPECT_EQ(manager->LiveCount(), 2);
  CloseFirst(WindowID::PreLevel);
  CloseFirst(WindowID::Pause);
  Frames();
  EXPECT_EQ(manager->LiveCount(), 0);
  // Three accepted opens and three accepted closes give just four entries, with true once and
  // last: a close that leaves other windows must not report an empty queue.
  EXPECT_EQ(queue, (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(log.Count(platform::LogLevel::Warning), 1);
}

TEST_F(WindowsTest, AWindowDrawsAboveTheOlderOnesFadesInAndFadesOutBeforeItGoes) {
  // The shipped window animator drives the look.
  std::ifstream file(std::string(TC_DATA_DIR) + "/animators/window.json");
  ASSERT_TRUE(file);
  std::ostringstream text;
  text << file.rdbuf();
  engine.PutData("animators/window.json", text.str());
  engine.PutData("templates/windows/Fading.json", R"({"name": "Fading", "components": [
      {"type": "RectTransform"}, {"type": "Canvas", "settings": {"sortingLayerName": "Windows"}},
      {"type": "CanvasGroup"}, {"type": "GraphicRaycaster"},
      {"type": "Window", "settings": {"id": 4}}],
    "children": [{"name": "Panel", "components": [{"type": "RectTransform"}]}]})");
  manager->windows.emplace_back("windows/Fading");
  Open(WindowID::PreLevel);
  Open(WindowID::Pause);
  std::vector<WindowID> opened;
  // Subscribed before the window is opened so that its event cannot be missed.
  EventManager::Subscribe<EvWindowOpened>(this, &opened,
                                          [&](const EvWindowOpened& e) { opened.push_back(e.id); });
  Window* window = Open(WindowID::UnlockChapter);
  ASSERT_NE(window, nullptr);
  auto* canvas = window->GetComponent<platform::Canvas>();
  auto* group = window->GetComponent<platform::CanvasGroup>();
  auto* raycaster = window->GetComponent<platform::GraphicRaycaster>();
  platform::Transform& panel = window->GetTransform().Find("Panel")->GetGameObject().GetTransform();
  ASSERT_NE(canvas, nullptr);
  // PreLevel and Pause were opened first and hold 2 and 7, so this canvas must get 12.
  EXPECT_EQ(canvas->SortingOrder(), 12);
  EXPECT_EQ(group->alpha, 0.f);
  EXPECT_LT(panel.LocalScale().x, 1.f);
  EXPECT_FALSE(raycaster->Enabled());  // no taps while it appears

  std::vector<float> shown;
  // The limit of 16 frames, or 320 ms, keeps the test from hanging if the window does not finish
  // opening.
  for (int i = 0; i < 16 && !window->Opened(); ++i) {
    Frames();
    shown.push_back(group->alpha);
    // Opened may turn true in this very frame, after which taps are allowed, so the check covers
    // only frames in which it is still appearing.
    if (!window->Opened()) {
      EXPECT_FALSE(raycaster->Enabled());
    }
  }
  ASSERT_TRUE(window->Opened());
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_EQ(shown.back(), 1.f);
  EXPECT_TRUE(raycaster->Enabled());
  // Counts this id alone, because the two windows below may also report that they have opened.
  EXPECT_EQ(std::count(opened.begin(), opened.end(), WindowID::UnlockChapter), 1);
  Frames();
  EXPECT_FLOAT_EQ(panel.LocalScale().x, 1.f);

  // Closing: no more taps, fading out, gone once the closing state has played.
  platform::WeakRef<Window> closing(window);
  window->Close();
  EXPECT_FALSE(raycaster->Enabled());
  Frames(4);
  // Must stop the test on failure: group belongs to the same object and is read next. After 4
  // frames, or 80 ms, the fade is under way; after 12, or 240 ms, the window must be gone.
  ASSERT_NE(closing.Get(), nullptr);
  EXPECT_GT(group->alpha, 0.f);
  EXPECT_LT(group->alpha, 1.f);
  Frames(8);
  EXPECT_EQ(closing.Get(), nullptr);
  // The listener writes to a local vector, so it may not stay subscribed after this test returns.
  EventManager::Unsubscribe<EvWindowOpened>(this, &opened);
}

TEST_F(WindowsTest, ShowWaitsForItsOwnWindowOnly) {
  // An older window of the same id, closing, and one of another id.
  platform::WeakRef<Window> older(Open(WindowID::Pause));
  CloseFirst(WindowID::Pause);
  Open(WindowID::PreLevel);
  executor.AddCommand(CmdWindow::Show(WindowID::Pause, true));
  AddMarker();
  // The closing Pause, PreLevel and the new Pause are all live, which means the closing one did
  // not block opening its id again.
  EXPECT_EQ(manager->LiveCount(), 3);
  CloseFirst(WindowID::PreLevel);
  Frames();  // both others are destroyed
  EXPECT_EQ(older.Get(), nullptr);
  EXPECT_EQ(manager->LiveCount(), 1);
  // Two windows have been destroyed by now, one with the awaited id, and neither may release the
  // wait; matching on the id alone would fail here.
  EXPECT_FALSE(reached);
  CloseFirst(WindowID::Pause);
  Frames();
  EXPECT_TRUE(reached);
}

TEST_F(WindowsTest, RequestsWithoutAWindowCompleteAtOnce) {
  Open(WindowID::Pause);
  // The three commands ask to wait, but none obtains a window to wait for, so they must finish at
  // once or the flow behind them would hang.
  executor.AddCommand(CmdWindow::Show(WindowID::Pause, true));      // already stacked
  executor.AddCommand(CmdWindow::Show(WindowID::Shop, true));       // no template
  executor.AddCommand(CmdWindow::Close(WindowID::PreLevel, true));  // none open
  AddMarker();
  EXPECT_TRUE(reached);

  reached = false;
  // Here there is a window to close, so the command holds the queue until the next frame has
  // destroyed it.
  executor.AddCommand(CmdWindow::Close(WindowID::Pause, true));
  AddMarker();
  EXPECT_FALSE(reached);
  Frames();
  EXPECT_TRUE(reached);
}

TEST_F(WindowsTest, TheErrorWindowShowsTheTextOfItsCodeAndTheCodeName) {
  struct Case {
    ErrorCode code;
    std::vector<std::string> messages;
    const char* name;
  };
  const Case cases[] = {
      {ErrorCode::OnServerConnectionError, {"error_connection"}, "OnServerConnectionError"},
      {ErrorCode::AssetBundleNetworkError, {}, "AssetBundleNetworkError"},  // empty key
      {ErrorCode::ParseGameStateError, {}, "ParseGameStateError"},          // no entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    executor.AddCommand(CmdWindow::Show<ErrorCode>(WindowID::Error, c.code, true));
    auto* window = platform::FindObjectOfType<ErrorWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Code(), c.code);  // given inside the open request, before it starts
    std::vector<std::string> messages, names;
    // Both listeners are added before the first frame, since the window raises its texts only in
    // that frame. Added later, they would record nothing.
    window->updateErrorMessge.AddListener([&](const std::string& t) { messages.push_back(t); });
    window->updateErrorCode.AddListener(
        [&](const std::vector<FormatArg>& a) { names.push_back(a.at(0).AsString()); });
    Frames();
    // An empty text id and a missing entry both raise no message, yet the code name is raised in
    // every case.
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(names, std::vector<std::string>{c.name});
    // The window must be destroyed before the next case, or its id would still be stacked and the
    // lookup could return the old object.
    window->Close();
    Frames();
  }
  // A window without that context opens all the same, without Init.
  executor.AddCommand(CmdWindow::Show<int>(WindowID::PreLevel, 3, false));
  EXPECT_EQ(manager->StackedCount(), 1);
}

TEST_F(WindowsTest, WaitingForAllWindowsCoversOnesOpenedMeanwhile) {
  executor.AddCommand(std::make_unique<CmdWaitAllWindowsClosed>());
  AddMarker();
  // With no window open there is nothing to wait for, so the marker runs at once.
  EXPECT_TRUE(reached);

  reached = false;
  Open(WindowID::PreLevel);
  Open(WindowID::Pause);
  executor.AddCommand(std::make_unique<CmdWaitAllWindowsClosed>());
  AddMarker();
  CloseFirst(WindowID::PreLevel);
  Frames();
  // Error opens after the wait began and while Pause is still open. Both windows known at the
  // start are then gone, and Error alone must keep the wait pending.
  Open(WindowID::Error);
  CloseFirst(WindowID::Pause);
  Frames();
  EXPECT_FALSE(reached);
  CloseFirst(WindowID::Error);
  Frames();
  EXPECT_TRUE(reached);
}

TEST_F(WindowsTest, TheUpdateWindowOffersCancelOnlyWhenTheUpdateIsOptional) {
  // Stands in for the platform opener and records addresses, so that no browser is started and the
  // test can count the attempts.
  class Recorder : public platform::IUrlOpener {
   public:
    void Open(std::string_view url) override { opened.emplace_back(url); }
    std::vector<std::string> opened;
  } recorder;
  platform::IUrlOpener* previous = platform::IUrlOpener::SetCurrent(&recorder);
  struct Case {
    bool required;
    const char* url;
    bool opens;
  };
  // Only the https address reaches the opener; plain http and a script address are dropped even
  // though the update is required.
  const Case cases[] = {
      {false, "https://store.example/app", true},
      {true, "http://store.example/app", false},
      {true, "javascript:alert(1)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    recorder.opened.clear();
    // The cast relies on the template with id 57 holding a NewVersionWindow component.
    auto* window = static_cast<NewVersionWindow*>(Open(WindowID::AppUpdateAvailable));
    ASSERT_NE(window, nullptr);
    window->Init(AppUpdateInfo{c.required, c.url});
    std::vector<bool> cancel;
    // Added after Init but before the first frame, in which the window raises the value.
    window->allowCancel.AddListener([&](const bool& v) { cancel.push_back(v); });
    Frames();
    EXPECT_EQ(cancel, std::vector<bool>{!c.required});
    window->OpenStore();
    EXPECT_EQ(recorder.opened.size(), c.opens ? 1u : 0u);
    window->Close();
    Frames();
  }
  // The recorder is a local object, so the previous opener is put back before it goes out of
  // scope.
  platform::IUrlOpener::SetCurrent(previous);
}

TEST_F(WindowsTest, TheDownloadConfirmationShowsItsSizeAndItsButtonsOnlyCallBack) {
  // The shipped window, so its bindings are checked too.
  const std::string path = "templates/windows/ContentLoadingConfirmation.json";
  std::ifstream file(std::string(TC_DATA_DIR) + "/" + path);
  ASSERT_TRUE(file) << path;
  std::ostringstream text;
  text << file.rdbuf();
  engine.PutData(path, text.str());
  // The shared panel and buttons it is drawn from, their tap sound, and its message's text.
  std::vector<std::string> shared = {"audio/sfx/tap.wav", "texts/en_US.json"};
  for (const auto& part :
       std::filesystem::directory_iterator(std::string(TC_DATA_DIR) + "/templates/parts")) {
    shared.push_back("templates/parts/" + part.path().filename().string());
  }
  // Read as binary because a wav file is among them, and text mode could alter its bytes on some
  // platforms.
  for (const std::string& file : shared) {
    std::ifstream in(std::string(TC_DATA_DIR) + "/" + file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    engine.PutData(file, bytes.str());
  }
  std::ifstream animator(std::string(TC_DATA_DIR) + "/animators/window.json");
  std::ostringstream animatorText;
  animatorText << animator.rdbuf();
  engine.PutData("animators/window.json", animatorText.str());
  // Instantiated directly and not opened through the manager, so the test itself has to call Init.
  GameObject* object = platform::Instantiate(engine.LoadTemplate(path, false));
  ASSERT_NE(object, nullptr);
  auto* window = object->GetComponent<ContentLoadingConfirmationWindow>();
  ASSERT_NE(window, nullptr);
  Frames();
  const auto press = [&](const char* button) {
    platform::Transform* at = object->GetTransform().Find(button);
    // A failed assertion returns from this lambda only, which is enough to avoid using the null
    // transform below.
    ASSERT_NE(at, nullptr) << button;
    at->GetGameObject().GetComponent<platform::Button>()->Press();
  };

  // Before Init nothing is set: the buttons do nothing.
  press("Panel/Buttons/Continue");
  press("Panel/Buttons/Cancel");

  std::vector<std::vector<FormatArg>> raised;
  window->updateDesc.AddListener([&](const std::vector<FormatArg>& a) { raised.push_back(a); });
  int continued = 0, failed = 0;
  // Init raises the description at once, as the checks that follow run without a frame. The size
  // goes out as the single argument "25", and the shipped text adds the unit to make "25 MB".
  window->Init(25, [&] { ++continued; }, [&] { ++failed; });
  ASSERT_EQ(raised.size(), 1u);
  ASSERT_EQ(raised[0].size(), 1u);
  EXPECT_EQ(raised[0][0].AsString(), "25");
  const std::string& shown =
      object->GetTransform().Find("Panel/Message")->GetGameObject().GetComponent<platform::Text>()->GetText();
  EXPECT_NE(shown.find("25 MB"), std::string::npos) << shown;

  press("Panel/Buttons/Continue");
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(failed, 0);
  press("Panel/Buttons/Cancel");
  press("Panel/Buttons/Continue");
  // A callback stays in place after a press: Continue works again even after Cancel, giving two
  // continues and one failure.
  EXPECT_EQ(continued, 2);
  EXPECT_EQ(failed, 1);
  EXPECT_FALSE(window->Closed());  // the opener closes it
}

class UIToggleTest : public WindowsTest {
 protected:
  // A fade time of 0 settles a toggle within the broadcast, while 100 ms needs five frames; the
  // tests pair the two to tell settled controllers from fading ones.
  UIVisibilityController* Controller(std::vector<UIGroup> groups, bool visible, int fadeMs) {
    auto* c = GameObject::Create("layer")->AddComponent<UIVisibilityController>();
    c->groups = std::move(groups);
    c->fadeDurationMs = fadeMs;
    if (visible) {
      EvToggleUI show;
      show.visibilityGroup = c->groups.front();
      show.visible = true;
      show.skipAnimation = true;
      EventManager::Broadcast(show);
    }
    return c;
  }
};

TEST_F(UIToggleTest, WaitingTogglesCompleteWhenEveryControllerHasSettled) {
  UIVisibilityController* slow = Controller({UIGroup::ScreenFader}, false, 100);
  UIVisibilityController* quick = Controller({UIGroup::ScreenFader, UIGroup::GameHUDTop}, false, 0);
  executor.AddCommand(CmdToggleUI::ShowUIWithAnimation(UIGroup::ScreenFader));
  AddMarker();
  // The quick controller has settled already, but the slow one still counts as hidden until its
  // fade ends, and the wait needs both.
  EXPECT_FALSE(quick->Hidden());
  EXPECT_TRUE(slow->Hidden());
  EXPECT_FALSE(reached);
  Frames(4);  // 80 ms
  EXPECT_FALSE(reached);
  // A wish for the state already being faded to changes nothing.
  EvToggleUI again;
  // If the repeated wish restarted the fade, the single frame below would bring it to 20 of 100 ms
  // and the marker would not run.
  again.visibilityGroup = UIGroup::ScreenFader;
  again.visible = true;
  EventManager::Broadcast(again);
  Frames(1);
  EXPECT_TRUE(reached);
  EXPECT_FLOAT_EQ(slow->Visibility(), 1.f);

  // Already in the wished state, no controllers, or no wait: done inside Execute.
  reached = false;
  executor.AddCommand(CmdToggleUI::ShowUIWithAnimation(UIGroup::ScreenFader));
  executor.AddCommand(CmdToggleUI::HideUIWithAnimation(UIGroup::TutorialView));
  // This command does not wait, so the marker runs while the fade has only been scheduled. That is
  // why the controller is scheduled hidden but not yet hidden.
  executor.AddCommand(CmdToggleUI::HideUI(UIGroup::ScreenFader));
  AddMarker();
  EXPECT_TRUE(reached);
  EXPECT_TRUE(slow->ScheduledHidden());
  EXPECT_FALSE(slow->Hidden());
}

TEST_F(UIToggleTest, ALayerFadesItsCanvasGroupAndTakesTheSortingAToggleNames) {
  UIVisibilityController* fader = Controller({UIGroup::ScreenFader}, false, 100);
  auto* canvas = fader->GetGameObject().AddComponent<platform::Canvas>();
  canvas->SetSortingLayerName("Fader");
  canvas->SetSortingOrder(3);
  auto* group = fader->GetGameObject().AddComponent<platform::CanvasGroup>();
  EvToggleUI show;
  show.visibilityGroup = UIGroup::ScreenFader;
  show.visible = true;
  EventManager::Broadcast(show);  // keeps the canvas's own sorting
  EXPECT_EQ(canvas->SortingLayerName(), "Fader");
  EXPECT_EQ(canvas->SortingOrder(), 3);
  Frames(2);  // 40 of 100 ms
  // Alpha follows the elapsed share of the fade: 40 / 100 = 0.4. Three more frames make 100 ms and
  // full alpha.
  EXPECT_NEAR(group->alpha, 0.4f, 1e-4f);
  EXPECT_TRUE(group->blocksRaycasts);
  Frames(3);
  EXPECT_FLOAT_EQ(group->alpha, 1.f);

  // Leaves visible at its default, which asks for hiding. With the animation skipped, alpha is 0
  // without another frame, and the sorting named here replaces the canvas's own.
  EvToggleUI hide;
  hide.visibilityGroup = UIGroup::ScreenFader;
  hide.skipAnimation = true;
  hide.sortingLayerName = "Tutorial";
  hide.sortingOrder = 9;
  EventManager::Broadcast(hide);
  EXPECT_EQ(canvas->SortingLayerName(), "Tutorial");
  EXPECT_EQ(canvas->SortingOrder(), 9);
  EXPECT_EQ(group->alpha, 0.f);
  EXPECT_FALSE(group->blocksRaycasts);  // a hidden layer lets taps through
}

TEST_F(UIToggleTest, OnlyItsOwnGroupsSettlingIsHeard) {
  UIVisibilityController* hud = Controller({UIGroup::GameHUDTop}, false, 100);
  // With no fade time, this layer settles during the broadcast below, which gives the waiting
  // command an event of a foreign group to ignore.
  Controller({UIGroup::ScreenFader}, false, 0);
  executor.AddCommand(CmdToggleUI::ShowUIWithAnimation(UIGroup::GameHUDTop));
  AddMarker();
  EvToggleUI other;
  other.visibilityGroup = UIGroup::ScreenFader;
  other.visible = true;
  EventManager::Broadcast(other);
  EXPECT_FALSE(reached);
  // Hiding while the show plays only re-targets: the settled state never became visible. The
  // wait for the show still ends when the group settles hidden, with a warning, so its flow
  // does not hang.
  EvToggleUI hide;
  hide.visibilityGroup = UIGroup::GameHUDTop;
  EventManager::Broadcast(hide);
  // Ten frames, or 200 ms, are more than a full 100 ms fade, so the group has settled by then.
  Frames(10);
  EXPECT_TRUE(reached);
  EXPECT_TRUE(hud->Hidden());
  EXPECT_TRUE(log.Contains("GameHUDTop settled hidden while waiting for it to show"));
}

}  // namespace
}  // namespace tc
