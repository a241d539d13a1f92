#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gameplay/profile/ConditionDesc.h"
#include "platform/engine/Component.h"
#include "platform/engine/Archive.h"

namespace tc {

struct GameConfig;
struct SyncFeatureIsLocked;
struct SyncFeatureUnlockRequirements;
struct EvCheatsChanged;

// The typed form of one configured feature rule. A descriptor list that cannot be read
// leaves the rule broken (readError set): the feature stays locked.
struct UnlockRule {
  ConsumableType type{};
  std::string expression;
  std::vector<ConditionDesc> conditions;
  std::string readError;
};

// Reads condition descriptors from configuration JSON: keys are the field names, enumerations
// numbers. Throws std::runtime_error naming the first bad field.
std::vector<ConditionDesc> ReadConditionDescs(const platform::Json& list);
std::vector<UnlockRule> ReadUnlockRules(const GameConfig& config);

// Keeps one live rule per configured feature, answers whether a feature is locked and what it
// waits for, and announces every listed feature whenever a rule may have changed.
class ContentUnlockController : public platform::Component {
 public:
  ContentUnlockController();
  ~ContentUnlockController() override;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void ValidateConditions();

 private:
  void Build();
  void DisposeConditions();
  void OnSyncFeatureUnlocked(SyncFeatureIsLocked& request);
  void OnSyncLevelForUnlock(SyncFeatureUnlockRequirements& request);
  void OnCheatsChanged(const EvCheatsChanged& event);

  std::vector<UnlockRule> rules_;
  // One slot per rule; empty for a rule without an expression.
  std::vector<std::unique_ptr<ConditionBase>> conditions_;
  bool built_ = false;
  bool validating_ = false;
  bool revalidate_ = false;
};

}  // namespace tc
