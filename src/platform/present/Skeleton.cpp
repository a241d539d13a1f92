/*
 * Loads slot-based skeletons, plays keyframed animations on them and draws the result as sprites.
 * Loaded data has its slot names resolved to indices before use; a skeleton then holds the live
 * pose of each slot, and an animation state holds tracks of playing and queued entries. A step
 * first advances the tracks and then writes their values into the slots, which drawing, bounds and
 * followers read. Start, complete and end events are collected while tracks change and delivered
 * afterwards, so listeners meet a finished state and may change it again.
 */
#include "platform/present/Skeleton.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/present/DataFiles.h"

namespace tc::platform {

// ---- data ----

void SkeletonSlotDesc::Serialize(Archive& a) {
  a.Field("name", name)
      .Field("attachment", attachment)
      .Field("position", position)
      .Field("size", size)
      .Field("rotation", rotation)
      .Field("color", color);
  if (a.IsReading() && name.empty()) a.Fail("name", "missing");
}

void SkeletonSkinDesc::Serialize(Archive& a) {
  a.Field("name", name).Field("attachments", attachments);
  if (a.IsReading() && name.empty()) a.Fail("name", "missing");
}

void SkeletonTimelineDesc::Serialize(Archive& a) {
  a.Field("slot", slot).Field("property", property);
  // Looks for the raw field first, so that absent keys are reported as missing.
  if (a.IsReading() && !a.Raw("keys")) a.Fail("keys", "missing");
  a.Field("keys", keys);
}

void SkeletonAnimationDesc::Serialize(Archive& a) {
  a.Field("name", name).Field("duration", duration).Field("timelines", timelines);
  if (a.IsReading()) {
    if (name.empty()) a.Fail("name", "missing");
    // Written as a negation so that NaN is refused too. Zero is allowed: such an animation
    // completes on its first step.
    if (!(duration >= 0.f)) a.Fail("duration", "must not be negative");
  }
}

void SkeletonData::Serialize(Archive& a) {
  a.Field("slots", slots).Field("skins", skins).Field("animations", animations);
}

// The first match wins when names repeat. The pointer leads into this data and is good only while
// the data lives unchanged.
const SkeletonAnimationDesc* SkeletonData::FindAnimation(std::string_view name) const {
  for (const auto& an : animations) {
    if (an.name == name) return &an;
  }
  return nullptr;
}

const SkeletonSkinDesc* SkeletonData::FindSkin(std::string_view name) const {
  for (const auto& s : skins) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

int SkeletonData::FindSlot(std::string_view name) const {
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Has to run before the data is played, since applying a pose goes by slotIndex and skips
// timelines without a valid one. It throws on the first unknown slot, naming the place, as in
// animations[0].timelines[2].slot.
void SkeletonData::Resolve(std::string_view source) {
  for (size_t ai = 0; ai < animations.size(); ++ai) {
    for (size_t ti = 0; ti < animations[ai].timelines.size(); ++ti) {
      SkeletonTimelineDesc& t = animations[ai].timelines[ti];
      t.slotIndex = FindSlot(t.slot);
      if (t.slotIndex < 0) {
        throw DataError(std::string(source) + ": animations[" + std::to_string(ai) +
                        "].timelines[" + std::to_string(ti) + "].slot: no slot \"" + t.slot + "\"");
      }
    }
  }
  for (size_t si = 0; si < skins.size(); ++si) {
    // Skins are only checked here; SetSkin finds their attachments by slot name, so no index is
    // stored.
    for (const auto& [slot, sprite] : skins[si].attachments) {
      if (FindSlot(slot) < 0) {
        throw DataError(std::string(source) + ": skins[" + std::to_string(si) +
                        "].attachments: no slot \"" + slot + "\"");
      }
    }
  }
}

std::shared_ptr<const SkeletonData> SkeletonData::Parse(const Json& j, std::string_view source) {
  auto d = std::make_shared<SkeletonData>();
  FromJson(j, *d, source);
  d->Resolve(source);
  return d;
}

std::shared_ptr<const SkeletonData> SkeletonData::Load(std::string_view path) {
  return LoadDataFile<SkeletonData>(
      "skeletons/" + std::string(path) + ".json",
      [](const Json& j, std::string_view file) { return Parse(j, file); });
}

// The setting is either a string, naming a file under skeletons/, or an object holding the whole
// skeleton. An object is resolved here, because it does not pass through Parse.
std::shared_ptr<const SkeletonData> ReadSkeletonSetting(const Json& j, const ReadSite& site) {
  if (j.is_string()) {
    const std::string path = j.get<std::string>();
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return nullptr;  // looked up when the object wakes
    // Checked before loading so that an absent file and an unreadable one are reported
    // differently, both at the place of the setting.
    if (!engine->DataExists("skeletons/" + path + ".json")) {
      site.Fail("no skeleton skeletons/" + path + ".json");
    }
    auto d = SkeletonData::Load(path);
    if (!d) site.Fail("skeleton skeletons/" + path + ".json cannot be read");
    return d;
  }
  if (!j.is_object()) site.Fail("expected the name of a skeleton or the skeleton itself");
  auto d = std::make_shared<SkeletonData>();
  ReadValue(j, *d, site);
  d->Resolve(site.Where());
  return d;
}

// ---- skeleton ----

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
  // Slots keep the order of the data, which lets a timeline's slotIndex address both. Each slot
  // points into data_, which the shared pointer keeps alive; it must not be null.
  slots_.resize(data_->slots.size());
  for (size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].data = &data_->slots[i];
    slots_[i].name = data_->slots[i].name;
  }
  SetToSetupPose();
}

Slot* Skeleton::FindSlot(std::string_view name) {
  for (Slot& s : slots_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// Changes attachments only; colours and offsets stay. An unknown name leaves the current skin in
// place, while "default" is accepted even if the data defines no such skin.
bool Skeleton::SetSkin(std::string_view name) {
  if (name != "default" && !data_->FindSkin(name)) {
    Log::Error("Skeleton: skin \"" + std::string(name) + "\" not found");
    return false;
  }
  skin_ = std::string(name);
  const SkeletonSkinDesc* skin = data_->FindSkin(skin_);
  const SkeletonSkinDesc* fallback = data_->FindSkin("default");
  for (Slot& s : slots_) {
    std::string sprite = s.data->attachment;
    // Later sources win: the slot's own attachment, then the default skin, then the chosen one. A
    // slot the chosen skin does not mention therefore shows the default skin's sprite.
    for (const SkeletonSkinDesc* k : {fallback, skin}) {
      if (!k) continue;
      if (const auto it = k->attachments.find(s.name); it != k->attachments.end())
        sprite = it->second;
    }
    s.SetAttachment(std::move(sprite));
  }
  return true;
}

void Skeleton::SetToSetupPose() {
  for (Slot& s : slots_) {
    s.color = s.data->color;
    s.offset = {};
    s.scale = {1.f, 1.f};
    s.rotation = 0.f;
    s.visible = true;
  }
  // Goes through the current skin again, so attachments return to what that skin gives and the
  // choice of skin survives.
  SetSkin(skin_);
}

// ---- animation state ----

AnimationState::Track& AnimationState::TrackAt(int track) {
  // Growing may move the tracks, so a reference taken earlier must not be used after this. The
  // index must not be negative, which Make has checked.
  if (track >= static_cast<int>(tracks_.size())) tracks_.resize(static_cast<size_t>(track) + 1);
  return tracks_[static_cast<size_t>(track)];
}

// A negative track is refused in the same way as an unknown name. The entry points into data_
// rather than copying the animation.
TrackEntryPtr AnimationState::Make(int track, std::string_view name, bool loop) {
  const SkeletonAnimationDesc* animation = data_ ? data_->FindAnimation(name) : nullptr;
  if (!animation || track < 0) {
    Log::Error("AnimationState: animation \"" + std::string(name) + "\" not found");
    return nullptr;
  }
  auto entry = std::make_shared<TrackEntry>();
  entry->animation_ = animation;
  entry->track_ = track;
  entry->loop = loop;
  return entry;
}

// The flag limits an entry to one End event. It is only queued here; the caller drains once its
// tracks are in order.
void AnimationState::EndEntry(const TrackEntryPtr& entry) {
  if (!entry || entry->ended_) return;
  entry->ended_ = true;
  pending_.push_back({Kind::End, entry});
}

TrackEntryPtr AnimationState::SetAnimation(int track, std::string_view name, bool loop) {
  // Made before anything is touched, so an unknown name leaves the track playing as it was.
  TrackEntryPtr entry = Make(track, name, loop);
  if (!entry) return nullptr;
  Track& t = TrackAt(track);
  EndEntry(t.current);
  for (auto& queued : t.queue) queued->ended_ = true;  // never started: no events
  t.queue.clear();
  t.current = entry;
  // Last, because a listener may set animations itself and move the tracks, which would leave `t`
  // dangling. The new entry's Start waits for the next Update, so the caller can still attach
  // listeners to it.
  Drain();
  return entry;
}

TrackEntryPtr AnimationState::AddAnimation(int track, std::string_view name, bool loop,
                                           float delay) {
  TrackEntryPtr entry = Make(track, name, loop);
  if (!entry) return nullptr;
  Track& t = TrackAt(track);
  // With nothing to follow, the entry becomes current at once and the delay is a plain wait,
  // counted down by Update.
  if (!t.current) {
    entry->delay_ = std::max(0.f, delay);
    t.current = entry;
    return entry;
  }
  const TrackEntryPtr& before = t.queue.empty() ? t.current : t.queue.back();
  // Counted from the start of the entry before; 0 or less: from its end.
  entry->delay_ = delay <= 0.f ? std::max(0.f, before->animation_->duration + delay) : delay;
  t.queue.push_back(entry);
  return entry;
}

// May be an entry still waiting for its delay, or one that has played out: a finished entry stays
// current until it is replaced or cleared.
TrackEntryPtr AnimationState::GetCurrent(int track) const {
  if (track < 0 || track >= static_cast<int>(tracks_.size())) return nullptr;
  return tracks_[static_cast<size_t>(track)].current;
}

// The slots keep their last pose, since Apply passes over an empty track.
void AnimationState::ClearTrack(int track) {
  if (track < 0 || track >= static_cast<int>(tracks_.size())) return;
  Track& t = tracks_[static_cast<size_t>(track)];
  EndEntry(t.current);
  t.current.reset();
  for (auto& queued : t.queue) queued->ended_ = true;
  t.queue.clear();
  Drain();
}

void AnimationState::ClearTracks() {
  for (size_t i = 0; i < tracks_.size(); ++i) {
    Track& t = tracks_[i];
    EndEntry(t.current);
    t.current.reset();
    for (auto& queued : t.queue) queued->ended_ = true;
    t.queue.clear();
  }
  // Delivered once all tracks are empty, so no listener finds an old entry still current on
  // another track.
  Drain();
}

void AnimationState::Update(float delta) {
  // Negative steps count as zero; time does not run backwards.
  const float scaled = std::max(0.f, delta * timeScale);
  for (size_t ti = 0; ti < tracks_.size(); ++ti) {
    Track& t = tracks_[ti];
    TrackEntryPtr cur = t.current;
    if (!cur) continue;
    float d = scaled * std::max(0.f, cur->timeScale);
    if (cur->delay_ > 0.f && !cur->started_) {
      cur->delay_ -= d;
      if (cur->delay_ > 0.f) continue;
      // The overshoot plays on: a delay of 0.3 and a step of 0.5 leave 0.2 for the entry itself.
      d = -cur->delay_;
      cur->delay_ = 0.f;
    }
    // Each pass may hand over to the queued entry; what is left of the step goes on with it.
    for (int guard = 0; guard < 64 && cur; ++guard) {
      if (!cur->started_) {
        cur->started_ = true;
        pending_.push_back({Kind::Start, cur});
      }
      const float duration = cur->animation_->duration;
      const float before = cur->trackTime_;
      cur->trackTime_ += d;
      if (duration <= 0.f) {
        if (cur->completions_ == 0) {
          cur->completions_ = 1;
          pending_.push_back({Kind::Complete, cur});
        }
      } else if (cur->loop) {
        // Counts the pass ends crossed: with duration 1, going from 0.8 to 2.3 gives 2 - 0 = 2. At
        // most 16 are reported per step, so a huge step cannot flood the listeners.
        const auto passes = static_cast<int>(std::floor(cur->trackTime_ / duration) -
                                             std::floor(before / duration));
        for (int i = 0; i < std::min(passes, 16); ++i) {
          ++cur->completions_;
          pending_.push_back({Kind::Complete, cur});
        }
      } else if (before < duration && cur->trackTime_ >= duration) {
        ++cur->completions_;
        pending_.push_back({Kind::Complete, cur});
      }
      if (t.queue.empty() || cur->trackTime_ < t.queue.front()->delay_) break;
      TrackEntryPtr next = t.queue.front();
      t.queue.pop_front();
      // The queued delay is measured on the old entry's clock: at 2.3 with a delay of 2, the new
      // entry starts 0.3 in.
      d = cur->trackTime_ - next->delay_;
      next->delay_ = 0.f;
      // Queued after the old entry's Complete and before the new one's Start, which the next pass
      // adds.
      EndEntry(cur);
      t.current = next;
      cur = next;
    }
  }
  Drain();
}

void AnimationState::Drain() {
  // A call from within a listener returns here; the outer loop rereads the size and delivers what
  // was added.
  if (draining_) return;
  draining_ = true;
  // Listeners may set or clear animations, which queues more; they run in order.
  for (size_t i = 0; i < pending_.size(); ++i) {
    // A listener may have destroyed the owner; the events left are then dropped.
    if (!owner_.Alive()) break;
    // Copied because a listener can grow pending_ and move its elements. The copy also keeps the
    // entry alive during the calls.
    const Pending p = pending_[i];
    TrackEntry& e = *p.entry;
    const auto& own = p.kind == Kind::Start      ? e.Start
                      : p.kind == Kind::Complete ? e.Complete
                                                 : e.End;
    const auto& all = p.kind == Kind::Start ? Start : p.kind == Kind::Complete ? Complete : End;
    // Both lists are copied so that listeners may add or remove listeners while they run. The
    // entry's own are called before the state's.
    const auto ownCopy = own;
    const auto allCopy = all;
    for (const auto& fn : ownCopy) {
      if (fn) fn(e);
    }
    for (const auto& fn : allCopy) {
      if (fn) fn(e);
    }
  }
  pending_.clear();
  draining_ = false;
}

// Tracks are applied in rising order, so a higher one overrides a lower where both move the same
// property. Properties without a timeline keep their present value; nothing is reset to the setup
// pose here.
void AnimationState::Apply(Skeleton& skeleton) const {
  auto& slots = skeleton.Slots();
  float v[4] = {0.f, 0.f, 0.f, 0.f};
  for (const Track& t : tracks_) {
    const TrackEntryPtr& e = t.current;
    if (!e || (e->delay_ > 0.f && !e->started_)) continue;
    const float duration = e->animation_->duration;
    float time = e->trackTime_;
    // Looping time wraps, 2.3 at duration 1 giving 0.3; otherwise the last pose is held.
    if (duration > 0.f) time = e->loop ? std::fmod(time, duration) : std::min(time, duration);
    for (const auto& tl : e->animation_->timelines) {
      // The skeleton passed in may have fewer slots than the data the timelines were resolved
      // against, and keys wider than four would overrun `v`.
      if (tl.slotIndex < 0 || tl.slotIndex >= static_cast<int>(slots.size()) ||
          tl.keys.Width() > 4) {
        continue;
      }
      Slot& s = slots[static_cast<size_t>(tl.slotIndex)];
      tl.keys.Evaluate(time, v);
      const int w = tl.keys.Width();
      switch (tl.property) {
        case AnimatedProperty::Position:
          s.offset = {v[0], w > 1 ? v[1] : s.offset.y};
          break;
        case AnimatedProperty::Scale:
          // A single channel scales both axes alike, whereas for position it leaves y as it is.
          s.scale = {v[0], w > 1 ? v[1] : v[0]};
          break;
        case AnimatedProperty::Rotation:
          s.rotation = v[0];
          break;
        case AnimatedProperty::Alpha:
          s.color.a = v[0];
          break;
        case AnimatedProperty::Color:
          // Channels the keys lack stay at the slot's current value.
          s.color = {v[0], w > 1 ? v[1] : s.color.g, w > 2 ? v[2] : s.color.b,
                     w > 3 ? v[3] : s.color.a};
          break;
        case AnimatedProperty::Active:
          s.visible = v[0] >= 0.5f;
          break;
        case AnimatedProperty::Fill:
          break;
      }
    }
  }
}

// ---- shared instance ----

void SkeletonInstance::Build(std::shared_ptr<const SkeletonData> data, const std::string& skin,
                             const std::string& animation, bool loop, LifeToken owner) {
  // Also serves to rebuild: the old skeleton and state are dropped, and null data leaves the
  // instance empty.
  data_ = std::move(data);
  skeleton_.reset();
  state_.reset();
  if (!data_) return;
  skeleton_ = std::make_unique<Skeleton>(data_);
  state_ = std::make_unique<AnimationState>(data_);
  // The owner comes before the first animation, because events are delivered only while the owner
  // is alive.
  state_->SetOwner(std::move(owner));
  if (!skin.empty()) skeleton_->SetSkin(skin);
  if (!animation.empty()) state_->SetAnimation(0, animation, loop);
  // Poses the slots at time zero, so something drawn before the first step already shows the
  // animation.
  state_->Apply(*skeleton_);
}

void SkeletonInstance::Wake(const std::string& skin, const std::string& animation, bool loop,
                            LifeToken owner) {
  // Waking again does not restart what is playing. Data named by a string may still be unloaded
  // here, if no engine was running when the setting was read.
  if (Valid()) return;
  if (!data_ && dataSetting_.is_string())
    data_ = SkeletonData::Load(dataSetting_.get<std::string>());
  Build(data_, skin, animation, loop, std::move(owner));
}

void SkeletonInstance::Step(float delta) {
  if (!state_) return;
  // The factors multiply: this one, the state's timeScale and the entry's own.
  state_->Update(delta * timeScale);
  if (skeleton_) state_->Apply(*skeleton_);
}

// In the skeleton's own units, before any scaling or turning by the owner. `out` is left alone
// when the slot is not found.
bool SkeletonInstance::SlotPosition(std::string_view slot, Vector2& out) const {
  const Slot* s = skeleton_ ? skeleton_->FindSlot(slot) : nullptr;
  if (!s) return false;
  out = s->data->position + s->offset;
  return true;
}

void SkeletonInstance::DrawSlots(DrawSink& sink, Vector2 center, Vector2 unit, float rotation,
                                 Color tint) const {
  if (!skeleton_) return;
  const Color sc = skeleton_->color;
  ForEachPlacedSlot(*skeleton_, center, unit, rotation, [&](const Slot& s, const PixelRect& rect, float degrees) {
    // Tint, skeleton colour and slot colour multiply channel by channel, so a zero alpha in one of
    // them hides the slot.
    const Color c{tint.r * sc.r * s.color.r, tint.g * sc.g * s.color.g, tint.b * sc.b * s.color.b,
                  tint.a * sc.a * s.color.a};
    sink.Sprite(s.attachment.Id(), rect, c, degrees);
  });
}

void SkeletonInstance::SerializeSkeleton(Archive& a) {
  a.Field("timeScale", timeScale);
  if (!a.IsReading()) {
    // Writes back the setting as it was read, a name or a whole skeleton, rather than the parsed
    // data.
    Json copy = dataSetting_;
    if (!copy.is_null()) a.Field("skeletonData", copy);
    return;
  }
  if (const Json* raw = a.Raw("skeletonData")) {
    const FieldPath p{a.Site().path, "skeletonData"};
    // Only the data is replaced; skeleton and state are made by Build. An absent field leaves the
    // present data.
    data_ = ReadSkeletonSetting(*raw, a.Site().Child(p));
    dataSetting_ = *raw;
  }
}

// ---- components ----

void SkeletonAnimation::Update() { Update(Time::deltaTime); }

void SkeletonAnimation::BuildMesh(const WorldView& view, const Renderer&) {
  const Transform& t = GetTransform();
  const Vector3 scale = t.LossyScale();
  DrawSlots(view.sink, view.Point(t.Position()),
            {scale.x * view.pixelsPerUnit, scale.y * view.pixelsPerUnit}, t.Rotation(),
            Color::White());
}

void SkeletonAnimation::Serialize(Archive& a) {
  a.Field("initialSkinName", initialSkinName)
      .Field("animationName", animationName)
      .Field("loop", loop);
  SerializeSkeleton(a);
}

void SkeletonGraphic::Update() { Update(Time::deltaTime); }

void SkeletonGraphic::Draw(DrawSink& sink, const PixelRect& rect, Color tint, float pixelScale) {
  const float unit = unitSize * pixelScale;
  DrawSlots(sink, {rect.x + rect.w * 0.5f, rect.y + rect.h * 0.5f}, {unit, unit}, 0.f, tint);
}

void SkeletonGraphic::SetSkin(const std::string& name) {
  // Stored even while there is no skeleton, so the choice is not lost and is serialised.
  initialSkinName = name;
  if (Skeleton* skeleton = GetSkeleton()) skeleton->SetSkin(name);
}

ScreenRect SkeletonGraphic::DrawnBounds() const {
  const Skeleton* skeleton = GetSkeleton();
  const RectTransform* rt = GetRectTransform();
  if (!skeleton || !rt) return {};
  // The layout has to be current before the world rectangle is read.
  CanvasLayout::Update();
  const ScreenRect box = rt->WorldRect();
  const float unit = unitSize * std::fabs(rt->WorldScale().y);
  // Drawn as Draw does, about the rectangle's middle (y down), then turned back to y up.
  const Vector2 middle{box.x + box.w * 0.5f, -(box.y + box.h * 0.5f)};
  bool any = false;
  float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
  ForEachPlacedSlot(*skeleton, middle, {unit, unit}, 0.f, [&](const Slot&, const PixelRect& r, float degrees) {
    // A turned slot reaches as far as its turned corners.
    const float rad = degrees * 3.14159265f / 180.f;
    const float c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
    // Half extents of the turned box: 10 × 4 turned by 90 degrees gives 2 and 5.
    const float hw = (r.w * c + r.h * s) * 0.5f, hh = (r.w * s + r.h * c) * 0.5f;
    const float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f;
    // The first slot sets the box outright; starting from zeros would stretch it to the origin.
    if (!any) {
      x0 = cx - hw, y0 = cy - hh, x1 = cx + hw, y1 = cy + hh;
    } else {
      x0 = std::min(x0, cx - hw), y0 = std::min(y0, cy - hh), x1 = std::max(x1, cx + hw), y1 = std::max(y1, cy + hh);
    }
    any = true;
  });
  if (!any) return {};
  // Turning y up makes the largest y the bottom: y from -30 to -10 becomes a box at 10 with height
  // 20.
  return {x0, -y1, x1 - x0, y1 - y0};
}

void SkeletonGraphic::Serialize(Archive& a) {
  Graphic::Serialize(a);
  a.Field("initialSkinName", initialSkinName)
      .Field("startingAnimation", startingAnimation)
      .Field("startingLoop", startingLoop)
      .Field("unitSize", unitSize);
  SerializeSkeleton(a);
}

// ---- bone follower ----

void BoneFollowerGraphic::SetBone(SkeletonGraphic* skeleton, std::string slotName) {
  // A weak reference, so following does not keep the skeleton alive. The first placement is tried
  // at once and may fail before layout, in which case Follow has to be called again.
  skeleton_ = WeakRef<SkeletonGraphic>(skeleton);
  slot_ = std::move(slotName);
  Follow();
}

// Places this object's middle on the slot. It returns false and moves nothing while a rectangle is
// absent or not laid out, or the slot is unknown.
bool BoneFollowerGraphic::Follow() {
  SkeletonGraphic* skeleton = skeleton_.Get();
  auto* own = GetComponent<RectTransform>();
  const RectTransform* box = skeleton ? skeleton->GetRectTransform() : nullptr;
  const GameObject* parent = GetGameObject().Parent();
  const RectTransform* within = parent ? parent->GetComponent<RectTransform>() : nullptr;
  Vector2 slot;
  if (!own || !box || !within || !box->LaidOut() || !within->LaidOut() ||
      !skeleton->SlotPosition(slot_, slot)) {
    return false;
  }
  // Laid-out rectangles share the canvas's units, y up, as the slots do.
  const ScreenRect& b = box->LocalRect();
  const ScreenRect& p = within->LocalRect();
  const Vector2 at{b.x + b.w * 0.5f + slot.x * skeleton->unitSize, b.y + b.h * 0.5f + slot.y * skeleton->unitSize};
  // With both anchors at the parent's lower left corner, the position is an offset from that
  // corner and sizeDelta is the full size.
  own->anchorMin = own->anchorMax = {0.f, 0.f};
  // Subtracting the parent's origin makes the point local; the pivot term centres the object on
  // it. At width 40 and pivot 0 it moves 20 to the left.
  own->anchoredPosition = {at.x - p.x + own->sizeDelta.x * (own->pivot.x - 0.5f),
                           at.y - p.y + own->sizeDelta.y * (own->pivot.y - 0.5f)};
  return true;
}

}  // namespace tc::platform
