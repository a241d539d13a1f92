/*
 * Plays a story point through a queue of commands. The point's command fills its own inner
 * executor: for each story object a command that shows it and a broadcast that moves the story
 * line on, then a closing broadcast, a log line and two actions that finish the point. A shown
 * object holds a pointer back to its command; its completion passes through that command to the
 * inner executor. Clue items are made at the start and destroyed on disposal.
 */
#include "gameplay/story/StoryPoint.h"

#include <utility>

#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/TutorialEvents.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "runtime/CmdEvent.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdLogMessage.h"
#include "runtime/CommandReaper.h"
#include "runtime/Format.h"
#include "runtime/LogUtils.h"

namespace tc {

StoryObjectBase* StoryPointDesc::StoryObjectOf(platform::GameObject* root) {
  return root ? root->GetComponent<StoryObjectBase>() : nullptr;
}

namespace {

// What a story-object template says of itself, asked of a detached copy that never wakes.
template <class F>
auto AskTemplate(const platform::TemplateRef& ref, F&& ask) -> decltype(ask(std::declval<StoryObjectBase&>())) {
  // The copy dies on return, so `ask` has to answer with a value and not with a pointer into it.
  // Missing data, an empty build, a root without a story object and a standard exception all give
  // the default answer, which is 0 for a step count.
  const auto data = ref.Get();
  if (!data) return {};
  try {
    std::vector<std::unique_ptr<platform::GameObject>> built = platform::TemplateBuilder::Build(*data);
    if (built.empty()) return {};
    if (StoryObjectBase* object = StoryPointDesc::StoryObjectOf(built.front().get())) return ask(*object);
  } catch (const std::exception& e) {
    LogTemplate::Warning(std::string("StoryPointDesc: ") + e.what());
  }
  return {};
}

}  // namespace

CameraMarkerDesc StoryPointDesc::InitialCameraPosition() const {
  if (storyObjects.empty()) return {};
  return AskTemplate(storyObjects.front(), [](StoryObjectBase& o) { return o.InitialCameraPosition(); });
}

// --- Point ---

CmdShowStoryPoint::CmdShowStoryPoint(const LevelId& id, StoryPointType type, StoryPointDesc desc)
    : id_(id), type_(type), desc_(std::move(desc)) {}

CmdShowStoryPoint::~CmdShowStoryPoint() {
  // The flag is set in Execute and cleared in Dispose, so a command that never ran, or was already
  // disposed, does not unsubscribe here.
  if (subscribed_) EventManager::Unsubscribe<&CmdShowStoryPoint::OnSyncStoryObjectIsActive>(this);
}

void CmdShowStoryPoint::Execute(Executor& executor) {
  outer_ = &executor;
  EventManager::Subscribe<&CmdShowStoryPoint::OnSyncStoryObjectIsActive>(this);
  subscribed_ = true;
  for (const platform::TemplateRef& clue : desc_.clueItems) {
    if (platform::GameObject* made = platform::Instantiate(clue.Get(), nullptr)) clueItems_.emplace_back(made);
  }
  RetireScope scope;
  const int32_t count = static_cast<int32_t>(desc_.storyObjects.size());
  for (int32_t i = 0; i < count; ++i) {
    const platform::TemplateRef& object = desc_.storyObjects[static_cast<size_t>(i)];
    const int32_t steps = AskTemplate(object, [](StoryObjectBase& o) { return o.StepsCount(); });
    executor_.AddCommand(std::make_unique<CmdShowStoryObject>(object, id_, type_, i, 0));
    executor_.AddCommand(
        CmdEvent::Broadcast(EvPromoteStoryLine{StoryLineState(id_, type_, i, steps, false)}));
  }
  // One past the last index, with the shown flag set: three objects use 0, 1 and 2, and this state
  // carries 3.
  executor_.AddCommand(
      CmdEvent::Broadcast(EvPromoteStoryLine{StoryLineState(id_, type_, count, 0, true)}));
  executor_.AddCommand(std::make_unique<CmdLogMessage>(Format("Story point completed {0}", id_)));
  // The flag comes first, so Completed() is already true when the next action tells the outer
  // executor.
  executor_.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { completed_ = true; }));
  executor_.AddCommand(std::make_unique<CmdInvokeAction<>>([this] {
    if (Executor* e = std::exchange(outer_, nullptr)) e->ValidateCompletion();
  }));
}

void CmdShowStoryPoint::Dispose() {
  if (subscribed_) {
    EventManager::Unsubscribe<&CmdShowStoryPoint::OnSyncStoryObjectIsActive>(this);
    subscribed_ = false;
  }
  // Cleared before the inner executor is disposed, so nothing that runs during the teardown can
  // report to the outer one.
  outer_ = nullptr;
  {
    RetireScope scope;
    executor_.Dispose();
  }
  for (auto& clue : clueItems_) {
    if (platform::GameObject* o = clue.Get()) platform::Destroy(o);
  }
  clueItems_.clear();
}

size_t CmdShowStoryPoint::ClueItemsAlive() const {
  size_t n = 0;
  for (const auto& clue : clueItems_) n += clue.Get() != nullptr;
  return n;
}

void CmdShowStoryPoint::OnSyncStoryObjectIsActive(SyncStoryObjectIsActive& request) {
  // A request about another level or moment is left untouched for its own point to answer.
  if (!(request.storyPoint.LevelId() == id_) || request.storyPoint.StoryPoint() != type_) return;
  SyncStoryLineState line;
  EventManager::SyncBroadcast(line);
  const StoryLineState& s = line.state;
  // With the line at index 1 and not yet shown, object 1 is active while 0 and 2 are not.
  request.isActive = !s.shown && s.levelId == id_ && s.type == type_ &&
                     s.storyObjectIndex == request.storyObjectIndex;
}

// --- Object ---

CmdShowStoryObject::CmdShowStoryObject(platform::TemplateRef storyObject, const LevelId& levelId,
                                       StoryPointType type, int32_t storyObjectIndex,
                                       int32_t storyObjectInitialStep)
    : storyObject_(std::move(storyObject)),
      levelId_(levelId),
      type_(type),
      storyObjectIndex_(storyObjectIndex),
      storyObjectInitialStep_(storyObjectInitialStep) {}

void CmdShowStoryObject::Execute(Executor& executor) {
  // Set before anything can complete: both the failure path below and an object that finishes
  // inside Activate need it.
  executorOrNull_ = &executor;
  platform::GameObject* clone = platform::Instantiate(storyObject_.Get(), nullptr);
  StoryObjectBase* object = StoryPointDesc::StoryObjectOf(clone);
  if (!object) {
    // Nothing could play: the point goes on rather than stall.
    LogUtils::LogErrorFormat("CmdShowStoryObject: {0} has no story object", storyObject_.Path());
    if (clone) platform::Destroy(clone);
    MarkComplete();
    return;
  }
  clone_ = object;
  // Linked before Activate, so an object that finishes at once still finds its command.
  object->commandOrNull_ = this;
  object->Activate(*this, StoryLineState(levelId_, type_, storyObjectIndex_, storyObjectInitialStep_, false));
}

CmdShowStoryObject::~CmdShowStoryObject() {
  // The clone may outlive the command, so its way back is cut; the clone itself is not destroyed
  // here.
  if (StoryObjectBase* object = clone_.Get()) object->commandOrNull_ = nullptr;
}

void StoryObjectBase::MarkComplete() {
  // The pointer is taken out before the call, so a second completion does nothing.
  if (CmdShowStoryObject* command = std::exchange(commandOrNull_, nullptr)) command->MarkComplete();
}

void CmdShowStoryObject::MarkComplete() {
  completed_ = true;
  // The executor is told at most once, and no member is touched after the call.
  if (Executor* e = std::exchange(executorOrNull_, nullptr)) e->ValidateCompletion();
}

}  // namespace tc
