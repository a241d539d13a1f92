/*
 * Loads, unloads and looks up scenes on behalf of the engine. PrepareLoad reads a scene's template
 * and builds its objects, and a SceneLoadOperation owns them until Activate creates the scene and
 * attaches them. LoadScene calls Activate directly, while LoadSceneAsync queues the operation in
 * the engine's operations_, to be moved on by Advance. A Scene holds just an integer handle that
 * is looked up again on each query, so an unloaded scene reads as invalid, nameless and empty.
 */
#include "platform/engine/Scene.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Template.h"

namespace tc::platform {

std::string ToString(LoadSceneMode mode) {
  return mode == LoadSceneMode::Single ? "Single" : "Additive";
}

bool EnumFromName(std::string_view name, LoadSceneMode& mode) {
  if (name == "Single") {
    mode = LoadSceneMode::Single;
  } else if (name == "Additive") {
    mode = LoadSceneMode::Additive;
  } else {
    // An unknown name leaves `mode` untouched.
    return false;
  }
  return true;
}

// ---- Scene ----

namespace {
detail::SceneData* Lookup(int handle) {
  Engine* engine = Engine::CurrentOrNull();
  // Handle 0 is the default Scene and means no scene; without an engine every handle is invalid
  // too.
  return engine && handle != 0 ? engine->FindScene(handle) : nullptr;
}
}  // namespace

bool Scene::IsValid() const { return Lookup(handle_) != nullptr; }
bool Scene::IsLoaded() const { return Lookup(handle_) != nullptr; }

std::string Scene::Name() const {
  const detail::SceneData* scene = Lookup(handle_);
  return scene ? scene->name : std::string();
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  if (const detail::SceneData* scene = Lookup(handle_)) {
    for (const auto& root : scene->roots) {
      // Destroyed roots can still sit in the list, so they are filtered out here.
      if (root->IsAlive()) out.push_back(root.get());
    }
  }
  return out;
}

// ---- operations ----

// The scene is read, checked and built (asleep) when the load starts; its progress then moves
// over a few frames and stops at 0.9 until activation is allowed.
class SceneLoadOperation : public detail::EngineOperation {
 public:
  SceneLoadOperation(std::string name, LoadSceneMode mode,
                     std::vector<std::unique_ptr<GameObject>> roots, int frames)
      : name_(std::move(name)), mode_(mode), roots_(std::move(roots)), frames_(frames) {}

  // Returns true once there is nothing left to do, whether activated or cancelled.
  bool Advance(Engine& engine) override {
    if (Cancelled() || IsDone()) return true;
    if (frame_ < frames_) {
      ++frame_;
      // With 4 frames the progress goes 0.225, 0.45, 0.675, 0.9. The division relies on frames_
      // being at least 1, which SetOperationFrames ensures.
      SetProgress(0.9f * static_cast<float>(frame_) / static_cast<float>(frames_));
    }
    // If activation is already allowed, the scene arrives in the same call that reaches 0.9;
    // otherwise each later call asks again.
    if (frame_ < frames_ || !AllowSceneActivation()) return false;
    Activate(engine, true);
    return true;
  }

  bool Cancel() override {
    // Once finished, the objects belong to the scene and the load can no longer be taken back.
    if (IsDone() || Cancelled()) return false;
    roots_.clear();  // never woken: nothing to tell
    MarkCancelled();
    return true;
  }

  // `settle`: run the destruction steps of replaced scenes before the new one wakes (at the
  // start of a frame, where no caller holds on to them).
  void Activate(Engine& engine, bool settle) {
    if (mode_ == LoadSceneMode::Single) {
      std::vector<int> handles;
      // The handles are copied first, so that the walk over scenes_ is over before any scene is
      // unloaded.
      for (const auto& s : engine.scenes_) handles.push_back(s->handle);
      for (int h : handles) engine.UnloadScene(h);
      if (settle) engine.ProcessDestroyQueue();
    }
    detail::SceneData& scene = engine.NewScene(name_);
    const int handle = scene.handle;
    // A single load always becomes the active scene; an additive one does so only when the active
    // handle no longer finds a scene.
    if (mode_ == LoadSceneMode::Single || !engine.FindScene(engine.activeScene_)) {
      engine.activeScene_ = handle;
    }
    SetSceneHandle(handle);
    // The handle and the finished state are set before any root is attached, so code run by waking
    // objects already sees a completed load.
    Finish();
    // Moved to a local list, so leaving the loop early frees the roots that were not attached.
    auto roots = std::move(roots_);
    for (auto& root : roots) {
      // Looked up afresh for each root, because waking the previous one may have unloaded the
      // scene and left `scene` dangling.
      detail::SceneData* target = engine.FindScene(handle);
      if (!target) break;  // unloaded again while waking
      engine.AttachRoot(std::move(root), *target);
    }
  }

 private:
  std::string name_;
  LoadSceneMode mode_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  int frames_;
  int frame_ = 0;
};

class SceneUnloadOperation : public detail::EngineOperation {
 public:
  SceneUnloadOperation(int handle, int frames) : handle_(handle), frames_(frames) {}

  bool Advance(Engine& engine) override {
    ++frame_;
    // With 2 frames the progress reads 0.5, then 1 in the call that unloads the scene.
    SetProgress(std::min(1.f, static_cast<float>(frame_) / static_cast<float>(frames_)));
    if (frame_ < frames_) return false;
    engine.UnloadScene(handle_);
    Finish();
    return true;
  }

 private:
  int handle_;
  int frames_;
  int frame_ = 0;
};

class AssetReleaseOperation : public detail::EngineOperation {
 public:
  bool Advance(Engine& engine) override {
    // A count of 1 means that the table holds the only reference, so an entry still used elsewhere
    // stays.
    std::erase_if(engine.templates_,
                  [](const auto& entry) { return entry.second.use_count() == 1; });
    Finish();
    return true;
  }
};

// ---- SceneManager ----

int SceneManager::SceneCount() { return static_cast<int>(Engine::Current().scenes_.size()); }

Scene SceneManager::GetSceneAt(int index) {
  const auto& scenes = Engine::Current().scenes_;
  if (index < 0 || index >= static_cast<int>(scenes.size())) return Scene();
  return Scene(scenes[static_cast<size_t>(index)]->handle);
}

Scene SceneManager::GetSceneByName(std::string_view name) {
  for (const auto& s : Engine::Current().scenes_) {
    if (s->name == name) return Scene(s->handle);
  }
  return Scene();
}

Scene SceneManager::GetActiveScene() {
  Engine& engine = Engine::Current();
  // The stored handle may outlive its scene, so it is checked before being handed out.
  return engine.FindScene(engine.activeScene_) ? Scene(engine.activeScene_) : Scene();
}

bool SceneManager::SetActiveScene(Scene scene) {
  Engine& engine = Engine::Current();
  const detail::SceneData* data = engine.FindScene(scene.Handle());
  // The persistent scene is refused as well, which keeps new parentless objects from landing in
  // it.
  if (!data || data->persistent) return false;
  engine.activeScene_ = data->handle;
  return true;
}

namespace {
std::string SceneFile(std::string_view name) { return "scenes/" + std::string(name) + ".json"; }

std::shared_ptr<SceneLoadOperation> PrepareLoad(Engine& engine, std::string_view name,
                                                LoadSceneMode mode, int frames) {
  const auto data = engine.LoadTemplate(SceneFile(name), true);
  if (!data) return nullptr;
  // LoadTemplate gives null on failure, but Build throws, so the error is caught and logged here
  // and both kinds of failure reach the callers as null.
  try {
    return std::make_shared<SceneLoadOperation>(std::string(name), mode,
                                                TemplateBuilder::Build(*data), frames);
  } catch (const DataError& e) {
    Log::Error(e.what());
    return nullptr;
  }
}
}  // namespace

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name,
                                                             LoadSceneMode mode) {
  Engine& engine = Engine::Current();
  auto op = PrepareLoad(engine, name, mode, engine.loadFrames_);
  if (op) engine.operations_.push_back(op);
  return op;
}

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
  Engine& engine = Engine::Current();
  auto op = PrepareLoad(engine, name, mode, 1);
  if (!op) return false;
  // Activate is called directly, so the frame count of 1 above plays no part. Without settling,
  // the replaced scenes' destruction steps are not run here, as the caller may still hold their
  // objects.
  op->Activate(engine, false);
  return true;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
  const Scene scene = GetSceneByName(name);
  if (!scene.IsLoaded()) {
    Log::Warning("UnloadSceneAsync: no loaded scene \"" + std::string(name) + "\"");
    return nullptr;
  }
  return UnloadSceneAsync(scene);
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene scene) {
  Engine& engine = Engine::Current();
  const detail::SceneData* data = engine.FindScene(scene.Handle());
  // Silent, unlike the overload by name, which logs a warning.
  if (!data || data->persistent) return nullptr;
  auto op = std::make_shared<SceneUnloadOperation>(data->handle, engine.unloadFrames_);
  engine.operations_.push_back(op);
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadUnusedAssets() {
  auto op = std::make_shared<AssetReleaseOperation>();
  Engine::Current().operations_.push_back(op);
  return op;
}

void SceneManager::SetOperationFrames(int loadFrames, int unloadFrames) {
  Engine& engine = Engine::Current();
  engine.loadFrames_ = std::max(1, loadFrames);
  engine.unloadFrames_ = std::max(1, unloadFrames);
}

}  // namespace tc::platform
