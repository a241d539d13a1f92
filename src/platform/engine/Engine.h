#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/TimeSource.h"

namespace tc::platform {

class Template;
struct TemplatePart;

// Where the application hooks into the frame loop.
enum class LoopHook {
  FixedStep,  // once per fixed step, before the components' FixedUpdate
  Update,     // once per frame, before the components' Update
  Draw,       // once per frame, after end-of-frame destruction
};

namespace detail {

struct SceneData {
  int handle = 0;
  std::string name;
  std::vector<std::unique_ptr<GameObject>> roots;
  bool persistent = false;  // the scene of objects kept across loads
};

// An operation the engine advances at the start of every frame.
class EngineOperation : public AsyncOperation {
 public:
  // One frame of work; true once the operation has nothing left to do.
  virtual bool Advance(Engine& engine) = 0;
};

}  // namespace detail

// The world: scenes with their objects, the frame loop, input and the data directory. One
// engine is current at a time; tests make a fresh one per case.
//
// Frame(dt): input; scene operations; Start of new components; as many fixed steps as the
// accumulated scaled time allows (FixedStep hooks, then FixedUpdate); Update hooks, Update,
// routines; end-of-frame destruction; Draw hooks.
class Engine {
 public:
  // `dataDir` holds scenes/ and templates/; in-memory data can be added with PutData.
  explicit Engine(std::filesystem::path dataDir = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static Engine* CurrentOrNull();
  // Distinct for every engine made in this process.
  uint64_t Id() const { return id_; }

  // One frame of `dt` unscaled seconds (capped at Time::maximumDeltaTime).
  void Frame(float dt);
  // One frame of the time the source says has passed since the last Tick.
  void Tick();
  // One fixed step outside a frame, then end-of-frame destruction (tests).
  void StepFixed();
  // Null: realtimeSinceStartup follows the frames' dt.
  void SetTimeSource(ITimeSource* source);

  int AddHook(LoopHook hook, std::function<void()> fn);
  void RemoveHook(int id);

  // Data files by path relative to the data directory ("scenes/Application.json").
  const std::filesystem::path& DataDir() const { return dataDir_; }
  void PutData(std::string path, std::string text);
  bool DataExists(std::string_view path) const;
  // The text of a data file; null with `error` set when it cannot be read.
  std::optional<std::string> ReadData(std::string_view path, std::string* error) const;
  // Prepared objects and scenes read so far, by path; null with an error logged when the file
  // is missing or malformed.
  std::shared_ptr<const Template> LoadTemplate(std::string_view path, bool scene);
  // A file decoded once stays for the engine's life (null if not loaded yet), so a level rebuilt
  // for every attempt does not read and decode its sounds again. PutData of the path drops it.
  std::shared_ptr<const void> Loaded(std::string_view path) const;
  // True when `path` was put in memory (PutData) rather than read from the data directory.
  bool IsMemoryData(std::string_view path) const;
  void KeepLoaded(std::string path, std::shared_ptr<const void> asset);
  // A part of templates read, parsed and expanded once, by file (null if not read yet). Any
  // PutData forgets every part, since a part may use another.
  std::shared_ptr<const TemplatePart> Part(std::string_view path) const;
  void KeepPart(std::string path, std::shared_ptr<const TemplatePart> part);

  void Destroy(GameObject* object);
  void Destroy(Component* component);
  bool DontDestroyOnLoad(GameObject* object);

  // Every component of the loaded scenes (the kept objects last), parents before children;
  // `visit` returns false to stop.
  void VisitComponents(bool includeInactive, const std::function<bool(Component&)>& visit) const;
  GameObject* FindObject(std::string_view path) const;

  InputState& Input() { return input_; }

  // The application goes to the background (window minimised or out of focus) or comes back:
  // every enabled component of the loaded scenes hears OnApplicationPause once per change.
  void SetApplicationPaused(bool paused);
  bool ApplicationPaused() const { return applicationPaused_; }

  // The game asks to end; the loop that drives the engine stops at the end of the frame.
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // A loaded scene (or the kept-objects scene) by handle; null when gone.
  detail::SceneData* FindScene(int handle) const;

 private:
  friend class Component;
  friend class GameObject;
  friend class Transform;
  friend class Scene;
  friend class SceneManager;
  friend class TemplateBuilder;
  friend class SceneLoadOperation;
  friend class SceneUnloadOperation;
  friend class AssetReleaseOperation;

  struct Hook {
    int id;
    LoopHook kind;
    std::shared_ptr<std::function<void()>> fn;
  };
  struct Routine {
    Component* owner;
    LifeToken life;
    std::shared_ptr<detail::RoutineState> state;
  };
  struct Doomed {
    GameObject* object = nullptr;
    Component* component = nullptr;
  };

  // Life cycle.
  void RefreshActive(GameObject& object, bool parentActive);
  void WakeComponent(Component& c);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);
  void MarkDestroyed(GameObject& object);
  void MarkDestroyed(Component& c);
  void RunDestroyHooks(Component& c);
  void RunDestroyHooks(GameObject& object);
  void ProcessDestroyQueue();
  void FreeObject(std::unique_ptr<GameObject> object);
  std::unique_ptr<GameObject> TakeOwnership(GameObject& object);
  void ForgetQueued(GameObject& object);
  void FlushStarts();
  void StopRoutinesOf(const Component& c);
  RoutineHandle StartRoutine(Component& owner, std::function<bool()> step);

  // Scenes.
  detail::SceneData& ActiveScene();
  detail::SceneData& PersistentScene();
  detail::SceneData& NewScene(std::string name);
  void AttachRoot(std::unique_ptr<GameObject> object, detail::SceneData& scene);
  void AttachChild(std::unique_ptr<GameObject> object, GameObject& parent);
  void UnloadScene(int handle);
  void AdvanceOperations();

  // Frame phases.
  void RunFixedStep(int64_t stepUs);
  void RunHooks(LoopHook kind);
  // Calls Update or FixedUpdate of every started, enabled component that has one.
  void RunLoop(bool fixed);
  void RunRoutines();

  static inline Engine* current_ = nullptr;
  static inline uint64_t nextId_ = 1;

  Engine* previous_;
  uint64_t id_;
  std::filesystem::path dataDir_;
  std::map<std::string, std::string, std::less<>> memoryData_;
  std::map<std::string, std::shared_ptr<const Template>, std::less<>> templates_;
  mutable std::set<std::string, std::less<>> onDisk_;  // data directory files found
  std::map<std::string, std::shared_ptr<const void>, std::less<>> loaded_;
  std::map<std::string, std::shared_ptr<const TemplatePart>, std::less<>> parts_;

  std::vector<std::unique_ptr<detail::SceneData>> scenes_;  // loaded, in load order
  std::unique_ptr<detail::SceneData> persistent_;
  std::vector<std::unique_ptr<GameObject>> orphans_;  // roots of unloaded scenes, dying
  int activeScene_ = 0;
  int nextSceneHandle_ = 1;
  std::vector<std::shared_ptr<detail::EngineOperation>> operations_;
  int loadFrames_ = 5;
  int unloadFrames_ = 2;

  std::vector<Doomed> doomed_;
  std::vector<std::pair<Component*, LifeToken>> pendingStarts_;
  std::vector<Routine> routines_;
  std::vector<Hook> hooks_;
  int nextHookId_ = 1;
  // Started components, in the order they started. A component whose type has no Update
  // (or FixedUpdate) leaves that list after its first call; the dead leave after the loop.
  struct LoopEntry {
    Component* component;
    LifeToken life;
  };
  std::vector<LoopEntry> updateList_;
  std::vector<LoopEntry> fixedList_;

  bool applicationPaused_ = false;
  ITimeSource* timeSource_ = nullptr;
  double lastTick_ = 0.0;
  double sourceStart_ = 0.0;
  double time_ = 0.0;
  double unscaledTime_ = 0.0;
  double realtime_ = 0.0;
  double fixedTime_ = 0.0;
  // Whole microseconds: 0.1f must make exactly ten steps a second.
  int64_t accumulatorUs_ = 0;
  bool inFrame_ = false;
  bool tearingDown_ = false;

  InputState input_;
  bool quitRequested_ = false;
};

// The same operations on the current engine.
void Destroy(GameObject* object);
void Destroy(Component* component);
// Keeps a root object (and its children) across scene loads. Only roots can be kept.
bool DontDestroyOnLoad(GameObject* object);

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  Engine::Current().VisitComponents(includeInactive, [&](Component& c) {
    if (auto* t = dynamic_cast<T*>(&c)) out.push_back(t);
    return true;
  });
  return out;
}

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  T* found = nullptr;
  Engine::Current().VisitComponents(includeInactive, [&](Component& c) {
    found = dynamic_cast<T*>(&c);
    return found == nullptr;
  });
  return found;
}

}  // namespace tc::platform
