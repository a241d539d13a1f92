/*
 * Decides which features are locked, from the unlock rules in the game config. Build turns each
 * rule into a condition tree stored at the rule's own index, and a change in a tree calls back
 * into ValidateConditions, which announces the state of the features. Other code can also ask for
 * a feature's lock or its requirements through synchronous requests. Rules, conditions and config
 * entries are matched by index alone, so the config must keep the order it had when Build ran.
 */
#include "gameplay/profile/ContentUnlockController.h"

#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ConditionContainer.h"
#include "gameplay/profile/ConditionController.h"
#include "gameplay/profile/ProfileEvents.h"
#include "runtime/Format.h"
#include "runtime/LogUtils.h"

namespace tc {
namespace {

// Reads a whole number or an enum. A missing or null key leaves out as it was, so the caller's
// default stands; other kinds of value, such as 1.5 or a text, throw.
template <class T>
void ReadNumber(const platform::Json& o, const char* key, T& out) {
  const auto it = o.find(key);
  if (it == o.end() || it->is_null()) return;
  if (!it->is_number_integer()) throw std::runtime_error(Format("\"{0}\" is not a whole number", key));
  // Read in 64 bits first, so that 3000000000 for a 32-bit field is reported instead of being cut
  // down.
  const int64_t n = it->get<int64_t>();
  if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    // Checks only the range of the underlying type; a number without a matching enumerator gets
    // through.
    if (n < std::numeric_limits<U>::min() || n > std::numeric_limits<U>::max()) {
      throw std::runtime_error(Format("\"{0}\" is out of range", key));
    }
    out = static_cast<T>(static_cast<U>(n));
  } else {
    if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) {
      throw std::runtime_error(Format("\"{0}\" is out of range", key));
    }
    out = static_cast<T>(n);
  }
}

// The fallback also fills single missing fields: {"index": 4} with a fallback of RUV 0 gives RUV
// 4.
LevelId ReadLevel(const platform::Json& o, const char* key, LevelId fallback) {
  const auto it = o.find(key);
  if (it == o.end() || it->is_null()) return fallback;
  if (!it->is_object()) throw std::runtime_error(Format("\"{0}\" is not a level", key));
  LevelId id = fallback;
  ReadNumber(*it, "caseId", id.caseId);
  ReadNumber(*it, "index", id.index);
  return id;
}

}  // namespace

// Null gives an empty list. The first malformed condition throws, so the caller gets the whole
// list or nothing.
std::vector<ConditionDesc> ReadConditionDescs(const platform::Json& list) {
  std::vector<ConditionDesc> out;
  if (list.is_null()) return out;
  if (!list.is_array()) throw std::runtime_error("\"conditions\" is not a list");
  for (const platform::Json& o : list) {
    if (!o.is_object()) throw std::runtime_error("a condition is not an object");
    ConditionDesc d;
    // The level that stands when "levelId" is missing; it is passed as the fallback below.
    d.levelId = LevelId{CaseId::RUV, 0};
    if (const auto tag = o.find("conditionTag"); tag != o.end() && !tag->is_null()) {
      if (!tag->is_string()) throw std::runtime_error("\"conditionTag\" is not a text");
      d.conditionTag = tag->get<std::string>();
    }
    ReadNumber(o, "type", d.type);
    if (const auto id = o.find("id"); id != o.end() && !id->is_null()) {
      if (!id->is_object()) throw std::runtime_error("\"id\" is not a story point");
      StoryPointType point = StoryPointType::None;
      ReadNumber(*id, "storyPoint", point);
      d.id = ElementId(ReadLevel(*id, "levelId", LevelId{CaseId::RUV, 0}), point);
    }
    d.levelId = ReadLevel(o, "levelId", d.levelId);
    ReadNumber(o, "storyObjectIndex", d.storyObjectIndex);
    ReadNumber(o, "storyObjectStep", d.storyObjectStep);
    ReadNumber(o, "windowId", d.windowId);
    if (const auto ids = o.find("anchorsId"); ids != o.end() && !ids->is_null()) {
      if (!ids->is_array()) throw std::runtime_error("\"anchorsId\" is not a list");
      for (const platform::Json& a : *ids) {
        // ReadNumber looks values up by key, so each list element is wrapped in a small object to
        // get the same checks. A null element becomes the zero anchor.
        platform::Json holder = {{"a", a}};
        TutorialAnchorId anchor{};
        ReadNumber(holder, "a", anchor);
        d.anchorsId.push_back(anchor);
      }
    }
    ReadNumber(o, "eventId", d.eventId);
    ReadNumber(o, "uiID", d.uiID);
    ReadNumber(o, "consumableType", d.consumableType);
    ReadNumber(o, "cheatId", d.cheatId);
    ReadNumber(o, "caseId", d.caseId);
    ReadNumber(o, "tutorialId", d.tutorialId);
    ReadNumber(o, "count", d.count);
    out.push_back(std::move(d));
  }
  return out;
}

// Gives exactly one rule per config entry, in config order, even for entries that cannot be read.
// Dropping a bad entry would shift the indexes of those after it.
std::vector<UnlockRule> ReadUnlockRules(const GameConfig& config) {
  std::vector<UnlockRule> rules;
  for (const UnlockConfig& entry : config.featureUnlockConditions) {
    UnlockRule rule;
    rule.type = entry.type;
    rule.expression = entry.expression;
    try {
      rule.conditions = ReadConditionDescs(entry.conditions);
    } catch (const std::exception& e) {
      // The rule's conditions stay empty here; the text is kept for Build to log.
      rule.readError = e.what();
    }
    rules.push_back(std::move(rule));
  }
  return rules;
}

ContentUnlockController::ContentUnlockController() = default;

// Conditions hold callbacks to this controller, so they are disposed even if OnDestroy never ran.
// After OnDestroy the list is empty and the second pass does nothing.
ContentUnlockController::~ContentUnlockController() {
  OnDisable();
  DisposeConditions();
}

void ContentUnlockController::Build() {
  // DisposeConditions does not clear this flag, so enabling again after OnDestroy does not build
  // the rules anew.
  built_ = true;
  rules_ = ReadUnlockRules(GameConfigController::Current().GetConfig());
  // All slots exist as null before the first tree is built, so a callback arriving meanwhile finds
  // slots it can skip.
  conditions_.resize(rules_.size());
  for (size_t i = 0; i < rules_.size(); ++i) {
    const UnlockRule& rule = rules_[i];
    // A read error takes precedence, and of several self-references only the first is reported.
    std::string fault = rule.readError;
    for (const ConditionDesc& d : rule.conditions) {
      // A rule that waits for its own feature would flip it on every announcement.
      if (fault.empty() && d.type == ConditionType::FeatureUnlocked && d.consumableType == rule.type) {
        fault = Format("tag \"{0}\" waits for the feature it unlocks", d.conditionTag);
      }
    }
    if (!fault.empty()) {
      LogTemplate::ErrorFormat("Unlock rule of feature {0} \"{1}\" is invalid: {2}",
                               static_cast<int32_t>(rule.type), rule.expression, fault);
      // An invalid rule gets a condition of its own, because a null slot would count as having no
      // rule at all.
      conditions_[i] = std::make_unique<ConditionNever>();
      continue;
    }
    ExpressionBuild built =
        ConditionBuilder::Build(rule.expression, rule.conditions, [this](bool) { ValidateConditions(); });
    switch (built.status) {
      // The slot stays null: the feature is neither announced nor answered for.
      case ExpressionBuild::Status::Empty: break;
      case ExpressionBuild::Status::Built: conditions_[i] = std::move(built.root); break;
      case ExpressionBuild::Status::Invalid:
        conditions_[i] = std::make_unique<ConditionNever>();
        break;
    }
  }
}

void ContentUnlockController::OnEnable() {
  // Built before subscribing, so that the first request already finds its conditions.
  if (!built_) Build();
  EventManager::Subscribe<&ContentUnlockController::OnSyncFeatureUnlocked>(this);
  EventManager::Subscribe<&ContentUnlockController::OnSyncLevelForUnlock>(this);
  EventManager::Subscribe<&ContentUnlockController::OnCheatsChanged>(this);
  // Announces the current states once, as listeners would otherwise hear nothing until a condition
  // changes.
  ValidateConditions();
}

// The conditions are kept, so a change in one still runs ValidateConditions while disabled.
void ContentUnlockController::OnDisable() {
  EventManager::Unsubscribe<&ContentUnlockController::OnSyncFeatureUnlocked>(this);
  EventManager::Unsubscribe<&ContentUnlockController::OnSyncLevelForUnlock>(this);
  EventManager::Unsubscribe<&ContentUnlockController::OnCheatsChanged>(this);
}

void ContentUnlockController::OnDestroy() { DisposeConditions(); }

void ContentUnlockController::DisposeConditions() {
  for (auto& c : conditions_) {
    // Slots of rules with an empty expression are null.
    if (c) c->Dispose();
  }
  conditions_.clear();
}

void ContentUnlockController::ValidateConditions() {
  // An announcement can change another rule, which asks again: run again afterwards instead of
  // recursing, and give up on rules that keep flipping each other.
  if (validating_) {
    revalidate_ = true;
    return;
  }
  validating_ = true;
  // Bounds the rounds: 3 rules allow at most 5 passes before the loop gives up.
  const size_t limit = rules_.size() + 2;
  size_t rounds = 0;
  do {
    revalidate_ = false;
    const GameConfig& config = GameConfigController::Current().GetConfig();
    for (size_t i = 0; i < config.featureUnlockConditions.size(); ++i) {
      if (i >= conditions_.size() || !conditions_[i]) continue;
      // Sent for each built rule on each round, changed or not, so listeners must cope with
      // repeats.
      EventManager::Broadcast(EvFeatureUnlockStateChanged{config.featureUnlockConditions[i].type,
                                                          conditions_[i]->Completed()});
    }
  } while (revalidate_ && ++rounds < limit);
  // Still set only when the limit ended the loop with another round pending.
  if (revalidate_) LogTemplate::Error("Feature unlock rules keep changing each other; stopped");
  revalidate_ = false;
  validating_ = false;
}

void ContentUnlockController::OnSyncFeatureUnlocked(SyncFeatureIsLocked& request) {
  const GameConfig& config = GameConfigController::Current().GetConfig();
  for (size_t i = 0; i < config.featureUnlockConditions.size(); ++i) {
    if (config.featureUnlockConditions[i].type != request.type) continue;
    if (i >= conditions_.size() || !conditions_[i]) continue;
    // The search goes on after a match, so with several rules for one feature the last one
    // decides. Without a rule, locked keeps the value the caller gave it.
    request.locked = !conditions_[i]->Completed();
  }
}

void ContentUnlockController::OnSyncLevelForUnlock(SyncFeatureUnlockRequirements& request) {
  // Reads the config afresh, since the built trees are not asked for their descriptors. An
  // unreadable rule has no conditions and leaves the request unchanged.
  for (const UnlockRule& rule : ReadUnlockRules(GameConfigController::Current().GetConfig())) {
    if (rule.type != request.type) continue;
    for (const ConditionDesc& d : rule.conditions) {
      if (d.type == ConditionType::ConditionStarsPerCaseCountReached) {
        request.starsForUnlock = d.count;
      } else if (d.type == ConditionType::LevelCompleted) {
        request.level = d.levelId;
        // Ends this rule only. Stars 10 followed by a level fills both fields, while a star
        // condition after the level is not reached.
        break;
      }
    }
  }
}

void ContentUnlockController::OnCheatsChanged(const EvCheatsChanged&) { ValidateConditions(); }

}  // namespace tc
