#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Archive.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/KeyTrack.h"

namespace tc::platform {

class Animator;

enum class AnimatorParameterType : uint8_t { Float, Int, Bool, Trigger };
enum class AnimatorConditionMode : uint8_t { If, IfNot, Greater, Less, Equals, NotEqual };
// What a clip curve moves on its target object.
enum class AnimatedProperty : uint8_t { Position, Scale, Rotation, Alpha, Color, Active, Fill };

std::string_view ToString(AnimatorParameterType t);
bool EnumFromName(std::string_view name, AnimatorParameterType& t);
std::string_view ToString(AnimatorConditionMode m);
bool EnumFromName(std::string_view name, AnimatorConditionMode& m);
std::string_view ToString(AnimatedProperty p);
bool EnumFromName(std::string_view name, AnimatedProperty& p);

// Where a state is: its name, its normalised time (0 at the start of its clip, 1 at the end;
// beyond 1 for a clip that went on or loops), the clip's length in seconds and its speed.
struct AnimatorStateInfo {
  std::string_view name;
  float normalizedTime = 0.f;
  float length = 0.f;
  float speed = 1.f;
  bool loop = false;
  bool IsName(std::string_view n) const { return name == n; }
};

// Code that runs while a state is active: entering, every frame, leaving. Made from data by
// type name; each animator keeps its own instances, one per state that names it.
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  virtual void OnStateEnter(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
  virtual void OnStateUpdate(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
  virtual void OnStateExit(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
  virtual void Serialize(Archive&) {}
};

class StateBehaviourRegistry {
 public:
  using Factory = std::unique_ptr<StateMachineBehaviour> (*)();
  template <class T>
  static void Register(std::string name) {
    Add(std::move(name), [] { return std::unique_ptr<StateMachineBehaviour>(new T()); });
  }
  static std::unique_ptr<StateMachineBehaviour> Create(std::string_view name);
  static bool Has(std::string_view name);
  // Every registered behaviour, by name.
  static std::vector<std::string> Names();

 private:
  static void Add(std::string name, Factory factory);
};

struct AnimatorParameterDesc {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Bool;
  float defaultFloat = 0.f;
  int defaultInt = 0;
  bool defaultBool = false;
  void Serialize(Archive& a);
};

struct AnimatorConditionDesc {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0.f;
  int index = -1;  // resolved when the controller is read
  void Serialize(Archive& a);
};

struct AnimatorTransitionDesc {
  std::string to;
  std::vector<AnimatorConditionDesc> conditions;
  bool hasExitTime = false;
  float exitTime = 1.f;              // normalised
  float duration = 0.f;              // seconds of cross-fade
  float offset = 0.f;                // normalised start in the next state
  bool canTransitionToSelf = false;  // from any state only
  int toIndex = -1;
  void Serialize(Archive& a);
};

// A call at a point of a clip: the method, registered with the component type, of every
// component on the animator's object that has it. Without a time it is the end of the clip.
struct AnimationEventDesc {
  std::string method;
  std::optional<float> time;  // seconds into the clip
  std::optional<std::string> stringParameter;
  std::optional<float> floatParameter;
  std::optional<int> intParameter;
  void Serialize(Archive& a);
};

struct AnimationCurveDesc {
  std::string path;  // object relative to the animator's ("" is its own)
  AnimatedProperty property = AnimatedProperty::Alpha;
  KeyTrack keys;
  void Serialize(Archive& a);
};

struct StateBehaviourDesc {
  std::string type;
  Json settings = Json::object();
  void Serialize(Archive& a);
};

struct AnimatorStateDesc {
  std::string name;
  float length = 1.f;  // seconds of its clip
  float speed = 1.f;
  std::string speedParameter;  // a float parameter multiplying the speed, or none
  bool loop = false;
  std::vector<AnimationEventDesc> events;
  std::vector<AnimationCurveDesc> curves;
  std::vector<StateBehaviourDesc> behaviours;
  std::vector<AnimatorTransitionDesc> transitions;
  int speedIndex = -1;
  void Serialize(Archive& a);
};

struct AnimatorLayerDesc {
  std::string name = "Base Layer";
  std::string defaultState;
  std::vector<AnimatorStateDesc> states;
  std::vector<AnimatorTransitionDesc> anyState;
  int defaultIndex = 0;
  void Serialize(Archive& a);
};

// A state machine as data: named parameters and layers of states joined by transitions.
// Read from data/animators/<name>.json (or given inline); parameter and state names are
// checked when it is read.
class AnimatorController {
 public:
  std::vector<AnimatorParameterDesc> parameters;
  std::vector<AnimatorLayerDesc> layers;

  void Serialize(Archive& a);

  // Throws DataError naming `source` and the field.
  static std::shared_ptr<const AnimatorController> Parse(const Json& j, std::string_view source);
  // animators/<path>.json of the current engine, read once; null with an error logged.
  static std::shared_ptr<const AnimatorController> Load(std::string_view path);

  int FindParameter(std::string_view name) const;
  int FindState(int layer, std::string_view name) const;
  // Looks the names up; throws DataError naming `source`.
  void Resolve(std::string_view source);
};

// Runs an animator controller on its object: parameters set by code, states advancing with the
// frame's time times `speed`, transitions taken when their conditions hold, clip curves applied
// to the objects they name, behaviours and clip events called. Advance() fast-forwards.
class Animator : public Component {
 public:
  float speed = 1.f;
  bool unscaledTime = false;

  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* Controller() const { return controller_.get(); }

  bool HasParameter(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  // For bindings: a trigger by name.
  void SetTriggerByName(std::string name) { SetTrigger(name); }

  // Jumps to a state at a normalised time and shows that point at once.
  void Play(std::string_view state, int layer = 0, float normalizedTime = 0.f);
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  int LayerCount() const { return static_cast<int>(layers_.size()); }

  // Runs the state machine for `seconds` (before `speed`), taking every transition on the way.
  void Advance(float seconds);

  void Serialize(Archive& a) override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  struct Param {
    AnimatorParameterType type;
    float f = 0.f;
    int i = 0;
    bool b = false;
  };
  struct Layer {
    int current = -1;
    float time = 0.f;  // seconds into the current state's clip
    int next = -1;
    float nextTime = 0.f;
    float fadeElapsed = 0.f;
    float fadeDuration = 0.f;
    // Per state: its behaviours, made when first entered.
    std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> behaviours;
  };

  Param* FindParam(std::string_view name, AnimatorParameterType type, bool warn) const;
  void EnterDefault(int layer);
  void AdvanceLayer(int layer, float seconds);
  const AnimatorTransitionDesc* FindTransition(int layer);
  bool ConditionsHold(const AnimatorTransitionDesc& t) const;
  void ConsumeTriggers(const AnimatorTransitionDesc& t);
  void BeginTransition(int layer, const AnimatorTransitionDesc& t);
  void Enter(int layer, int state);
  void Exit(int layer, int state, float time);
  void FireEvents(const AnimatorStateDesc& s, float from, float to);
  void SendEvent(const AnimationEventDesc& e);
  void ApplyCurves(int layer);
  void ApplyState(int layer, int state, float time, float weight);
  float StateSpeed(const AnimatorStateDesc& s) const;
  AnimatorStateInfo Info(int layer, int state, float time) const;
  std::vector<std::unique_ptr<StateMachineBehaviour>>& Behaviours(int layer, int state);
  GameObject* CurveTarget(const AnimationCurveDesc& c);

  std::shared_ptr<const AnimatorController> controller_;
  Json controllerSetting_;  // as data gave it, for writing back
  mutable std::vector<Param> params_;
  std::vector<Layer> layers_;
  std::map<const AnimationCurveDesc*, WeakRef<GameObject>> targets_;
};

}  // namespace tc::platform
