#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/DelayedCalls.h"
#include "platform/engine/WeakRef.h"
#include "platform/sdk/SdkEvent.h"

namespace tc::platform {

class Archive;
class GameObject;

// The platform's game services (sign-in, cloud achievements). Achievements are named by the
// platform's own ids; calls about them made while signed out are dropped, as the real
// services do. Sign-in results come later, between frames.
class IGameServices {
 public:
  virtual ~IGameServices() = default;

  SdkEvent<> OnSignInFailed;
  SdkEvent<bool> OnSignInChanged;  // signed in

  virtual void Authenticate(bool loadCloudData) = 0;
  virtual void SignOut() = 0;
  virtual bool SignedIn() const = 0;

  virtual bool HasAchievement(std::string_view id) const = 0;
  virtual bool IsUnlocked(std::string_view id) const = 0;
  // Percent, 0 to 100.
  virtual double Progress(std::string_view id) const = 0;
  virtual void Unlock(std::string_view id) = 0;
  virtual void Reveal(std::string_view id) = 0;
  // Progress as current of target; the services keep the percentage.
  virtual void Increment(std::string_view id, int32_t current, int32_t target) = 0;
  virtual void ShowAchievementsUI() = 0;

  // The services in use: the local stand-in until another is installed.
  static IGameServices& Current();
  // Installs services (null restores the stand-in) and returns the previous ones.
  static IGameServices* SetCurrent(IGameServices* services);
};

// One achievement of the services, as a game component holds it.
class AchievementHandle {
 public:
  AchievementHandle(IGameServices& services, std::string id)
      : services_(&services), id_(std::move(id)) {}

  const std::string& Id() const { return id_; }
  bool Unlocked() const { return services_->IsUnlocked(id_); }
  double Progress() const { return services_->Progress(id_); }
  void Unlock() { services_->Unlock(id_); }
  void Reveal() { services_->Reveal(id_); }
  void Increment(int32_t current, int32_t target) { services_->Increment(id_, current, target); }

 private:
  IGameServices* services_;
  std::string id_;
};

// One achievement the stand-in offers.
struct GameServicesAchievementDesc {
  std::string id;
  std::string title;
  bool hidden = false;

  void Serialize(Archive& a);
};

// How the stand-in behaves, from data/services/gameservices.json.
struct GameServicesSettings {
  // The account chooser's time on screen before the answer.
  int64_t signInDelayMs = 0;
  // What the player does in the chooser: "pick" an account, "cancel", or the sign-in "fail"s.
  std::string signIn = "pick";
  std::string account = "Local player";
  int64_t noticeMs = 2500;
  std::vector<GameServicesAchievementDesc> achievements;

  void Serialize(Archive& a);
  static GameServicesSettings Parse(std::string_view text, std::string_view source);
};

// Stands in for the platform's game services on this machine. The account chooser, the
// "achievement unlocked" notice and the achievements overlay are drawn from the prepared
// objects under templates/services/ when an engine runs. Progress is kept in
// gameservices.json in the profile folder, or in memory without one.
class GameServices final : public IGameServices {
 public:
  static constexpr const char* kSettingsPath = "services/gameservices.json";
  static constexpr const char* kStateName = "gameservices.json";

  struct AchievementState {
    bool unlocked = false;
    bool revealed = false;
    double percent = 0.0;
  };

  static GameServices& Instance();

  void Authenticate(bool loadCloudData) override;
  void SignOut() override;
  bool SignedIn() const override { return signedIn_; }
  bool HasAchievement(std::string_view id) const override;
  bool IsUnlocked(std::string_view id) const override;
  double Progress(std::string_view id) const override;
  void Unlock(std::string_view id) override;
  void Reveal(std::string_view id) override;
  void Increment(std::string_view id, int32_t current, int32_t target) override;
  void ShowAchievementsUI() override;

  int AuthenticateCount() const { return authenticateCount_; }
  bool OverlayShown() const;
  // The account chooser of a sign-in is on screen.
  bool ChooserShown() const { return chooser_.Get() != nullptr; }
  const GameServicesSettings& Settings() const { return settings_; }
  const AchievementState* StateOf(std::string_view id) const;
  // One line per achievement: title, progress and whether it is unlocked.
  std::vector<std::string> OverlayLines() const;
  DelayedCalls& Calls() { return calls_; }

  // New behaviour; the achievements come from its list.
  void Configure(GameServicesSettings settings);
  // Keeps progress in that file (empty: in memory); reads what it holds.
  bool Open(const std::filesystem::path& stateFile, std::string* error);
  // Whether a sign-in succeeds (tests): "pick" when true, "fail" when false.
  void SetSignInSucceeds(bool succeeds) { settings_.signIn = succeeds ? "pick" : "fail"; }
  // Back to a fresh stand-in (tests).
  void Reset();

 private:
  GameServices();
  void FinishSignIn();
  void Save() const;
  void ShowNotice(const std::string& title);
  WeakRef<GameObject> Draw(const char* templatePath);
  static void Close(WeakRef<GameObject>& object);

  GameServicesSettings settings_;
  std::map<std::string, AchievementState, std::less<>> states_;
  std::filesystem::path stateFile_;
  DelayedCalls calls_;
  int authenticateCount_ = 0;
  bool signedIn_ = false;
  bool signingIn_ = false;
  WeakRef<GameObject> chooser_;
  WeakRef<GameObject> overlay_;
  WeakRef<GameObject> notice_;
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace tc::platform

namespace tc::platform {

// The overlay's own object: a tap outside its panel closes it.
class GameServicesOverlayView : public Component {
 public:
  void Close();
};

void RegisterGameServicesComponents();

}  // namespace tc::platform
