/*
 * Runs sign-in and achievements locally, with progress held in a map by id and written to a file
 * after each change. Configure creates the entries and Open then lays the saved progress over
 * them, so Configure must come first: Open skips ids it does not find. Authenticate leads, at once
 * or after a delay, to FinishSignIn, which raises the result. Unlock, Reveal and Increment act
 * only while signed in. Delayed calls remember the generation they were posted in, and Reset moves
 * it on so that they do nothing afterwards.
 */
#include "platform/services/GameServices.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/engine/Archive.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/KeptFiles.h"
#include "platform/engine/Log.h"
#include "platform/engine/Template.h"
#include "platform/present/Canvas.h"

namespace tc::platform {

namespace {

// Null means GameServices::Instance() answers. The pointer is only borrowed: replacing it deletes
// nothing, so whoever installs services keeps them alive and puts the previous ones back.
IGameServices* installed = nullptr;

constexpr const char* kChooserTemplate = "services/AccountChooser";
constexpr const char* kNoticeTemplate = "services/AchievementNotice";
constexpr const char* kOverlayTemplate = "services/AchievementsOverlay";

// Does nothing when the reference is empty, so callers need not check whether Draw produced an
// object.
void SetChildText(const WeakRef<GameObject>& ref, std::string_view path, std::string text) {
  if (GameObject* root = ref.Get()) SetTextAt(root->GetTransform(), path, std::move(text));
}

}  // namespace

IGameServices& IGameServices::Current() { return installed ? *installed : GameServices::Instance(); }

IGameServices* IGameServices::SetCurrent(IGameServices* services) {
  IGameServices* previous = installed;
  installed = services;
  return previous;
}

void GameServicesAchievementDesc::Serialize(Archive& a) {
  a.Field("id", id).Field("title", title).Field("hidden", hidden);
  if (a.IsReading() && id.empty()) a.Fail("id", "an achievement needs an id");
}

void GameServicesSettings::Serialize(Archive& a) {
  a.Field("signInDelayMs", signInDelayMs).Field("signIn", signIn).Field("account", account);
  a.Field("noticeMs", noticeMs).Field("achievements", achievements);
  // The checks below concern incoming data only; writing ends here.
  if (!a.IsReading()) return;
  if (signIn != "pick" && signIn != "cancel" && signIn != "fail") {
    a.Fail("signIn", "expected \"pick\", \"cancel\" or \"fail\"");
  }
  if (signInDelayMs < 0 || noticeMs < 0) a.Fail("signInDelayMs", "a delay cannot be negative");
  for (size_t i = 0; i < achievements.size(); ++i) {
    // Each entry is compared with the earlier ones only, so a pair is met once: equal ids at 0 and
    // 2 are reported at i = 2, j = 0.
    for (size_t j = 0; j < i; ++j) {
      if (achievements[i].id == achievements[j].id) {
        a.Fail("achievements", "the id \"" + achievements[i].id + "\" is listed twice");
      }
    }
  }
}

GameServicesSettings GameServicesSettings::Parse(std::string_view text, std::string_view source) {
  GameServicesSettings s;
  FromJson(ParseJson(text, source), s, source);
  return s;
}

GameServices::GameServices() = default;

GameServices& GameServices::Instance() {
  static GameServices instance;
  return instance;
}

// Signs out without raising OnSignInChanged, and leaves the state file on disk as it is; only the
// path is forgotten.
void GameServices::Reset() {
  ++*generation_;
  calls_.Clear();
  Close(chooser_);
  Close(overlay_);
  Close(notice_);
  settings_ = GameServicesSettings();
  states_.clear();
  stateFile_.clear();
  authenticateCount_ = 0;
  signedIn_ = false;
  signingIn_ = false;
}

void GameServices::Configure(GameServicesSettings settings) {
  settings_ = std::move(settings);
  for (const auto& a : settings_.achievements) {
    // Creates the entry when it is new and keeps the progress of one already there. Entries from
    // an earlier list stay until Reset.
    AchievementState& s = states_[a.id];
    if (!a.hidden) s.revealed = true;
  }
}

// Returns false only when an unreadable file could not be set aside. A missing file is a normal
// first run.
bool GameServices::Open(const std::filesystem::path& stateFile, std::string* error) {
  stateFile_ = stateFile;
  if (stateFile_.empty()) return true;
  std::ifstream in(stateFile_, std::ios::binary);
  if (!in) return true;  // nothing kept yet
  std::ostringstream text;
  text << in.rdbuf();
  Json j;
  std::string why;
  if (!TryParseJson(text.str(), stateFile_.string(), j, why) || !j.is_object()) {
    // Closed first, because some systems refuse to move a file that is still open.
    in.close();
    // Text that parses but is not an object, such as a list, brings no parser message, so one is
    // made here.
    if (why.empty()) why = stateFile_.string() + ": expected an object";
    // The achievements' progress starts again; the old file is kept for whoever wants it.
    const auto aside = SetAsideUnreadable(stateFile_, error);
    if (!aside) return false;
    Log::Warning("Game services: " + why + "; kept as " + aside->string() + ", starting anew");
    return true;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const auto found = states_.find(it.key());
    if (found == states_.end() || !it->is_object()) continue;  // no longer offered
    AchievementState& s = found->second;
    // A field the file lacks keeps the value Configure gave it. The percentage is also forced into
    // range, so a stored 140 is read as 100.
    s.unlocked = it->value("unlocked", s.unlocked);
    s.revealed = it->value("revealed", s.revealed);
    s.percent = std::clamp(it->value("percent", s.percent), 0.0, 100.0);
  }
  return true;
}

// Writes the whole map, so ids that Open skipped vanish from the file at the next save. Failures
// are logged and the progress in memory stands.
void GameServices::Save() const {
  if (stateFile_.empty()) return;
  Json j = Json::object();
  for (const auto& [id, s] : states_) {
    j[id] = {{"unlocked", s.unlocked}, {"revealed", s.revealed}, {"percent", s.percent}};
  }
  // The text goes to a neighbouring file that is then renamed over the real one, so the old
  // progress is not truncated while the new is being written. The inner block closes the stream
  // before the rename.
  const std::filesystem::path temp = stateFile_.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << j.dump(1);
    if (!out) {
      Log::Error("Game services: cannot write " + temp.string());
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, stateFile_, ec);
  if (ec) Log::Error("Game services: cannot keep " + stateFile_.string() + ": " + ec.message());
}

// Counts every request, including those ignored because the player is signed in or a sign-in is
// under way. With no delay there is no chooser, and the result is raised before this returns.
void GameServices::Authenticate(bool) {
  ++authenticateCount_;
  if (signedIn_ || signingIn_) return;
  if (settings_.signInDelayMs <= 0) {
    FinishSignIn();
    return;
  }
  signingIn_ = true;
  chooser_ = Draw(kChooserTemplate);
  SetChildText(chooser_, "Panel/Account", settings_.account);
  // The lambda shares the counter but copies its present value. Posted at 0, it finds 1 after a
  // Reset and does nothing.
  calls_.Post(settings_.signInDelayMs, [this, generation = generation_, at = *generation_] {
    if (*generation == at) FinishSignIn();
  });
}

// The answer is read from the settings now, not when sign-in began, so a change made during the
// delay counts. The flag and chooser are cleared before any event, which lets a listener start
// another sign-in.
void GameServices::FinishSignIn() {
  signingIn_ = false;
  Close(chooser_);
  if (settings_.signIn == "fail") {
    Log::Debug("Game services: sign-in failed");
    OnSignInFailed.Raise();
    return;
  }
  if (settings_.signIn == "cancel") {
    Log::Debug("Game services: sign-in cancelled");
    OnSignInFailed.Raise();
    return;
  }
  if (signedIn_) return;
  signedIn_ = true;
  OnSignInChanged.Raise(true);
}

void GameServices::SignOut() {
  Close(overlay_);
  if (!signedIn_) return;
  signedIn_ = false;
  OnSignInChanged.Raise(false);
}

bool GameServices::HasAchievement(std::string_view id) const { return states_.contains(id); }

// The pointer stays good while the entry exists: adding others to a map does not move it, but
// Reset clears them all.
const GameServices::AchievementState* GameServices::StateOf(std::string_view id) const {
  const auto it = states_.find(id);
  return it == states_.end() ? nullptr : &it->second;
}

bool GameServices::IsUnlocked(std::string_view id) const {
  const AchievementState* s = StateOf(id);
  return s && s->unlocked;
}

double GameServices::Progress(std::string_view id) const {
  const AchievementState* s = StateOf(id);
  return s ? s->percent : 0.0;
}

void GameServices::Unlock(std::string_view id) {
  const auto it = states_.find(id);
  // An achievement already unlocked stops here, so it is neither saved nor announced a second
  // time.
  if (!signedIn_ || it == states_.end() || it->second.unlocked) return;
  it->second.unlocked = it->second.revealed = true;
  it->second.percent = 100.0;
  Save();
  for (const auto& a : settings_.achievements) {
    if (a.id == id) ShowNotice(a.title.empty() ? a.id : a.title);
  }
}

void GameServices::Reveal(std::string_view id) {
  const auto it = states_.find(id);
  if (!signedIn_ || it == states_.end() || it->second.revealed) return;
  it->second.revealed = true;
  Save();
}

// Progress never goes down: 3 of 5 stores 60, and a later 2 of 5 works out as 40 and leaves 60. A
// target of zero or less is dropped before the division.
void GameServices::Increment(std::string_view id, int32_t current, int32_t target) {
  const auto it = states_.find(id);
  if (!signedIn_ || it == states_.end() || it->second.unlocked || target <= 0) return;
  const double percent = std::clamp(100.0 * current / target, 0.0, 100.0);
  it->second.percent = std::max(it->second.percent, percent);
  if (it->second.percent >= 100.0) {
    // Unlock sets the remaining flags, saves and shows the notice, so saving here as well would
    // write the file twice. The unlocked flag must still be false at this point, or Unlock would
    // return early.
    Unlock(id);
    return;
  }
  Save();
}

// Follows the order of the settings, not of the map. The percentage is rounded for display, so
// 99.6 reads as 100% while the bullet still shows it is locked.
std::vector<std::string> GameServices::OverlayLines() const {
  std::vector<std::string> lines;
  for (const auto& a : settings_.achievements) {
    const AchievementState* s = StateOf(a.id);
    if (!s) continue;
    const std::string title = s->revealed ? (a.title.empty() ? a.id : a.title) : "Hidden achievement";
    char percent[16];
    std::snprintf(percent, sizeof percent, "%.0f%%", s->percent);
    lines.push_back((s->unlocked ? "\u2713 " : "\u2022 ") + title + "  " + percent);
  }
  return lines;
}

void GameServices::ShowAchievementsUI() {
  if (!signedIn_) return;
  // An overlay already open is replaced, so there is one at a time and its text is current.
  Close(overlay_);
  overlay_ = Draw(kOverlayTemplate);
  std::string text;
  for (const std::string& line : OverlayLines()) text += (text.empty() ? "" : "\n") + line;
  SetChildText(overlay_, "Panel/List", text);
}

bool GameServices::OverlayShown() const { return overlay_.Get() != nullptr; }

void GameServices::ShowNotice(const std::string& title) {
  Close(notice_);
  notice_ = Draw(kNoticeTemplate);
  // With nothing drawn there is nothing to close later, so no call is posted.
  if (!notice_.Get()) return;
  SetChildText(notice_, "Panel/Title", title);
  calls_.Post(settings_.noticeMs, [this, generation = generation_, at = *generation_] {
    if (*generation == at) Close(notice_);
  });
}

WeakRef<GameObject> GameServices::Draw(const char* templatePath) {
  return InstantiateKeptPage(templatePath);
}

void GameServices::Close(WeakRef<GameObject>& object) {
  GameObject* o = object.Get();
  // The reference is emptied before the object is destroyed, so the member no longer points at it
  // while Destroy runs.
  object.Reset();
  if (o) platform::Destroy(o);
}

}  // namespace tc::platform

namespace tc::platform {

// Destroys the object this component sits on. GameServices holds the overlay only by weak
// reference.
void GameServicesOverlayView::Close() { platform::Destroy(&GetGameObject()); }

void RegisterGameServicesComponents() {
  ComponentRegistry::Instance()
      .Register<GameServicesOverlayView>("GameServicesOverlayView")
      .Method<&GameServicesOverlayView::Close>("Close");
}

}  // namespace tc::platform
