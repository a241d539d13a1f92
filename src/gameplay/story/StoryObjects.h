/*
 * Declares the story objects that a story line activates one after another, and the command that
 * waits for a step. An object receives the line's state in Activate and later marks its command
 * complete, either directly, from an event handler, or as the last action on its own executor.
 * Kinds with settings read them through Serialize, so these must be filled before Activate runs.
 */
#pragma once

#include <cstdint>

#include "gameplay/story/Dialog.h"
#include "gameplay/story/StoryEvents.h"
#include "gameplay/story/StoryPoint.h"
#include "runtime/Executor.h"
#include "runtime/GameVariable.h"
#include "runtime/ICommand.h"
#include "ui/UIGroup.h"
#include "ui/WindowID.h"

namespace tc {

// The eight kinds of story object. Each completes its command once and destroys its own clone.

class StoryObjectDialog : public StoryObjectBase {
 public:
  void Activate(CmdShowStoryObject& command, const StoryLineState& state) override;
  int32_t StepsCount() const override;
  CameraMarkerDesc InitialCameraPosition() const override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnDialogShown(const EvDialogShown& ev);
  const DialogConfig* Config() const;
  void Complete();
  // Mutable so that the const queries can fill it. It points to a component found through this
  // object and is not owned.
  mutable const DialogConfig* cfg_ = nullptr;
  // True from the request to show the dialog until the matching event, so a dialog with the same
  // id shown at another time completes nothing.
  bool waiting_ = false;
};

class StoryObjectCutScene : public StoryObjectBase {
 public:
  int32_t stepsCount = 1;
  // Turns the location off during the cut scene and on again at its end.
  bool disableLocation = true;
  void Activate(CmdShowStoryObject& command, const StoryLineState& state) override;
  void Serialize(platform::Archive& a) override;

 protected:
  void OnDestroy() override;

 private:
  void OnCutSceneComplete(const EvCutSceneComplete&);
  // Doubles as the guard that lets the cut scene's end be handled once.
  bool subscribed_ = false;
};

// The base of the kinds that queue their work on an executor of their own.
class StoryObjectWithExecutor : public StoryObjectBase {
 protected:
  void OnDestroy() override;
  // Queues the completion after what the object has queued.
  void QueueCompletion();
  // Commands here may refer to the object that owns the executor, so OnDestroy disposes of it.
  Executor executor_;
  explicit StoryObjectWithExecutor(const char* name) : executor_(name) {}
};

class StoryObjectTrigger : public StoryObjectWithExecutor {
 public:
  // Steps count from 0, so the default of 1 waits for step 0 alone.
  int32_t stepsCount = 1;
  StoryObjectTrigger() : StoryObjectWithExecutor("StoryObjectTrigger") {}
  void Activate(CmdShowStoryObject& command, const StoryLineState& state) override;
  void Serialize(platform::Archive& a) override { a.Field("stepsCount", stepsCount); }
};

class StoryObjectWindow : public StoryObjectWithExecutor {
 public:
  WindowID id = WindowID::None;
  StoryObjectWindow() : StoryObjectWithExecutor("StoryObjectWindow") {}
  void Activate(CmdShowStoryObject& command, const StoryLineState& state) override;
  void Serialize(platform::Archive& a) override { a.Field("id", id); }
};

class StoryObjectToggleUI : public StoryObjectWithExecutor {
 public:
  UIGroup ui = UIGroup::None;
  bool enable = false;
  // Selects the animated command; without it the plain show or hide is queued.
  bool waitCompletion = false;
  StoryObjectToggleUI() : StoryObjectWithExecutor("StoryObjectToggleUI") {}
  void Activate(CmdShowStoryObject& command, const StoryLineState& state) override;
  void Serialize(platform::Archive& a) override {
    a.Field("ui", ui).Field("enable", enable).Field("waitCompletion", waitCompletion);
  }
};

// Completes once the case selection has opened, or at once when the request opens nothing.
class StoryObjectSelectCase : public StoryObjectWithExecutor {
 public:
  StoryObjectSelectCase() : StoryObjectWithExecutor("StoryObjectSelectCase") {}
  void Activate(CmdShowStoryObject& command, const StoryLineState& state) override;
};

class StoryObjectGameFlag : public StoryObjectBase {
 public:
  GameVariable flag = GameVariable::None;
  void Activate(CmdShowStoryObject& command, const StoryLineState& state) override;
  void Serialize(platform::Archive& a) override { a.Field("flag", flag); }
};

class StoryObjectDeactivateFeature : public StoryObjectBase {
 public:
  void Activate(CmdShowStoryObject& command, const StoryLineState& state) override;
};

// Promotes the story line to one step and waits while something of that step reports itself
// started and not yet finished.
class CmdWaitStoryObjectsCompletion : public ICommand {
 public:
  // The state is copied, so the caller's may go away while the command is queued.
  explicit CmdWaitStoryObjectsCompletion(const StoryLineState& state) : state_(state) {}
  ~CmdWaitStoryObjectsCompletion() override;
  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

 private:
  void OnStoryObjectTriggered(const EvStoryObjectTriggered& ev);
  void Complete();
  StoryLineState state_;
  // Not owned. Null before Execute, and again after completion or Dispose, so a late event cannot
  // reach an executor that is gone.
  Executor* executorOrNull_ = nullptr;
  // Starts minus finishes reported for this step, never kept below zero.
  int32_t pendingObjects_ = 0;
  bool subscribed_ = false;
  bool completed_ = false;
};

void RegisterStoryObjects();

}  // namespace tc
