#pragma once

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "events/Liveness.h"
#include "platform/engine/Archive.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/Animator.h"
#include "platform/present/Canvas.h"
#include "platform/present/KeyTrack.h"
#include "platform/present/Renderers.h"

namespace tc::platform {

// A 2D skeleton as data: slots drawn in order (each a sprite at an offset, with a size, a
// turn and a colour), skins that choose each slot's sprite, and named animations of a
// duration whose timelines move slots. Read from data/skeletons/<name>.json or given inline.
struct SkeletonSlotDesc {
  std::string name;
  std::string attachment;  // the default skin's sprite; empty draws nothing
  Vector2 position;
  Vector2 size{1.f, 1.f};
  float rotation = 0.f;
  Color color = Color::White();
  void Serialize(Archive& a);
};

struct SkeletonSkinDesc {
  std::string name;
  std::map<std::string, std::string> attachments;  // slot → sprite
  void Serialize(Archive& a);
};

struct SkeletonTimelineDesc {
  std::string slot;
  AnimatedProperty property = AnimatedProperty::Alpha;
  KeyTrack keys;
  int slotIndex = -1;
  void Serialize(Archive& a);
};

struct SkeletonAnimationDesc {
  std::string name;
  float duration = 1.f;
  std::vector<SkeletonTimelineDesc> timelines;
  void Serialize(Archive& a);
};

class SkeletonData {
 public:
  std::vector<SkeletonSlotDesc> slots;
  std::vector<SkeletonSkinDesc> skins;
  std::vector<SkeletonAnimationDesc> animations;

  void Serialize(Archive& a);
  static std::shared_ptr<const SkeletonData> Parse(const Json& j, std::string_view source);
  static std::shared_ptr<const SkeletonData> Load(std::string_view path);

  const SkeletonAnimationDesc* FindAnimation(std::string_view name) const;
  const SkeletonSkinDesc* FindSkin(std::string_view name) const;
  int FindSlot(std::string_view name) const;
  void Resolve(std::string_view source);
};

// A slot as it is now: its sprite and colour, and what the animations moved.
struct Slot {
  const SkeletonSlotDesc* data = nullptr;
  std::string name;
  SpriteRef attachment;
  Color color = Color::White();
  Vector2 offset;
  Vector2 scale{1.f, 1.f};
  float rotation = 0.f;
  bool visible = true;

  void SetColor(Color c) { color = c; }
  void SetAttachment(std::string name) { attachment.Set(std::move(name)); }
};

class Skeleton {
 public:
  explicit Skeleton(std::shared_ptr<const SkeletonData> data);

  const SkeletonData& Data() const { return *data_; }
  std::vector<Slot>& Slots() { return slots_; }
  const std::vector<Slot>& Slots() const { return slots_; }
  // The first slot with exactly that name, or null.
  Slot* FindSlot(std::string_view name);
  // False, with an error logged, for a skin the skeleton does not have.
  bool SetSkin(std::string_view name);
  const std::string& SkinName() const { return skin_; }
  // Every slot back to its skin's sprite, its authored colour and place.
  void SetToSetupPose();
  void SetSlotsToSetupPose() { SetToSetupPose(); }

  Color color = Color::White();

 private:
  std::shared_ptr<const SkeletonData> data_;
  std::vector<Slot> slots_;
  std::string skin_ = "default";
};

// Each visible slot of a posed skeleton where it is drawn: `visit(slot, rect, degrees)` with its
// sprite's rectangle in pixels (y down) and its turn, for a skeleton whose origin is at `center`
// with `unit` pixels per skeleton unit, turned by `rotation` degrees counter-clockwise.
template <class F>
void ForEachPlacedSlot(const Skeleton& skeleton, Vector2 center, Vector2 unit, float rotation, F&& visit);

class AnimationState;

// One animation playing on a track: its time, speed, loop flag and the listeners of its start,
// of each completed pass and of its end (replaced or cleared).
class TrackEntry {
 public:
  using Listener = std::function<void(TrackEntry&)>;

  const SkeletonAnimationDesc& Animation() const { return *animation_; }
  const std::string& AnimationName() const { return animation_->name; }
  int TrackIndex() const { return track_; }
  bool loop = false;
  float timeScale = 1.f;
  float TrackTime() const { return trackTime_; }
  void SetTrackTime(float t) { trackTime_ = t; }
  float Delay() const { return delay_; }
  // At least one pass is over.
  bool IsComplete() const { return completions_ > 0; }

  std::vector<Listener> Start;
  std::vector<Listener> Complete;
  std::vector<Listener> End;

 private:
  friend class AnimationState;
  const SkeletonAnimationDesc* animation_ = nullptr;
  int track_ = 0;
  float trackTime_ = 0.f;
  float delay_ = 0.f;
  int completions_ = 0;
  bool started_ = false;
  bool ended_ = false;
};

using TrackEntryPtr = std::shared_ptr<TrackEntry>;

// Tracks of animations for one skeleton. Set replaces what a track plays; Add queues after it
// (a delay of 0 or less counts from the end of the entry before). Listeners run after the
// update that caused them, never inside it, so they may set new animations.
class AnimationState {
 public:
  explicit AnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}

  float timeScale = 1.f;
  std::vector<TrackEntry::Listener> Start;
  std::vector<TrackEntry::Listener> Complete;
  std::vector<TrackEntry::Listener> End;

  // Null, with an error logged, for an animation the skeleton does not have.
  TrackEntryPtr SetAnimation(int track, std::string_view name, bool loop);
  TrackEntryPtr AddAnimation(int track, std::string_view name, bool loop, float delay);
  TrackEntryPtr GetCurrent(int track) const;
  void ClearTracks();
  void ClearTrack(int track);

  void Update(float delta);
  void Apply(Skeleton& skeleton) const;

  // Listeners stop running once the owner is gone.
  void SetOwner(LifeToken owner) { owner_ = std::move(owner); }

 private:
  struct Track {
    TrackEntryPtr current;
    std::deque<TrackEntryPtr> queue;
  };
  enum class Kind { Start, Complete, End };
  struct Pending {
    Kind kind;
    TrackEntryPtr entry;
  };

  TrackEntryPtr Make(int track, std::string_view name, bool loop);
  Track& TrackAt(int track);
  void EndEntry(const TrackEntryPtr& entry);
  void Drain();

  std::shared_ptr<const SkeletonData> data_;
  std::vector<Track> tracks_;
  std::vector<Pending> pending_;
  LifeToken owner_;
  bool draining_ = false;
};

// Reads a skeleton setting: the name of data/skeletons/<name>.json or the data inline.
std::shared_ptr<const SkeletonData> ReadSkeletonSetting(const Json& j, const ReadSite& site);

// What SkeletonAnimation and SkeletonGraphic share: the data, the skeleton and its tracks,
// advancing by the frame's time times `timeScale`, and drawing the slots around an origin.
class SkeletonInstance {
 public:
  float timeScale = 1.f;

  Skeleton* GetSkeleton() const { return skeleton_.get(); }
  AnimationState* GetAnimationState() const { return state_.get(); }
  bool Valid() const { return skeleton_ != nullptr; }
  // Where a slot is now, in skeleton units from the origin; false for a slot it has not.
  bool SlotPosition(std::string_view slot, Vector2& out) const;

 protected:
  // Builds from `data` with a skin and a starting animation (either may be empty).
  void Build(std::shared_ptr<const SkeletonData> data, const std::string& skin,
             const std::string& animation, bool loop, LifeToken owner);
  // When the object wakes: reads a skeleton named in data that could not be read earlier.
  void Wake(const std::string& skin, const std::string& animation, bool loop, LifeToken owner);
  void Step(float delta);
  // Draws the slots with `center` as the skeleton's origin, `unit` pixels per skeleton unit.
  void DrawSlots(DrawSink& sink, Vector2 center, Vector2 unit, float rotation, Color tint) const;
  // The "skeletonData" and "timeScale" settings.
  void SerializeSkeleton(Archive& a);

 private:
  std::shared_ptr<const SkeletonData> data_;
  Json dataSetting_;
  std::unique_ptr<Skeleton> skeleton_;
  std::unique_ptr<AnimationState> state_;
};

// A skeleton in the world, drawn by the MeshRenderer of its object.
class SkeletonAnimation : public Component, public MeshSource, public SkeletonInstance {
 public:
  std::string initialSkinName;
  std::string animationName;
  bool loop = false;

  void SetSkeletonData(std::shared_ptr<const SkeletonData> data) {
    Build(std::move(data), initialSkinName, animationName, loop, Life());
  }
  // Advances by `delta` seconds (before `timeScale`) and poses the skeleton.
  void Update(float delta) { Step(delta); }

  void BuildMesh(const WorldView& view, const Renderer& renderer) override;
  void Serialize(Archive& a) override;

 protected:
  void Awake() override { Wake(initialSkinName, animationName, loop, Life()); }
  void Update() override;
};

// A skeleton on a canvas, centred in its rectangle; `unitSize` is canvas units per skeleton
// unit.
class SkeletonGraphic : public Graphic, public SkeletonInstance {
 public:
  std::string initialSkinName;
  std::string startingAnimation;
  bool startingLoop = false;
  float unitSize = 100.f;

  SkeletonGraphic() { raycastTarget = false; }

  void SetSkeletonData(std::shared_ptr<const SkeletonData> data) {
    Build(std::move(data), initialSkinName, startingAnimation, startingLoop, Life());
  }
  void Update(float delta) { Step(delta); }
  // The skin from now on, also for a skeleton built later (bound in data).
  void SetSkin(const std::string& name);

  void Draw(DrawSink& sink, const PixelRect& rect, Color tint, float pixelScale) override;
  void Serialize(Archive& a) override;
  // The box of what it draws on the screen as it is posed and laid out now (y up; empty when
  // nothing shows). Limbs may reach past its rectangle.
  ScreenRect DrawnBounds() const;

 protected:
  void Awake() override { Wake(initialSkinName, startingAnimation, startingLoop, Life()); }
  void Update() override;
};

// Keeps a UI object's centre on a slot of a skeleton drawn on a canvas (the skeletons here
// have no bones apart from their slots). It follows from the next layout on; an object whose
// skeleton or slot is missing stays where it is.
class BoneFollowerGraphic : public Component {
 public:
  void SetBone(SkeletonGraphic* skeleton, std::string slotName);
  const std::string& BoneName() const { return slot_; }
  SkeletonGraphic* Skeleton() const { return skeleton_.Get(); }
  // Moves the object to the slot; false when there is nothing to follow yet.
  bool Follow();

 protected:
  void Update() override { Follow(); }

 private:
  WeakRef<SkeletonGraphic> skeleton_;
  std::string slot_;
};

template <class F>
void ForEachPlacedSlot(const Skeleton& skeleton, Vector2 center, Vector2 unit, float rotation, F&& visit) {
  const float rad = rotation * 3.14159265f / 180.f;
  const float cs = std::cos(rad);
  const float sn = std::sin(rad);
  for (const Slot& s : skeleton.Slots()) {
    if (!s.visible || s.attachment.Empty()) continue;
    const Vector2 local = s.data->position + s.offset;
    // Skeleton units are y up; pixels are y down. The object's turn carries the slots round.
    const float lx = local.x * unit.x;
    const float ly = local.y * unit.y;
    const float px = center.x + lx * cs - ly * sn;
    const float py = center.y - (lx * sn + ly * cs);
    const float w = std::fabs(s.data->size.x * s.scale.x * unit.x);
    const float h = std::fabs(s.data->size.y * s.scale.y * unit.y);
    visit(s, PixelRect{px - w * 0.5f, py - h * 0.5f, w, h}, -(rotation + s.data->rotation + s.rotation));
  }
}

}  // namespace tc::platform
