/*
 * Runs the debug switches of development builds and the actions behind the cheats window. Switch
 * changes and pace steps travel as events: buttons, shortcuts and the activator broadcast them,
 * and the enabled Cheats component stores the switch or changes the engine's time scale, then
 * announces that something changed. Code that needs a switch's value asks by sync event, and
 * Cheats answers from its map. The window's buttons hold an action name and a number, which a
 * table built on first use maps to the static functions of CheatsActions. Because those functions
 * hold no state, switch and pace requests take effect only while a Cheats component is subscribed.
 */
#include "gameplay/profile/Cheats.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

#include "app/ShellEvents.h"
#include "events/EventManager.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/ComboController.h"
#include "gameplay/profile/Consumables.h"
#include "platform/engine/Archive.h"
#include "platform/engine/BuildFlags.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Time.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/DiagnosticsViews.h"
#include "runtime/LogUtils.h"
#include "runtime/Ticks.h"
#include "runtime/ToolsHUD.h"
#include "services/RemoteStatistics.h"
#include "ui/Window.h"

namespace tc {

namespace {

// Counts from 1 as the keys are labelled and relies on consecutive key codes: FunctionKey(5) is
// the first key's code plus 4.
constexpr int FunctionKey(int n) { return KeyShortcut::kFirstFunctionKey + n - 1; }
// SDL's codes of the arrow keys.
constexpr int kDownArrow = 0x40000051;
constexpr int kUpArrow = 0x40000052;

// The set that UnlockAll switches on; a cheat added here joins both the F6 shortcut and the
// "UnlockAll" button.
constexpr CheatId kUnlockAllCheats[] = {
    CheatId::UnlockDoor,        CheatId::UnlockLevels,      CheatId::UnlockPowerUps,
    CheatId::InfinitePowerUps,  CheatId::ShowAllCharacters, CheatId::ShowPinsTails,
    CheatId::RepeatStoryPoints, CheatId::SkipTutorials};

// Only asks for the completion by event, so the level's own code does the ending. The reason is
// passed on for wins too.
void EndLevel(bool won, LevelFailReason reason) {
  EventManager::Broadcast(EvStartLevelCompletion{won, reason});
}

}  // namespace

// --- Cheats ---

void Cheats::Serialize(platform::Archive& a) { a.Field("toolsHudTemplate", toolsHudTemplate); }

void Cheats::Awake() {
  // The check comes before the HUD is made, so a release build never creates it.
  if (!platform::BuildFlags::IsDebugBuild()) {
    platform::Destroy(this);
    return;
  }
  if (auto hud = toolsHudTemplate.Get()) {
    if (platform::GameObject* view = platform::Instantiate(hud)) {
      // The HUD has to outlive scene changes, so no scene unload will clean it up; OnDestroy does
      // that through toolsView_.
      platform::DontDestroyOnLoad(view);
      toolsView_ = view;
    }
  }
}

void Cheats::OnEnable() {
  // Repeats the build check of Awake, so that a release build subscribes nothing even if this
  // still runs after the removal was requested.
  if (!platform::BuildFlags::IsDebugBuild()) return;
  EventManager::Subscribe<&Cheats::OnSyncCheatState>(this);
  EventManager::Subscribe<&Cheats::OnUpdateCheat>(this);
  EventManager::Subscribe<&Cheats::OnUpdate>(this);
  EventManager::Subscribe<&Cheats::OnUpdateTimeScale>(this);
}

// Must mirror OnEnable: a handler subscribed there and missing here would still be called on a
// disabled component.
void Cheats::OnDisable() {
  EventManager::Unsubscribe<&Cheats::OnSyncCheatState>(this);
  EventManager::Unsubscribe<&Cheats::OnUpdateCheat>(this);
  EventManager::Unsubscribe<&Cheats::OnUpdate>(this);
  EventManager::Unsubscribe<&Cheats::OnUpdateTimeScale>(this);
}

void Cheats::OnDestroy() {
  // The weak reference gives null when no HUD was made or it is already gone, so nothing is
  // destroyed twice.
  if (platform::GameObject* view = toolsView_.Get()) platform::Destroy(view);
}

ToolsHUD* Cheats::ToolsViewOrNull() const {
  platform::GameObject* view = toolsView_.Get();
  return view ? view->GetComponent<ToolsHUD>() : nullptr;
}

// A cheat that was never set has no entry and counts as off; find is used so that asking does not
// add one.
bool Cheats::IsActive(CheatId id) const {
  const auto it = cheatStates_.find(id);
  return it != cheatStates_.end() && it->second;
}

void Cheats::OnSyncCheatState(SyncCheatState& request) {
  const auto it = cheatStates_.find(request.id);
  // For a cheat that was never set the request is left untouched, so the asker's initial value
  // stands. A cheat that was switched off is answered with an explicit false.
  if (it != cheatStates_.end()) request.active = it->second;
}

void Cheats::OnUpdateCheat(const EvUpdateCheat& ev) {
  // Stored before the broadcast, so a listener that asks again on EvCheatsChanged reads the new
  // value.
  cheatStates_[ev.id] = ev.active;
  EventManager::Broadcast(EvCheatsChanged{});
}

void Cheats::UpdateTime(bool speedUp) {
  const float next = platform::Time::timeScale + (speedUp ? timePaceStep : -timePaceStep);
  // Whole tenths: a hundred steps up and down come back to where they started.
  const float rounded = std::round(next * 10.f) / 10.f;
  // Clamping comes after rounding and keeps the pace above zero, so time never stops: from 0.1 a
  // step down gives 0.0 and is lifted back to 0.1, and from 20 a step up gives 20.1 and is cut to
  // 20.
  platform::Time::timeScale = std::clamp(rounded, minTimePace, maxTimePace);
  EventManager::Broadcast(EvCheatsChanged{});
}

void Cheats::OnUpdateTimeScale(const EvUpdateTimeScale& ev) { UpdateTime(ev.speedUp); }

void Cheats::OnUpdate(const EvUpdate&) {
  using platform::Input;
  // One chain, so at most one shortcut runs per update and the earlier branch wins when several
  // keys are released together.
  if (Input::GetKeyUp(FunctionKey(11)) || Input::GetKeyUp(FunctionKey(8)) ||
      Input::TouchCount() == 3) {
    SyncOpenWindow open;
    open.id = WindowID::CheatsWindow;
    EventManager::SyncBroadcast(open);
  } else if (Input::GetKeyUp(FunctionKey(5))) {
    EventManager::Broadcast(EvAutoPlay{});
  } else if (Input::GetKeyUp(FunctionKey(6))) {
    CheatsActions::UnlockAll();
  } else if (Input::GetKeyUp(FunctionKey(9))) {
    // This win carries None as its reason, while the window's victory buttons pass Cheat.
    EndLevel(true, LevelFailReason::None);
  } else if (Input::GetKeyUp(FunctionKey(10))) {
    EndLevel(false, LevelFailReason::Cheat);
  } else if (Input::GetKeyUp(kDownArrow)) {
    UpdateTime(false);
  } else if (Input::GetKeyUp(kUpArrow)) {
    UpdateTime(true);
  }
}

// --- CheatsActivator ---

void CheatsActivator::Serialize(platform::Archive& a) { a.Field("cheats", cheats); }

void CheatsActivator::Start() {
  // The switches go out as events, so a Cheats component must already be enabled at this point to
  // record them.
  for (CheatId id : cheats) EventManager::Broadcast(EvUpdateCheat{id, true});
}

// --- CheatsActions ---

void CheatsActions::ToggleFps(int32_t framesPerSecond) {
  // Every value without a meaning as a rate becomes -1, the engine's own pace: 30 stays 30, while
  // 0 and -5 both give -1.
  platform::Time::targetFrameRate = framesPerSecond > 0 ? framesPerSecond : -1;
}

void CheatsActions::ToggleCheat(CheatId id) {
  // The current value is asked for first, because the update event carries an absolute state and
  // not a flip.
  SyncCheatState state;
  state.id = id;
  EventManager::SyncBroadcast(state);
  EventManager::Broadcast(EvUpdateCheat{id, !state.active});
}

void CheatsActions::UnlockAchievement(AchievementId id) {
  EventManager::Broadcast(EvUnlockAchievement{id});
}

void CheatsActions::RevealAchievements() { EventManager::Broadcast(EvCheatRevealAchievement{}); }

void CheatsActions::ResetPlayerProgress() {
  platform::Nimbrel::Instance().ResetPlayerData();
  ResetRewardTime();
  // The restart comes last, so the application starts again with the player data and reward
  // counters already reset.
  EventManager::Broadcast(EvRestartApplication{true, WindowID::None});
}

void CheatsActions::ResetRewardTime() {
  platform::IPreferences& prefs = platform::IPreferences::Current();
  // Writes 0 instead of deleting the keys, and leaves all other preferences alone.
  for (const char* key : kRewardTimeKeys) prefs.SetInt(key, 0);
}

// Wipes every stored preference, not just the reward counters, and does not restart the
// application.
void CheatsActions::ResetPrefs() { platform::IPreferences::Current().DeleteAll(); }

void CheatsActions::AutoPlay() { EventManager::Broadcast(EvAutoPlay{}); }

void CheatsActions::ToggleComboController() {
  // Without a combo controller in the scene this does nothing. The flag is flipped on the found
  // object only, so a newly created controller starts with its own setting.
  if (ComboController* combo = platform::FindObjectOfType<ComboController>()) {
    combo->resetMultiplierToOneOnTimerComplete = !combo->resetMultiplierToOneOnTimerComplete;
  }
}

void CheatsActions::ToggleRemoteStatistics() { EventManager::Broadcast(EvToggleRemoteStatistics{}); }

void CheatsActions::CompleteLevelWithVictory() { EndLevel(true, LevelFailReason::Cheat); }

void CheatsActions::CompleteLevelWithStars(int32_t stars) {
  constexpr CheatId kStars[] = {CheatId::Get1Star, CheatId::Get2Star, CheatId::Get3Star};
  // Guards the array index below: 1 to 3 map to entries 0 to 2, so 3 stars picks Get3Star.
  // Anything else is logged and the level goes on.
  if (stars < 1 || stars > 3) {
    LogUtils::LogErrorFormat("CompleteLevelWithStars: no star cheat for {0}", stars);
    return;
  }
  // The star cheat must be on before the level ends, so that it can be read while the result is
  // worked out.
  EventManager::Broadcast(EvUpdateCheat{kStars[stars - 1], true});
  EndLevel(true, LevelFailReason::Cheat);
}

void CheatsActions::CompleteLevelWithFailure() { EndLevel(false, LevelFailReason::Cheat); }

void CheatsActions::ChangeUserSkill(bool increase) {
  SyncUserSkill stored;
  EventManager::SyncBroadcast(stored);
  // With no stored skill the middle value 5 is used, so a first increase gives 6. The result stays
  // within 0 to 10: raising 10 gives 10 again.
  const int32_t skill = stored.userSkillOrNull ? stored.userSkillOrNull->skill : 5;
  const int32_t next = std::clamp(skill + (increase ? 1 : -1), 0, 10);
  EventManager::Broadcast(EvUserSkillChanged{next, LevelId(CaseId::RUR, 1), 2});
}

void CheatsActions::SpeedUpTime() {
  LogUtils::LogInfo("TEST: Speed up time");
  // Goes through the event because the step and its limits live in the Cheats component, which
  // these static functions do not hold.
  EventManager::Broadcast(EvUpdateTimeScale{true});
}

void CheatsActions::SlowDownTime() {
  LogUtils::LogInfo("TEST: Slow down time");
  EventManager::Broadcast(EvUpdateTimeScale{false});
}

void CheatsActions::AddConsumable(ConsumableType type, int32_t count) {
  EvAddConsumable add;
  add.type = type;
  add.count = count;
  add.localDelta = 0;
  // Marks the transaction as a gift made by a cheat, which keeps it distinguishable from earned or
  // bought items.
  add.info = TransactionInfo(PlayerDataUpdateReason::Gift, PlayerDataUpdateLocation::Cheat);
  EventManager::Broadcast(add);
}

void CheatsActions::RequestSplashScreen() { platform::Nimbrel::Instance().RequestSplashScreen(""); }

void CheatsActions::LoadChapter(CaseId caseId, int32_t chapter) {
  // The chapter is a zero-based index narrowed to eight bits, so callers must stay within 0 to
  // 255.
  EventManager::Broadcast(EvSwitchChapter{caseId, static_cast<uint8_t>(chapter)});
}

void CheatsActions::UnlockAll() {
  // Sets the cheats on rather than toggling them, so running it twice leaves them on. Each one
  // raises its own change event.
  for (CheatId id : kUnlockAllCheats) EventManager::Broadcast(EvUpdateCheat{id, true});
}

// --- CheatsActionButton ---

namespace {

using Action = std::function<void(int32_t)>;

// Built once, on the first lookup, and shared by the settings check and Run. The transparent
// std::less<> lets a string_view be looked up without making a string. The keys are the names
// stored in button settings, so renaming one breaks the buttons that use it.
const std::map<std::string, Action, std::less<>>& ActionTable() {
  static const std::map<std::string, Action, std::less<>> table = [] {
    std::map<std::string, Action, std::less<>> t;
    t["ToggleFps"] = [](int32_t v) { CheatsActions::ToggleFps(v); };
    // The button's number is cast straight to the enum, so renumbering CheatId changes what
    // existing buttons switch.
    t["ToggleCheat"] = [](int32_t v) { CheatsActions::ToggleCheat(static_cast<CheatId>(v)); };
    t["UnlockAchievement"] = [](int32_t v) {
      CheatsActions::UnlockAchievement(static_cast<AchievementId>(v));
    };
    t["RevealAchievements"] = [](int32_t) { CheatsActions::RevealAchievements(); };
    t["ResetPlayerProgress"] = [](int32_t) { CheatsActions::ResetPlayerProgress(); };
    t["ResetRewardTime"] = [](int32_t) { CheatsActions::ResetRewardTime(); };
    t["ResetPrefs"] = [](int32_t) { CheatsActions::ResetPrefs(); };
    t["AutoPlay"] = [](int32_t) { CheatsActions::AutoPlay(); };
    t["ToggleComboController"] = [](int32_t) { CheatsActions::ToggleComboController(); };
    t["ToggleRemoteStatistics"] = [](int32_t) { CheatsActions::ToggleRemoteStatistics(); };
    t["CompleteLevelWithVictory"] = [](int32_t) { CheatsActions::CompleteLevelWithVictory(); };
    t["CompleteLevelWith1Star"] = [](int32_t) { CheatsActions::CompleteLevelWith1Star(); };
    t["CompleteLevelWith2Star"] = [](int32_t) { CheatsActions::CompleteLevelWith2Star(); };
    t["CompleteLevelWith3Star"] = [](int32_t) { CheatsActions::CompleteLevelWith3Star(); };
    t["CompleteLevelWithFailure"] = [](int32_t) { CheatsActions::CompleteLevelWithFailure(); };
    // Any value other than 0 raises the skill; 0 lowers it.
    t["ChangeUserSkill"] = [](int32_t v) { CheatsActions::ChangeUserSkill(v != 0); };
    t["SpeedUpTime"] = [](int32_t) { CheatsActions::SpeedUpTime(); };
    t["SlowDownTime"] = [](int32_t) { CheatsActions::SlowDownTime(); };
    t["RequestSplashScreen"] = [](int32_t) { CheatsActions::RequestSplashScreen(); };
    t["UnlockAll"] = [](int32_t) { CheatsActions::UnlockAll(); };
    const std::pair<const char*, ConsumableType> adds[] = {
        {"AddLife", ConsumableType::Life},
        {"AddKey", ConsumableType::Keys},
        {"AddUnlimitedLives", ConsumableType::UnlimitedLivesInMinutes},
        {"AddCoins", ConsumableType::Coins},
        {"AddLightning", ConsumableType::Lightning},
        {"AddShuffle", ConsumableType::Shuffle},
        {"AddHint", ConsumableType::Hint},
        {"AddHighlight", ConsumableType::Highlight},
        {"AddTileSet01", ConsumableType::TileSet01},
        {"AddTileSet02", ConsumableType::TileSet02},
        {"AddTileSet03", ConsumableType::TileSet03},
        {"AddTileSet04", ConsumableType::TileSet04},
        {"AddTileSet05", ConsumableType::TileSet05},
        {"AddTileSet06", ConsumableType::TileSet06},
        {"AddTileSetChristmas", ConsumableType::TileSetChristmas},
        {"AddTileSetValentine", ConsumableType::TileSetValentine},
        {"AddTileSetKZQ", ConsumableType::TileSetKZQ},
        {"AddTileSetEaster", ConsumableType::TileSetEaster},
        {"AddTimeBoost", ConsumableType::TimeBoost},
        {"AddComboBoost", ConsumableType::ComboBoost},
        {"AddGavel", ConsumableType::Gavel},
        {"AddTimeStop", ConsumableType::TimeStop}};
    for (const auto& [name, type] : adds) {
      // These three always add one unit and ignore the button's value; the others add the value as
      // the count.
      const bool single = std::string_view(name) == "AddLife" || std::string_view(name) == "AddKey" ||
                          std::string_view(name) == "AddUnlimitedLives";
      // Type and flag are captured by copy, since the array they come from is gone once the table
      // is built.
      t[name] = [type, single](int32_t v) { CheatsActions::AddConsumable(type, single ? 1 : v); };
    }
    // The number in a name is one above the chapter index: LoadKZQ05 loads chapter 4 of KZQ.
    const std::pair<const char*, std::pair<CaseId, int32_t>> loads[] = {
        {"LoadTUT01", {CaseId::TUT, 0}}, {"LoadKZQ01", {CaseId::KZQ, 0}},
        {"LoadKZQ02", {CaseId::KZQ, 1}}, {"LoadKZQ03", {CaseId::KZQ, 2}},
        {"LoadKZQ04", {CaseId::KZQ, 3}}, {"LoadKZQ05", {CaseId::KZQ, 4}},
        {"LoadRUV01", {CaseId::RUV, 0}}, {"LoadRUV02", {CaseId::RUV, 1}},
        {"LoadRUV03", {CaseId::RUV, 2}}, {"LoadDUD01", {CaseId::DUD, 0}},
        {"LoadDUD02", {CaseId::DUD, 1}}, {"LoadDUD03", {CaseId::DUD, 2}},
        {"LoadRUR01", {CaseId::RUR, 0}}, {"LoadRUR02", {CaseId::RUR, 1}},
        {"LoadRUR03", {CaseId::RUR, 2}}, {"LoadLevelsPool", {CaseId::LevelsPool, 0}}};
    for (const auto& [name, target] : loads) {
      t[name] = [target](int32_t) { CheatsActions::LoadChapter(target.first, target.second); };
    }
    return t;
  }();
  return table;
}

}  // namespace

bool CheatsActionButton::KnownAction(std::string_view name) { return ActionTable().contains(name); }

void CheatsActionButton::Serialize(platform::Archive& a) {
  a.Field("action", action).Field("value", value);
  // A misspelt action is reported when the settings are read; otherwise the button would just do
  // nothing when pressed. Writing is not checked.
  if (a.IsReading() && !KnownAction(action)) a.Fail("action", "no cheat action \"" + action + "\"");
}

void CheatsActionButton::Run() {
  const auto& table = ActionTable();
  // The name is looked up again on each run, since the public field can be changed after reading;
  // an unknown name is ignored.
  if (const auto it = table.find(action); it != table.end()) it->second(value);
}

void RegisterCheatsComponents() {
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<Cheats>("Cheats");
  registry.Register<CheatsActivator>("CheatsActivator");
  registry.Register<CheatsActions>("CheatsActions");
  // Run is registered by name as well, so that a control can be bound to it; the other components
  // expose no methods.
  registry.Register<CheatsActionButton>("CheatsActionButton").Method<&CheatsActionButton::Run>("Run");
}

}  // namespace tc
