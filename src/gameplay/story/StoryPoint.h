#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/level/LevelId.h"
#include "gameplay/story/MapEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "runtime/Executor.h"
#include "runtime/ICommand.h"

namespace tc {

class CmdShowStoryObject;
struct SyncStoryObjectIsActive;

// The base of every story object. An activated object calls MarkComplete exactly once when
// it is done, and destroys its own object.
class StoryObjectBase : public platform::Component {
 public:
  virtual void Activate(CmdShowStoryObject& command, const StoryLineState& state) = 0;
  virtual int32_t StepsCount() const { return stepsCount_; }
  virtual CameraMarkerDesc InitialCameraPosition() const { return initialCameraPosition_; }

 protected:
  void SetStepsCount(int32_t count) { stepsCount_ = count; }
  void SetInitialCameraPosition(CameraMarkerDesc desc) { initialCameraPosition_ = desc; }
  // Tells the running command; nothing once the command has gone (its point ended early).
  void MarkComplete();
  // The object goes without completing: its command is never told.
  void ForgetCommand() { commandOrNull_ = nullptr; }

 private:
  friend class CmdShowStoryObject;
  int32_t stepsCount_ = 0;
  CameraMarkerDesc initialCameraPosition_;
  CmdShowStoryObject* commandOrNull_ = nullptr;
};

// A short scripted sequence at one moment around a level: story objects played in order,
// and clue items that exist while it plays.
struct StoryPointDesc {
  StoryPointType type = StoryPointType::None;
  std::vector<platform::TemplateRef> storyObjects;
  std::vector<platform::TemplateRef> clueItems;

  // The first story object's; (None, 0) without story objects.
  CameraMarkerDesc InitialCameraPosition() const;
  // The story object of a template's root; null when it has none.
  static StoryObjectBase* StoryObjectOf(platform::GameObject* root);

  void Serialize(platform::Archive& a) {
    a.Field("type", type).Field("storyObjects", storyObjects).Field("clueItems", clueItems);
  }
};

// The story point of a level and moment; null when there is none.
struct SyncStoryStoryPointDesc : Request {
  LevelId id;
  StoryPointType type = StoryPointType::None;
  const StoryPointDesc* desc = nullptr;
};

// The chapter's tutorial settings, as authored; null without any.
struct SyncTutorialSettings : Request {
  const nlohmann::json* settings = nullptr;
};

// The picture of the next chapter's cover; empty without one.
struct SyncNextChapterCover : Request {
  std::string sprite;
};

// Plays one story point: each story object in turn, promoting the story line after each.
class CmdShowStoryPoint : public ICommand {
 public:
  CmdShowStoryPoint(const LevelId& id, StoryPointType type, StoryPointDesc desc);
  ~CmdShowStoryPoint() override;

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

  size_t ClueItemsAlive() const;

 private:
  void OnSyncStoryObjectIsActive(SyncStoryObjectIsActive& request);

  LevelId id_;
  StoryPointType type_;
  StoryPointDesc desc_;
  Executor executor_{"CmdShowStoryPoint"};
  std::vector<platform::WeakRef<platform::GameObject>> clueItems_;
  Executor* outer_ = nullptr;
  bool subscribed_ = false;
  bool completed_ = false;
};

// Clones one story object and activates it; completes when the object says so.
class CmdShowStoryObject : public ICommand {
 public:
  CmdShowStoryObject(platform::TemplateRef storyObject, const LevelId& levelId, StoryPointType type,
                     int32_t storyObjectIndex, int32_t storyObjectInitialStep);
  ~CmdShowStoryObject() override;

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  // A late MarkComplete only sets the flag.
  void Dispose() override { executorOrNull_ = nullptr; }
  void MarkComplete();

 private:
  platform::TemplateRef storyObject_;
  platform::WeakRef<StoryObjectBase> clone_;
  Executor* executorOrNull_ = nullptr;
  LevelId levelId_;
  StoryPointType type_;
  int32_t storyObjectIndex_;
  int32_t storyObjectInitialStep_;
  bool completed_ = false;
};

}  // namespace tc
