/*
 * Plays state machines read from JSON. Reading fills the controller's descriptions, Resolve turns
 * their names into indices, and the Animator runs on those indices. Update calls Advance, which
 * moves each layer's clocks, taking transitions and firing events on the way, then updates state
 * behaviours and writes curves into scene objects. The controller is shared and const, while
 * parameter values, clocks and behaviour instances belong to the Animator. SetController must have
 * sized the parameter and layer lists before playback. Events and behaviours run outside code that
 * can destroy the animator, so a LifeToken is checked after them.
 */
#include "platform/present/Animator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/present/Canvas.h"
#include "platform/present/DataFiles.h"
#include "platform/present/NameTable.h"
#include "platform/present/Renderers.h"

namespace tc::platform {

namespace {

// ToString and EnumFromName share these tables, so a name written to JSON reads back as the same
// value.
constexpr std::array<std::string_view, 4> kParamTypes = {"Float", "Int", "Bool", "Trigger"};
constexpr std::array<std::string_view, 6> kModes = {"If",   "IfNot",  "Greater",
                                                    "Less", "Equals", "NotEqual"};
constexpr std::array<std::string_view, 7> kProperties = {"position", "scale",  "rotation", "alpha",
                                                         "color",    "active", "fill"};

// The map lives inside a function so that it exists on first use, even when another source file
// registers a behaviour during static initialization.
std::map<std::string, StateBehaviourRegistry::Factory, std::less<>>& Behaviours() {
  static std::map<std::string, StateBehaviourRegistry::Factory, std::less<>> map;
  return map;
}

float Lerp(float a, float b, float w) { return a + (b - a) * w; }

// The first component found wins: Graphic, then SpriteRenderer, then TextMesh. Null means the
// object has no colour to animate.
Color* ColorOf(GameObject& o) {
  if (auto* g = o.GetComponent<Graphic>()) return &g->color;
  if (auto* s = o.GetComponent<SpriteRenderer>()) return &s->color;
  if (auto* t = o.GetComponent<TextMesh>()) return &t->color;
  return nullptr;
}

// Blends from the value the object has now towards the curve's value, so the order of calls
// matters. With alpha at 0.2, a value of 1 and weight 0.25, the result is 0.4. Components that the
// curve's width does not cover keep their value.
void ApplyProperty(GameObject& o, AnimatedProperty p, const float* v, int width, float w) {
  Transform& t = o.GetTransform();
  switch (p) {
    case AnimatedProperty::Position: {
      Vector3 cur = t.LocalPosition();
      cur.x = Lerp(cur.x, v[0], w);
      if (width > 1) cur.y = Lerp(cur.y, v[1], w);
      if (width > 2) cur.z = Lerp(cur.z, v[2], w);
      t.SetLocalPosition(cur);
      break;
    }
    case AnimatedProperty::Scale: {
      Vector3 cur = t.LocalScale();
      const float x = v[0];
      // A one-number curve scales all three axes alike; a two-number curve leaves z as it is.
      const float y = width > 1 ? v[1] : v[0];
      const float z = width > 2 ? v[2] : width == 1 ? v[0] : cur.z;
      t.SetLocalScale({Lerp(cur.x, x, w), Lerp(cur.y, y, w), Lerp(cur.z, z, w)});
      break;
    }
    case AnimatedProperty::Rotation:
      // The two numbers are blended as they stand, without wrapping: 350 and 10 at weight 0.5 give
      // 180.
      t.SetLocalRotation(Lerp(t.LocalRotation(), v[0], w));
      break;
    case AnimatedProperty::Alpha:
      // A CanvasGroup takes precedence; without one the alpha of the object's own colour is
      // changed.
      if (auto* g = o.GetComponent<CanvasGroup>()) {
        g->alpha = Lerp(g->alpha, v[0], w);
      } else if (Color* c = ColorOf(o)) {
        c->a = Lerp(c->a, v[0], w);
      }
      break;
    case AnimatedProperty::Color:
      if (Color* c = ColorOf(o)) {
        c->r = Lerp(c->r, v[0], w);
        if (width > 1) c->g = Lerp(c->g, v[1], w);
        if (width > 2) c->b = Lerp(c->b, v[2], w);
        if (width > 3) c->a = Lerp(c->a, v[3], w);
      }
      break;
    case AnimatedProperty::Active:
      // On and off cannot be blended, so a fading-in state takes effect from half weight on; below
      // that the object is left alone.
      if (w >= 0.5f) o.SetActive(v[0] >= 0.5f);
      break;
    case AnimatedProperty::Fill:
      if (auto* image = o.GetComponent<Image>())
        image->fillAmount = Lerp(image->fillAmount, v[0], w);
      break;
  }
}

}  // namespace

std::string_view ToString(AnimatorParameterType t) { return NameOf(kParamTypes, t); }
bool EnumFromName(std::string_view n, AnimatorParameterType& t) {
  return FromName(kParamTypes, n, t);
}
std::string_view ToString(AnimatorConditionMode m) { return NameOf(kModes, m); }
bool EnumFromName(std::string_view n, AnimatorConditionMode& m) { return FromName(kModes, n, m); }
std::string_view ToString(AnimatedProperty p) { return NameOf(kProperties, p); }
bool EnumFromName(std::string_view n, AnimatedProperty& p) { return FromName(kProperties, n, p); }

// ---- behaviours ----

void StateBehaviourRegistry::Add(std::string name, Factory factory) {
  // Adding a name again replaces the earlier factory.
  Behaviours().insert_or_assign(std::move(name), factory);
}

std::unique_ptr<StateMachineBehaviour> StateBehaviourRegistry::Create(std::string_view name) {
  const auto it = Behaviours().find(name);
  // Null for an unknown name; reading a StateBehaviourDesc checks Has first.
  return it == Behaviours().end() ? nullptr : it->second();
}

bool StateBehaviourRegistry::Has(std::string_view name) { return Behaviours().contains(name); }

std::vector<std::string> StateBehaviourRegistry::Names() {
  std::vector<std::string> out;
  for (const auto& [name, factory] : Behaviours()) out.push_back(name);
  return out;
}

// ---- controller data ----

void AnimatorParameterDesc::Serialize(Archive& a) {
  // The type has to be read before the default, because it decides which field "default" goes
  // into. A trigger has no default.
  a.Field("name", name).Field("type", type);
  switch (type) {
    case AnimatorParameterType::Float:
      a.Field("default", defaultFloat);
      break;
    case AnimatorParameterType::Int:
      a.Field("default", defaultInt);
      break;
    case AnimatorParameterType::Bool:
      a.Field("default", defaultBool);
      break;
    case AnimatorParameterType::Trigger:
      break;
  }
  if (a.IsReading() && name.empty()) a.Fail("name", "missing");
}

void AnimatorConditionDesc::Serialize(Archive& a) {
  a.Field("parameter", parameter).Field("mode", mode).Field("threshold", threshold);
}

// An exit time alone, such as "exitTime": 0.9, switches hasExitTime on, while an explicit
// "hasExitTime": false beside it is kept.
void AnimatorTransitionDesc::Serialize(Archive& a) {
  a.Field("to", to)
      .Field("conditions", conditions)
      .Field("hasExitTime", hasExitTime)
      .Field("exitTime", exitTime)
      .Field("duration", duration)
      .Field("offset", offset)
      .Field("canTransitionToSelf", canTransitionToSelf);
  // A given exit time means the transition waits for it.
  if (a.IsReading() && a.Raw("exitTime") && !a.Raw("hasExitTime")) hasExitTime = true;
  if (a.IsReading() && to.empty()) a.Fail("to", "missing");
}

void AnimationEventDesc::Serialize(Archive& a) {
  a.Field("method", method)
      .Field("time", time)
      .Field("stringParameter", stringParameter)
      .Field("floatParameter", floatParameter)
      .Field("intParameter", intParameter);
  if (a.IsReading() && method.empty()) a.Fail("method", "missing");
}

void AnimationCurveDesc::Serialize(Archive& a) {
  a.Field("path", path).Field("property", property);
  if (a.IsReading()) {
    // Tells a curve with no "keys" field from one with an empty list, which playback skips.
    if (!a.Raw("keys")) a.Fail("keys", "missing");
    a.Field("keys", keys);
  } else {
    a.Field("keys", keys);
  }
}

void StateBehaviourDesc::Serialize(Archive& a) {
  a.Field("type", type);
  if (const Json* s = a.IsReading() ? a.Raw("settings") : nullptr) {
    if (!s->is_object()) a.Fail("settings", "expected an object");
    settings = *s;
  }
  if (!a.IsReading()) {
    Json copy = settings;
    a.Field("settings", copy);
    return;
  }
  if (!StateBehaviourRegistry::Has(type))
    a.Fail("type", "unknown state behaviour \"" + type + "\"");
  // Settings are checked now, so a bad one is found when the controller is read.
  auto probe = StateBehaviourRegistry::Create(type);
  const FieldPath p{a.Site().path, "settings"};
  Archive settingsArchive(settings, a.Site().Child(p));
  // The probe serves this check alone; Animator::Behaviours later makes the instances that each
  // animator uses.
  probe->Serialize(settingsArchive);
}

void AnimatorStateDesc::Serialize(Archive& a) {
  a.Field("name", name)
      .Field("length", length)
      .Field("speed", speed)
      .Field("speedParameter", speedParameter)
      .Field("loop", loop)
      .Field("events", events)
      .Field("curves", curves)
      .Field("behaviours", behaviours)
      .Field("transitions", transitions);
  if (a.IsReading()) {
    if (name.empty()) a.Fail("name", "missing");
    // The negated form also catches NaN. Zero is allowed, and playback treats such a state as
    // already at its end.
    if (!(length >= 0.f)) a.Fail("length", "must not be negative");
  }
}

void AnimatorLayerDesc::Serialize(Archive& a) {
  a.Field("name", name)
      .Field("defaultState", defaultState)
      .Field("states", states)
      .Field("anyState", anyState);
  // Resolve takes the first state as the default when none is named, so the list must not be
  // empty.
  if (a.IsReading() && states.empty()) a.Fail("states", "a layer needs at least one state");
}

void AnimatorController::Serialize(Archive& a) {
  a.Field("parameters", parameters).Field("layers", layers);
  if (a.IsReading() && layers.empty()) a.Fail("layers", "needs at least one layer");
}

int AnimatorController::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i) {
    // The first match wins when two parameters share a name.
    if (parameters[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int AnimatorController::FindState(int layer, std::string_view name) const {
  // A layer out of range is answered like an unknown state, with -1.
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
  const auto& states = layers[static_cast<size_t>(layer)].states;
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Turns each name into an index once, so that playback can index without checks. A name that does
// not resolve throws a DataError giving its place, such as
// "layers[0].states[2].transitions[1].to".
void AnimatorController::Resolve(std::string_view source) {
  auto fail = [&](const std::string& where, const std::string& what) {
    throw DataError(std::string(source) + ": " + where + ": " + what);
  };
  for (size_t li = 0; li < layers.size(); ++li) {
    AnimatorLayerDesc& layer = layers[li];
    const std::string at = "layers[" + std::to_string(li) + "]";
    if (layer.defaultState.empty()) layer.defaultState = layer.states.front().name;
    layer.defaultIndex = FindState(static_cast<int>(li), layer.defaultState);
    if (layer.defaultIndex < 0)
      fail(at + ".defaultState", "no state \"" + layer.defaultState + "\"");
    auto resolve = [&](AnimatorTransitionDesc& t, const std::string& where) {
      // Targets are looked up within the same layer, so a transition cannot lead into another one.
      t.toIndex = FindState(static_cast<int>(li), t.to);
      if (t.toIndex < 0) fail(where + ".to", "no state \"" + t.to + "\"");
      for (size_t ci = 0; ci < t.conditions.size(); ++ci) {
        AnimatorConditionDesc& c = t.conditions[ci];
        c.index = FindParameter(c.parameter);
        if (c.index < 0) {
          fail(where + ".conditions[" + std::to_string(ci) + "].parameter",
               "no parameter \"" + c.parameter + "\"");
        }
      }
    };
    for (size_t ti = 0; ti < layer.anyState.size(); ++ti) {
      resolve(layer.anyState[ti], at + ".anyState[" + std::to_string(ti) + "]");
    }
    for (size_t si = 0; si < layer.states.size(); ++si) {
      AnimatorStateDesc& s = layer.states[si];
      const std::string sat = at + ".states[" + std::to_string(si) + "]";
      for (size_t ti = 0; ti < s.transitions.size(); ++ti) {
        resolve(s.transitions[ti], sat + ".transitions[" + std::to_string(ti) + "]");
      }
      // StateSpeed reads this parameter's float value, so a parameter of another type is refused.
      if (!s.speedParameter.empty()) {
        s.speedIndex = FindParameter(s.speedParameter);
        if (s.speedIndex < 0 ||
            parameters[static_cast<size_t>(s.speedIndex)].type != AnimatorParameterType::Float) {
          fail(sat + ".speedParameter", "no float parameter \"" + s.speedParameter + "\"");
        }
      }
    }
  }
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(const Json& j,
                                                                    std::string_view source) {
  // Built as a mutable object, then handed out as const once resolved, so animators can share it.
  auto c = std::make_shared<AnimatorController>();
  FromJson(j, *c, source);
  c->Resolve(source);
  return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(std::string_view path) {
  // The path is given without folder or extension: "ui/door" loads "animators/ui/door.json".
  return LoadDataFile<AnimatorController>(
      "animators/" + std::string(path) + ".json",
      [](const Json& j, std::string_view file) { return Parse(j, file); });
}

// ---- animator ----

void Animator::Serialize(Archive& a) {
  a.Field("speed", speed).Field("unscaledTime", unscaledTime);
  if (!a.IsReading()) {
    // Writes back the setting as it was read, a name or an inline controller, and not the resolved
    // controller.
    if (!controllerSetting_.is_null()) {
      Json copy = controllerSetting_;
      a.Field("controller", copy);
    }
    return;
  }
  const Json* raw = a.Raw("controller");
  if (!raw) return;
  const FieldPath p{a.Site().path, "controller"};
  const ReadSite site = a.Site().Child(p);
  if (raw->is_string()) {
    const std::string path = raw->get<std::string>();
    // Without an engine the name cannot be loaded here; it is kept in controllerSetting_ and Awake
    // loads it.
    if (Engine* engine = Engine::CurrentOrNull()) {
      auto c = AnimatorController::Load(path);
      // Load gives null both for a missing and for an unreadable file, so the file is looked up
      // again to report the right one.
      if (!c && !engine->DataExists("animators/" + path + ".json")) {
        site.Fail("no animator controller animators/" + path + ".json");
      }
      if (!c) site.Fail("animator controller animators/" + path + ".json cannot be read");
      controller_ = std::move(c);
    }
  } else if (raw->is_object()) {
    auto c = std::make_shared<AnimatorController>();
    ReadValue(*raw, *c, site);
    // An inline controller does not pass through Parse, so it is resolved here.
    c->Resolve(site.Where());
    controller_ = std::move(c);
  } else {
    site.Fail("expected the name of an animator controller or the controller itself");
  }
  controllerSetting_ = *raw;
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  params_.clear();
  layers_.clear();
  // This cache is keyed by the addresses of curves inside the controller, so its entries mean
  // nothing for another one.
  targets_.clear();
  if (!controller_) return;
  // Parameters keep the controller's order, because the indices found by Resolve and FindParam are
  // used directly on params_.
  for (const auto& p : controller_->parameters) {
    Param v{p.type};
    v.f = p.defaultFloat;
    v.i = p.defaultInt;
    // A trigger starts unset; the flag it shares with Bool takes a default for Bool alone.
    v.b = p.type == AnimatorParameterType::Bool && p.defaultBool;
    params_.push_back(v);
  }
  layers_.resize(controller_->layers.size());
  for (size_t l = 0; l < layers_.size(); ++l) {
    // One empty list per state; Behaviours fills each on first use.
    layers_[l].behaviours.resize(controller_->layers[l].states.size());
  }
}

void Animator::Awake() {
  // Reading sets the controller without building the lists, so that is done here. A controller set
  // up earlier is left alone, and keeps the parameter values it was given.
  if (controller_ && params_.empty() && layers_.empty()) SetController(controller_);
  if (!controller_ && controllerSetting_.is_string()) {
    SetController(AnimatorController::Load(controllerSetting_.get<std::string>()));
  }
}

void Animator::Update() { Advance(unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime); }

// A parameter of the right name but another type counts as missing. The setters and getters then
// warn, and the getters return false or 0.
Animator::Param* Animator::FindParam(std::string_view name, AnimatorParameterType type,
                                     bool warn) const {
  if (controller_) {
    const int i = controller_->FindParameter(name);
    if (i >= 0 && params_[static_cast<size_t>(i)].type == type)
      return &params_[static_cast<size_t>(i)];
  }
  if (warn) {
    Log::Warning("Animator: parameter \"" + std::string(name) + "\" of type " +
                 std::string(ToString(type)) + " does not exist on \"" + GetGameObject().Name() +
                 "\"");
  }
  return nullptr;
}

bool Animator::HasParameter(std::string_view name) const {
  // Asks for the name alone, so true does not mean that a getter of a given type will find it.
  return controller_ && controller_->FindParameter(name) >= 0;
}

void Animator::SetBool(std::string_view name, bool value) {
  if (Param* p = FindParam(name, AnimatorParameterType::Bool, true)) p->b = value;
}
bool Animator::GetBool(std::string_view name) const {
  const Param* p = FindParam(name, AnimatorParameterType::Bool, true);
  return p && p->b;
}
void Animator::SetInteger(std::string_view name, int value) {
  if (Param* p = FindParam(name, AnimatorParameterType::Int, true)) p->i = value;
}
int Animator::GetInteger(std::string_view name) const {
  const Param* p = FindParam(name, AnimatorParameterType::Int, true);
  return p ? p->i : 0;
}
void Animator::SetFloat(std::string_view name, float value) {
  if (Param* p = FindParam(name, AnimatorParameterType::Float, true)) p->f = value;
}
float Animator::GetFloat(std::string_view name) const {
  const Param* p = FindParam(name, AnimatorParameterType::Float, true);
  return p ? p->f : 0.f;
}
void Animator::SetTrigger(std::string_view name) {
  // The trigger stays set until a transition that tests it begins or ResetTrigger clears it, so it
  // can be set before it is needed.
  if (Param* p = FindParam(name, AnimatorParameterType::Trigger, true)) p->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
  if (Param* p = FindParam(name, AnimatorParameterType::Trigger, true)) p->b = false;
}

// A state speed of 1.5 with a speed parameter of 2 gives 3. A negative product becomes 0, which
// holds the state still; states do not play backwards.
float Animator::StateSpeed(const AnimatorStateDesc& s) const {
  float k = s.speed;
  if (s.speedIndex >= 0) k *= params_[static_cast<size_t>(s.speedIndex)].f;
  return std::max(0.f, k);
}

AnimatorStateInfo Animator::Info(int layer, int state, float time) const {
  AnimatorStateInfo info;
  if (!controller_ || state < 0) return info;
  const auto& s =
      controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
  info.name = s.name;
  info.length = s.length;
  // The whole part counts finished passes: time 5 in a loop of length 2 gives 2.5. A state without
  // length reports 1, its end.
  info.normalizedTime = s.length > 0.f ? time / s.length : 1.f;
  info.speed = s.speed;
  info.loop = s.loop;
  return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= LayerCount()) return {};
  const Layer& l = layers_[static_cast<size_t>(layer)];
  // Before the first Advance has entered a state, the default one is reported at time 0.
  if (l.current < 0) {
    return Info(layer, controller_->layers[static_cast<size_t>(layer)].defaultIndex, 0.f);
  }
  return Info(layer, l.current, l.time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= LayerCount()) return {};
  const Layer& l = layers_[static_cast<size_t>(layer)];
  return l.next < 0 ? AnimatorStateInfo{} : Info(layer, l.next, l.nextTime);
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < LayerCount() && layers_[static_cast<size_t>(layer)].next >= 0;
}

// Creates a state's behaviours on first use and keeps them, so each animator has its own instances
// and they hold their data between visits to the state.
std::vector<std::unique_ptr<StateMachineBehaviour>>& Animator::Behaviours(int layer, int state) {
  auto& list = layers_[static_cast<size_t>(layer)].behaviours[static_cast<size_t>(state)];
  const auto& descs =
      controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)].behaviours;
  // The sizes differ just before the first fill; a state without behaviours matches at once and
  // stays empty.
  if (list.size() != descs.size()) {
    list.clear();
    for (const auto& d : descs) {
      auto b = StateBehaviourRegistry::Create(d.type);
      Archive settings(d.settings, ReadSite{"state behaviour settings"});
      b->Serialize(settings);
      list.push_back(std::move(b));
    }
  }
  return list;
}

// Tells a state that it has begun. The caller must have set the layer's indices and clocks first,
// as they are read here.
void Animator::Enter(int layer, int state) {
  const LifeToken life = Life();
  const auto& s =
      controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
  for (const auto& e : s.events) {
    // FireEvents leaves out the point it starts from, so events at time 0 are sent here. They are
    // sent even when the state starts part of the way in.
    if (e.time && *e.time == 0.f) SendEvent(e);
    if (!life.Alive()) return;
  }
  const Layer& l = layers_[static_cast<size_t>(layer)];
  // While a cross-fade is starting, the new state runs on the second clock.
  const float time = l.next == state ? l.nextTime : l.time;
  auto& list = Behaviours(layer, state);
  for (size_t i = 0; i < list.size() && life.Alive(); ++i) {
    list[i]->OnStateEnter(*this, Info(layer, state, time), layer);
  }
}

// The time is passed in because AdvanceLayer has already given the layer's clock to the next state
// when it calls this.
void Animator::Exit(int layer, int state, float time) {
  // A state left between frames still shows where it ended.
  ApplyState(layer, state, time, 1.f);
  const LifeToken life = Life();
  auto& list = Behaviours(layer, state);
  for (size_t i = 0; i < list.size() && life.Alive(); ++i) {
    list[i]->OnStateExit(*this, Info(layer, state, time), layer);
  }
}

void Animator::EnterDefault(int layer) {
  Layer& l = layers_[static_cast<size_t>(layer)];
  // The index and clock are set before Enter, which reads them.
  l.current = controller_->layers[static_cast<size_t>(layer)].defaultIndex;
  l.time = 0.f;
  Enter(layer, l.current);
}

// Jumps to a state at once, without conditions or a fade. Playing the current state restarts it,
// with its exit and enter calls. An unknown layer or state changes nothing but the log.
void Animator::Play(std::string_view state, int layer, float normalizedTime) {
  if (!controller_ || layer < 0 || layer >= LayerCount()) {
    Log::Warning("Animator: no layer " + std::to_string(layer) + " on \"" + GetGameObject().Name() +
                 "\"");
    return;
  }
  const int index = controller_->FindState(layer, state);
  if (index < 0) {
    Log::Warning("Animator: state \"" + std::string(state) + "\" not found on \"" +
                 GetGameObject().Name() + "\"");
    return;
  }
  const LifeToken life = Life();
  Layer& l = layers_[static_cast<size_t>(layer)];
  // A cross-fade in progress is dropped, so its incoming state is told to exit as well, before the
  // current one. The index is cleared first, so the callbacks no longer see a transition.
  if (l.next >= 0) {
    const int next = l.next;
    l.next = -1;
    Exit(layer, next, l.nextTime);
  }
  if (l.current >= 0 && life.Alive()) Exit(layer, l.current, l.time);
  if (!life.Alive()) return;
  const auto& s =
      controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(index)];
  l.current = index;
  // The start is a fraction of the length: 0.5 in a state of length 2 starts at time 1.
  l.time = normalizedTime * s.length;
  Enter(layer, index);
  // Writes the new pose now, so it shows without waiting for the next Advance.
  if (life.Alive()) ApplyCurves(layer);
}

// Each condition must hold; a transition without conditions passes, and depends on its exit time
// alone if it has one.
bool Animator::ConditionsHold(const AnimatorTransitionDesc& t) const {
  for (const auto& c : t.conditions) {
    const Param& p = params_[static_cast<size_t>(c.index)];
    // Integers are compared as floats, since thresholds serve both types. If and IfNot use the
    // flag shared by Bool and Trigger.
    const float value = p.type == AnimatorParameterType::Float ? p.f : static_cast<float>(p.i);
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If:
        ok = p.b;
        break;
      case AnimatorConditionMode::IfNot:
        ok = !p.b;
        break;
      case AnimatorConditionMode::Greater:
        ok = value > c.threshold;
        break;
      case AnimatorConditionMode::Less:
        ok = value < c.threshold;
        break;
      case AnimatorConditionMode::Equals:
        ok = value == c.threshold;
        break;
      case AnimatorConditionMode::NotEqual:
        ok = value != c.threshold;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// Called when a transition begins and not when it is tested, so a trigger is not lost to a
// transition whose other conditions fail.
void Animator::ConsumeTriggers(const AnimatorTransitionDesc& t) {
  for (const auto& c : t.conditions) {
    Param& p = params_[static_cast<size_t>(c.index)];
    if (p.type == AnimatorParameterType::Trigger) p.b = false;
  }
}

// Picks the first transition that may start now. Those from any state come before the state's own,
// and within each list the order in the data decides.
const AnimatorTransitionDesc* Animator::FindTransition(int layer) {
  const auto& desc = controller_->layers[static_cast<size_t>(layer)];
  const Layer& l = layers_[static_cast<size_t>(layer)];
  for (const auto& t : desc.anyState) {
    // Without this check, a Bool that stays true would restart the same state again and again.
    if (t.toIndex == l.current && !t.canTransitionToSelf) continue;
    if (ConditionsHold(t)) return &t;
  }
  const auto& s = desc.states[static_cast<size_t>(l.current)];
  // A state without length counts as finished, so exit times up to 1 are reached at once.
  const float normalized = s.length > 0.f ? l.time / s.length : 1.f;
  for (const auto& t : s.transitions) {
    // The small tolerance accepts a step that was meant to land on the exit time but fell just
    // short through rounding.
    if (t.hasExitTime && normalized < t.exitTime - 1e-5f) continue;
    if (ConditionsHold(t)) return &t;
  }
  return nullptr;
}

void Animator::BeginTransition(int layer, const AnimatorTransitionDesc& t) {
  ConsumeTriggers(t);
  const auto& desc = controller_->layers[static_cast<size_t>(layer)];
  Layer& l = layers_[static_cast<size_t>(layer)];
  // The offset is a fraction of the target's length: 0.25 of a state of length 2 starts at 0.5.
  const float start = t.offset * desc.states[static_cast<size_t>(t.toIndex)].length;
  const LifeToken life = Life();
  // Without a duration the states are swapped at once: the old one exits before the new one
  // enters.
  if (t.duration <= 0.f) {
    Exit(layer, l.current, l.time);
    if (!life.Alive()) return;
    l.current = t.toIndex;
    l.time = start;
    Enter(layer, l.current);
    return;
  }
  // With a duration both states run. The new one enters now, and the old one exits when
  // AdvanceLayer finds the fade complete.
  l.next = t.toIndex;
  l.nextTime = start;
  l.fadeElapsed = 0.f;
  l.fadeDuration = t.duration;
  Enter(layer, l.next);
}

// Sends the events in the span after "from" up to and including "to". Spans of successive steps
// meet without overlapping, so an event on the border is sent once.
void Animator::FireEvents(const AnimatorStateDesc& s, float from, float to) {
  if (to <= from) return;
  const LifeToken life = Life();
  for (const auto& e : s.events) {
    // An event without a time belongs to the end of the state.
    const float at = e.time.value_or(s.length);
    if (s.loop && s.length > 0.f) {
      // Every pass of the point in (from, to].
      float k = std::floor((from - at) / s.length) + 1.f;
      // With length 1, an event at 0.5 and a step from 1.5 to 3.2, k starts at 2: the point 2.5 is
      // sent and 3.5 ends the loop. The point 1.5 belonged to the step before.
      for (float point = at + k * s.length; point <= to + 1e-6f; point = at + (++k) * s.length) {
        if (point > from + 1e-6f) SendEvent(e);
        if (!life.Alive()) return;
      }
    } else if (at > from + 1e-6f && at <= to + 1e-6f) {
      SendEvent(e);
      if (!life.Alive()) return;
    }
  }
}

// Calls the named method on each living component that has it. At most one argument is passed: the
// string if given, else the float, else the integer.
void Animator::SendEvent(const AnimationEventDesc& e) {
  std::type_index type = typeid(void);
  const void* arg = nullptr;
  if (e.stringParameter) {
    type = typeid(std::string);
    arg = &*e.stringParameter;
  } else if (e.floatParameter) {
    type = typeid(float);
    arg = &*e.floatParameter;
  } else if (e.intParameter) {
    type = typeid(int);
    arg = &*e.intParameter;
  }
  // The pointers are copied first, because a called method may add or remove components and change
  // the object's own list.
  std::vector<Component*> list;
  for (const auto& c : GetGameObject().Components()) list.push_back(c.get());
  int receivers = 0;
  for (Component* c : list) {
    if (!c->IsAlive()) continue;
    const ComponentType* t = ComponentRegistry::Instance().FindByType(typeid(*c));
    if (!t) continue;
    const ComponentType::MethodEntry* m = t->FindMethod(e.method, type);
    // A method without a parameter is accepted too, and the event's argument then goes unused.
    if (!m || (m->arg != typeid(void) && m->arg != type)) continue;
    ++receivers;
    m->call(*c, arg);
  }
  if (receivers == 0) {
    Log::Warning("Animator: the event \"" + e.method + "\" of \"" + GetGameObject().Name() +
                 "\" has no receiver");
  }
}

GameObject* Animator::CurveTarget(const AnimationCurveDesc& c) {
  // Found objects are remembered by curve. The weak reference empties when the object is
  // destroyed, and the path is then searched again; a path that finds nothing is searched at each
  // use.
  auto& ref = targets_[&c];
  if (GameObject* o = ref.Get()) return o;
  GameObject* found = c.path.empty() ? &GetGameObject() : GetGameObject().FindRelative(c.path);
  ref = WeakRef<GameObject>(found);
  return found;
}

// Writes a state's curves at the given time into their targets, blended by weight over the values
// already there.
void Animator::ApplyState(int layer, int state, float time, float weight) {
  const auto& s =
      controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
  if (s.curves.empty()) return;
  float t = time;
  // For length 2 and time 5, a looping state is read at 1 and any other is held at its end, 2.
  if (s.length > 0.f) t = s.loop ? std::fmod(time, s.length) : std::min(time, s.length);
  float values[4] = {0.f, 0.f, 0.f, 0.f};
  for (const auto& c : s.curves) {
    // The value buffer holds four numbers, so wider curves are skipped, as are those without keys.
    if (c.keys.Empty() || c.keys.Width() > 4) continue;
    GameObject* target = CurveTarget(c);
    if (!target) continue;
    c.keys.Evaluate(t, values);
    ApplyProperty(*target, c.property, values, c.keys.Width(), weight);
  }
}

void Animator::ApplyCurves(int layer) {
  const Layer& l = layers_[static_cast<size_t>(layer)];
  // The current state is written in full first and the incoming one blended over it; the other
  // order would wipe out the blend. The test of the duration keeps the division from a zero.
  if (l.current >= 0) ApplyState(layer, l.current, l.time, 1.f);
  if (l.next >= 0 && l.fadeDuration > 0.f) {
    ApplyState(layer, l.next, l.nextTime, std::clamp(l.fadeElapsed / l.fadeDuration, 0.f, 1.f));
  }
}

void Animator::AdvanceLayer(int layer, float seconds) {
  const LifeToken life = Life();
  const auto& desc = controller_->layers[static_cast<size_t>(layer)];
  Layer& l = layers_[static_cast<size_t>(layer)];
  float left = seconds;
  // Each pass moves to the next point where something can change: an exit time, the end of
  // a cross-fade; so a long step takes every transition on its way.
  for (int guard = 0; guard < 1000 && life.Alive(); ++guard) {
    // Transitions are looked for only outside a cross-fade, so a fade runs to its end unless Play
    // cuts it short. The loop's limit stops states that lead to each other at once from cycling
    // forever.
    if (l.next < 0) {
      if (const AnimatorTransitionDesc* t = FindTransition(layer)) {
        BeginTransition(layer, *t);
        continue;
      }
    }
    // Checked after the search, so a transition whose conditions hold is taken even in a step of
    // zero seconds.
    if (left <= 0.f) break;
    const auto& s = desc.states[static_cast<size_t>(l.current)];
    const float k = StateSpeed(s);
    float step = left;
    // Shortens the step to the nearest exit time ahead. With length 2, speed 1, time 0.5 and exit
    // time 0.75, the step is at most (0.75 - 0.25) * 2 = 1 second. A state standing still reaches
    // no exit time.
    if (l.next < 0 && k > 0.f && s.length > 0.f) {
      const float normalized = l.time / s.length;
      for (const auto& t : s.transitions) {
        if (!t.hasExitTime) continue;
        float target = t.exitTime;
        // In a loop the exit time comes round in each pass: at 1.3 passes, an exit time of 0.5 is
        // next met at 1.5.
        if (s.loop) {
          while (target <= normalized + 1e-6f) target += 1.f;
        }
        if (target > normalized + 1e-6f)
          step = std::min(step, (target - normalized) * s.length / k);
      }
    }
    // The fade is measured in the animator's seconds and not in state time, so the states' speeds
    // do not change how long it takes.
    if (l.next >= 0) step = std::min(step, std::max(0.f, l.fadeDuration - l.fadeElapsed));
    const float from = l.time;
    l.time += step * k;
    FireEvents(s, from, l.time);
    if (!life.Alive()) return;
    if (l.next >= 0) {
      // The incoming state runs on its own clock and speed and sends its own events during the
      // fade.
      const auto& ns = desc.states[static_cast<size_t>(l.next)];
      const float nextFrom = l.nextTime;
      l.nextTime += step * StateSpeed(ns);
      FireEvents(ns, nextFrom, l.nextTime);
      if (!life.Alive()) return;
      l.fadeElapsed += step;
      if (l.fadeElapsed >= l.fadeDuration - 1e-6f) {
        // The layer is switched over before Exit, so the old state's OnStateExit already sees the
        // new one as current. The old index and time are saved for that call.
        const int old = l.current;
        const float oldTime = l.time;
        l.current = l.next;
        l.time = l.nextTime;
        l.next = -1;
        Exit(layer, old, oldTime);
      }
    }
    // What is left goes to the next pass: a fade of 0.25 in a step of 1 leaves 0.75 seconds for
    // the new state and its transitions.
    left -= step;
  }
}

void Animator::Advance(float seconds) {
  if (!controller_ || !IsAlive()) return;
  // Builds the lists for a controller that was read but not yet set up by Awake.
  if (layers_.empty()) SetController(controller_);
  const LifeToken life = Life();
  // A negative step or speed counts as zero, so time does not run back.
  const float dt = std::max(0.f, seconds * speed);
  for (int layer = 0; layer < LayerCount() && life.Alive(); ++layer) {
    if (layers_[static_cast<size_t>(layer)].current < 0) EnterDefault(layer);
    if (life.Alive()) AdvanceLayer(layer, dt);
  }
  // A second pass, so that each layer has moved on before a behaviour is updated and can ask about
  // the others.
  for (int layer = 0; layer < LayerCount() && life.Alive(); ++layer) {
    Layer& l = layers_[static_cast<size_t>(layer)];
    // During a cross-fade both states get their update, the outgoing one first.
    const int states[2] = {l.current, l.next};
    for (const int state : states) {
      if (state < 0 || !life.Alive()) continue;
      const float time = state == l.current ? l.time : l.nextTime;
      auto& list = Behaviours(layer, state);
      for (size_t i = 0; i < list.size() && life.Alive(); ++i) {
        list[i]->OnStateUpdate(*this, Info(layer, state, time), layer);
      }
    }
    // Curves are written after the behaviours, so they win over a behaviour that sets the same
    // property. Later layers likewise write over earlier ones.
    if (life.Alive()) ApplyCurves(layer);
  }
}

}  // namespace tc::platform
