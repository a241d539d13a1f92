/*
 * Runs the game world: it owns the scenes and their object trees, takes components from Awake to
 * OnDestroy and advances time. A frame handles input, scene operations and pending starts, then as
 * many fixed steps as the accumulated time covers, then updates, routines, destruction and
 * drawing. Destruction has two phases: Destroy marks things dead at once, and ProcessDestroyQueue
 * later runs their last steps and frees them. Callbacks may change the lists being walked, which
 * is why walks go by index or over a copy and life tokens are checked before a component is used.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/engine/Log.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"

namespace tc::platform {

// Engines nest: the new one becomes current and remembers the one before it, which the destructor
// puts back, so they must be destroyed in reverse order of creation. The id lets the holder of a
// hook number tell this engine from another.
Engine::Engine(std::filesystem::path dataDir)
    : previous_(current_), id_(nextId_++), dataDir_(std::move(dataDir)) {
  current_ = this;
  Time::Reset();
}

// Scenes go through the ordinary destroy queue while this engine is still current, so OnDestroy
// steps run and can reach Engine::Current(). Whatever remains after eight rounds is released by
// the clears below.
Engine::~Engine() {
  tearingDown_ = true;
  for (auto& op : operations_) op->Cancel();
  operations_.clear();
  // Destruction steps may make or destroy more; a few rounds settle it.
  for (int round = 0; round < 8; ++round) {
    while (!scenes_.empty()) UnloadScene(scenes_.front()->handle);
    if (persistent_) UnloadScene(persistent_->handle);
    ProcessDestroyQueue();
    if (scenes_.empty() && !persistent_ && orphans_.empty()) break;
  }
  routines_.clear();
  hooks_.clear();
  orphans_.clear();
  scenes_.clear();
  persistent_.reset();
  current_ = previous_;
}

// Aborts when there is no engine; code that can do without one asks CurrentOrNull instead.
Engine& Engine::Current() {
  if (!current_) {
    Log::Exception("Engine: no engine exists");
    std::abort();
  }
  return *current_;
}

Engine* Engine::CurrentOrNull() { return current_; }

// ---- data ----

namespace {
// Names come from data and remote configuration: keep them inside the data directory.
bool IsDataPath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  // Compared part by part, so "a..b/c" passes while "a/../b" is refused.
  for (const auto& part : std::filesystem::path(path)) {
    if (part == "..") return false;
  }
  return true;
}
}  // namespace

void Engine::PutData(std::string path, std::string text) {
  // Forgets what was built from the old text, a remembered failure included, so the next load
  // reads the new one. Holders of the old template keep it through their shared_ptr. The insertion
  // comes last because it moves from path.
  templates_.erase(path);
  loaded_.erase(path);
  parts_.clear();
  memoryData_.insert_or_assign(std::move(path), std::move(text));
}

bool Engine::IsMemoryData(std::string_view path) const { return memoryData_.contains(path); }

std::shared_ptr<const void> Engine::Loaded(std::string_view path) const {
  const auto it = loaded_.find(path);
  return it == loaded_.end() ? nullptr : it->second;
}

// The asset's type is erased here, so whoever asks for it through Loaded must know which type was
// stored under that path.
void Engine::KeepLoaded(std::string path, std::shared_ptr<const void> asset) {
  loaded_.insert_or_assign(std::move(path), std::move(asset));
}

std::shared_ptr<const TemplatePart> Engine::Part(std::string_view path) const {
  const auto it = parts_.find(path);
  return it == parts_.end() ? nullptr : it->second;
}

void Engine::KeepPart(std::string path, std::shared_ptr<const TemplatePart> part) {
  parts_.insert_or_assign(std::move(path), std::move(part));
}

bool Engine::DataExists(std::string_view path) const {
  // Every template reference of every copy asks: a file once found is not looked for again
  // (like a parsed template, it is taken to stay).
  if (onDisk_.contains(path)) return true;
  if (!IsDataPath(path)) return false;
  if (memoryData_.contains(path)) return true;
  if (dataDir_.empty()) return false;
  std::error_code ec;
  // The error_code overload makes a failed lookup a plain false instead of an exception.
  if (!std::filesystem::is_regular_file(dataDir_ / path, ec)) return false;
  // Only hits are remembered, so a file that appears later is still found.
  onDisk_.emplace(path);
  return true;
}

std::optional<std::string> Engine::ReadData(std::string_view path, std::string* error) const {
  if (!IsDataPath(path)) {
    if (error) *error = std::string(path) + ": not a path inside the data directory";
    return std::nullopt;
  }
  // Text put in memory hides a file of the same name on disk.
  if (const auto it = memoryData_.find(path); it != memoryData_.end()) return it->second;
  if (DataExists(path)) {
    // Read whole into a string of the file's size: no growing buffer, no second copy.
    std::ifstream in(dataDir_ / path, std::ios::binary | std::ios::ate);
    // The stream was opened at its end, so tellg gives the size. A failed open or tellg gives -1
    // and falls through to the error.
    if (const std::streamoff size = in ? std::streamoff(in.tellg()) : -1; size >= 0) {
      std::string text(static_cast<size_t>(size), '\0');
      in.seekg(0);
      if (in.read(text.data(), size) && in.gcount() == size) return text;
    }
  }
  if (error) *error = std::string(path) + ": no such data file";
  return std::nullopt;
}

namespace {

// Shared by all engines of the process; hold ParsedFilesMutex for every access.
std::map<std::string, std::shared_ptr<const Template>>& ParsedFiles() {
  static std::map<std::string, std::shared_ptr<const Template>> files;
  return files;
}
std::mutex& ParsedFilesMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

// Two caches stand before the parser: templates_, by path, for this engine, and ParsedFiles, by
// content, for the process. Text that cannot be read or parsed is logged and gives null.
std::shared_ptr<const Template> Engine::LoadTemplate(std::string_view path, bool scene) {
  if (const auto it = templates_.find(path); it != templates_.end()) return it->second;
  // A file that cannot be used is remembered as such, so it is read and reported once and not
  // again at every instantiation (PutData forgets it).
  std::string error;
  const auto text = ReadData(path, &error);
  if (!text) {
    Log::Error(error);
    templates_.emplace(std::string(path), nullptr);
    return nullptr;
  }
  // Files from the data directory read the same in every engine of the process: a tool that
  // starts an engine per run (the bot) parses each of them once.
  const bool fromDisk = memoryData_.find(path) == memoryData_.end();
  std::string key;
  if (fromDisk) {
    // The whole text is part of the key, so a file edited between two engines is parsed anew
    // instead of matching the old entry. The 1 or 0 keeps a scene parse apart from a plain one.
    key = (dataDir_ / path).string() + (scene ? "\n1\n" : "\n0\n") + *text;
    const std::lock_guard lock(ParsedFilesMutex());
    if (const auto it = ParsedFiles().find(key); it != ParsedFiles().end()) {
      templates_.emplace(std::string(path), it->second);
      return it->second;
    }
  }
  try {
    bool usesMemoryParts = false;
    auto data = Template::Parse(*text, std::string(path), scene, &usesMemoryParts);
    templates_.emplace(std::string(path), data);
    // A template built with parts from memory depends on data that belongs to this engine, so it
    // stays out of the shared cache.
    if (fromDisk && !usesMemoryParts) {
      const std::lock_guard lock(ParsedFilesMutex());
      // Parsing ran without the lock, so another thread may have stored this key meanwhile;
      // emplace then keeps the earlier entry.
      ParsedFiles().emplace(std::move(key), data);
    }
    return data;
  } catch (const DataError& e) {
    Log::Error(e.what());
    templates_.emplace(std::string(path), nullptr);
    return nullptr;
  }
}

// ---- life cycle ----

void Engine::RefreshActive(GameObject& o, bool parentActive) {
  // Active means that the object's own flag and those of all its ancestors are set, that it is
  // attached to the world and that it is alive.
  const bool active = parentActive && o.activeSelf_ && o.inWorld_ && o.IsAlive();
  // No change here means none further down, so the walk ends.
  if (active == o.activeInHierarchy_) return;
  o.activeInHierarchy_ = active;
  if (active) {
    // Index loops: a step may add components or children; those wake as they are added.
    for (size_t i = 0; i < o.components_.size(); ++i) {
      Component& c = *o.components_[i];
      if (!c.IsAlive()) continue;
      // Awake runs even for a disabled component; OnEnable waits until it is enabled.
      WakeComponent(c);
      if (!o.activeInHierarchy_) return;  // the step deactivated its own object
      if (c.enabled_) EnableComponent(c);
      if (!o.activeInHierarchy_) return;
    }
    for (size_t i = 0; i < o.children_.size(); ++i) {
      RefreshActive(*o.children_[i], o.activeInHierarchy_);
    }
  } else {
    for (size_t i = 0; i < o.components_.size(); ++i) {
      Component& c = *o.components_[i];
      DisableComponent(c);
      // Deactivation ends routines for good; activating the object again does not resume them.
      StopRoutinesOf(c);
    }
    for (size_t i = 0; i < o.children_.size(); ++i) RefreshActive(*o.children_[i], false);
  }
}

void Engine::WakeComponent(Component& c) {
  if (c.awoken_) return;
  // Raised before the call, so an Awake that switches its own object off and on does not run
  // twice.
  c.awoken_ = true;
  c.Awake();
}

void Engine::EnableComponent(Component& c) {
  if (c.enableCalled_ || !c.IsAlive()) return;
  c.enableCalled_ = true;
  c.OnEnable();
  // The token goes along because the component may be gone before the flush. One that is disabled
  // and enabled again before its start is queued twice; FlushStarts drops the second entry through
  // started_.
  if (!c.started_) pendingStarts_.emplace_back(&c, c.Life());
}

void Engine::DisableComponent(Component& c) {
  // OnDisable answers only an OnEnable that was called, so the two stay paired however often this
  // is reached.
  if (!c.enableCalled_) return;
  c.enableCalled_ = false;
  c.OnDisable();
}

void Engine::FlushStarts() {
  // A Start may enable further components; they land in the emptied queue and get their turn in
  // the next round, before this returns.
  while (!pendingStarts_.empty()) {
    auto batch = std::move(pendingStarts_);
    pendingStarts_.clear();
    for (auto& [c, life] : batch) {
      // A component disabled since it was queued is passed over; enabling it queues it again.
      if (!life.Alive() || c->started_ || !c->enableCalled_) continue;
      c->started_ = true;
      c->Start();
      if (!life.Alive()) continue;
      // Joining the loops only after Start keeps Update and FixedUpdate from coming before it.
      updateList_.push_back({c, life});
      fixedList_.push_back({c, life});
    }
  }
}

// Marks the whole subtree dead at once, so tokens and IsAlive checks fail from here on, while the
// memory stays until ProcessDestroyQueue.
void Engine::MarkDestroyed(GameObject& o) {
  if (!o.IsAlive()) return;
  o.MarkDead();
  for (auto& c : o.components_) MarkDestroyed(*c);
  for (auto& child : o.children_) MarkDestroyed(*child);
}

void Engine::MarkDestroyed(Component& c) {
  if (!c.IsAlive()) return;
  c.MarkDead();
  StopRoutinesOf(c);
}

// Null and dead objects are ignored, so an object is not queued twice. Only the top object is
// queued; its components and children are freed with it.
void Engine::Destroy(GameObject* object) {
  if (!object || !object->IsAlive()) return;
  MarkDestroyed(*object);
  object->queued_ = true;
  doomed_.push_back({object, nullptr});
}

void Engine::Destroy(Component* component) {
  if (!component || !component->IsAlive()) return;
  MarkDestroyed(*component);
  component->queued_ = true;
  doomed_.push_back({nullptr, component});
}

void Engine::RunDestroyHooks(Component& c) {
  if (c.destroyHooksRun_) return;
  // Raised first, so the last steps run once even if the component is reached again. OnDisable
  // precedes OnDestroy, and a component that never woke gets no OnDestroy.
  c.destroyHooksRun_ = true;
  DisableComponent(c);
  if (c.awoken_) c.OnDestroy();
}

void Engine::RunDestroyHooks(GameObject& o) {
  // Index loops, since a step may add components or children. An object's own components go before
  // its children.
  for (size_t i = 0; i < o.components_.size(); ++i) RunDestroyHooks(*o.components_[i]);
  for (size_t i = 0; i < o.children_.size(); ++i) RunDestroyHooks(*o.children_[i]);
}

// Cuts the object out of the list that owns it: its parent's children, its scene's roots or the
// orphans. Null when none of them holds it.
std::unique_ptr<GameObject> Engine::TakeOwnership(GameObject& o) {
  auto take = [&](std::vector<std::unique_ptr<GameObject>>& list) -> std::unique_ptr<GameObject> {
    const auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &o; });
    if (it == list.end()) return nullptr;
    auto owned = std::move(*it);
    list.erase(it);
    return owned;
  };
  if (o.parent_) {
    auto owned = take(o.parent_->children_);
    o.parent_ = nullptr;
    return owned;
  }
  if (auto* scene = FindScene(o.sceneHandle_)) {
    if (auto owned = take(scene->roots)) return owned;
  }
  return take(orphans_);
}

// The queue holds raw pointers, so entries for anything inside a subtree about to be freed are
// blanked. Erasing them instead would shift the indexes ProcessDestroyQueue is walking.
void Engine::ForgetQueued(GameObject& o) {
  auto forget = [&](auto* p) {
    for (Doomed& d : doomed_) {
      if (d.object == static_cast<void*>(p) || d.component == static_cast<void*>(p)) d = {};
    }
  };
  if (o.queued_) forget(&o);
  for (auto& c : o.components_) {
    if (c->queued_) forget(c.get());
  }
  for (auto& child : o.children_) ForgetQueued(*child);
}

void Engine::FreeObject(std::unique_ptr<GameObject> object) {
  if (!object) return;
  ForgetQueued(*object);
  object.reset();
}

void Engine::ProcessDestroyQueue() {
  // Destruction steps may destroy more; those join the same pass.
  for (size_t i = 0; i < doomed_.size(); ++i) {
    // Copied, because a step that destroys more can grow doomed_ and move its entries.
    const Doomed d = doomed_[i];
    if (d.object) {
      d.object->queued_ = false;
      // With queued_ lowered, ForgetQueued passes this entry by, so it is blanked here.
      doomed_[i] = {};
      // The steps run while the object still hangs in its tree, so OnDestroy can reach its parent
      // and siblings.
      RunDestroyHooks(*d.object);
      FreeObject(TakeOwnership(*d.object));
    } else if (d.component) {
      Component* c = d.component;
      c->queued_ = false;
      doomed_[i] = {};
      RunDestroyHooks(*c);
      auto& list = c->owner_->components_;
      const auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
      // Erasing the owner's unique_ptr frees the component; c must not be used after this.
      if (it != list.end()) list.erase(it);
    }
  }
  doomed_.clear();
}

// ---- routines ----

RoutineHandle Engine::StartRoutine(Component& owner, std::function<bool()> step) {
  if (!owner.IsAlive() || !owner.owner_ || !owner.owner_->activeInHierarchy_) {
    Log::Error("Routine not started: object \"" + (owner.owner_ ? owner.owner_->Name() : "") +
               "\" is inactive or destroyed");
    return {};
  }
  auto state = std::make_shared<detail::RoutineState>();
  state->step = std::move(step);
  RoutineHandle handle(state);
  // Taken before the first step, which may destroy the owner.
  const LifeToken life = owner.Life();
  // The first step runs right here. A step returns true while it has more to do; a routine that
  // ends, is stopped or loses its owner in this step is not listed at all.
  if (!state->step() || state->stopped || !life.Alive()) return handle;
  routines_.push_back({&owner, life, std::move(state)});
  return handle;
}

void Engine::StopRoutinesOf(const Component& c) {
  for (Routine& r : routines_) {
    // Only marked, because RunRoutines may be walking the list; it erases stopped entries when its
    // pass ends.
    if (r.owner == &c) r.state->stopped = true;
  }
}

void Engine::RunRoutines() {
  // Routines started during this pass ran their first step already.
  const size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    // Copied, since a step may start another routine and make routines_ reallocate, leaving a
    // reference dangling.
    auto state = routines_[i].state;
    if (state->stopped) continue;
    if (!routines_[i].life.Alive()) {
      state->stopped = true;
      continue;
    }
    if (!state->step()) state->stopped = true;
  }
  std::erase_if(routines_, [](const Routine& r) { return r.state->stopped; });
}

// ---- hooks ----

int Engine::AddHook(LoopHook hook, std::function<void()> fn) {
  const int id = nextHookId_++;
  hooks_.push_back({id, hook, std::make_shared<std::function<void()>>(std::move(fn))});
  return id;
}

void Engine::RemoveHook(int id) {
  for (Hook& h : hooks_) {
    // Only emptied, so indexes in a running RunHooks stay put; Frame erases empty entries later.
    if (h.id == id) h.fn.reset();
  }
}

void Engine::RunHooks(LoopHook kind) {
  // The size is read anew each turn, so a hook added by another of the same kind still runs in
  // this pass.
  for (size_t i = 0; i < hooks_.size(); ++i) {
    if (hooks_[i].kind != kind || !hooks_[i].fn) continue;
    // This reference keeps the function alive when it removes its own hook.
    const auto fn = hooks_[i].fn;
    (*fn)();
  }
}

// ---- scenes ----

detail::SceneData* Engine::FindScene(int handle) const {
  // Handle 0 stands for no scene; children and the roots of unloaded scenes carry it.
  if (handle == 0) return nullptr;
  for (const auto& s : scenes_) {
    if (s->handle == handle) return s.get();
  }
  if (persistent_ && persistent_->handle == handle) return persistent_.get();
  return nullptr;
}

detail::SceneData& Engine::NewScene(std::string name) {
  auto scene = std::make_unique<detail::SceneData>();
  scene->handle = nextSceneHandle_++;
  scene->name = std::move(name);
  scenes_.push_back(std::move(scene));
  return *scenes_.back();
}

// Falls back to the first scene, making an empty one if there is none, so a scene is returned in
// every case. The persistent scene is not accepted as active.
detail::SceneData& Engine::ActiveScene() {
  if (auto* scene = FindScene(activeScene_); scene && !scene->persistent) return *scene;
  if (scenes_.empty()) NewScene("Untitled");
  activeScene_ = scenes_.front()->handle;
  return *scenes_.front();
}

detail::SceneData& Engine::PersistentScene() {
  // Made on first use and kept outside scenes_, so VisitComponents and FindObject look through it
  // last.
  if (!persistent_) {
    persistent_ = std::make_unique<detail::SceneData>();
    persistent_->handle = nextSceneHandle_++;
    persistent_->name = "DontDestroyOnLoad";
    persistent_->persistent = true;
  }
  return *persistent_;
}

void Engine::AttachRoot(std::unique_ptr<GameObject> object, detail::SceneData& scene) {
  GameObject& o = *object;
  o.parent_ = nullptr;
  o.sceneHandle_ = scene.handle;
  scene.roots.push_back(std::move(object));
  // The whole subtree is marked before anything wakes, because RefreshActive takes an object
  // outside the world for inactive.
  auto mark = [](auto& self, GameObject& g) -> void {
    g.inWorld_ = true;
    for (auto& child : g.children_) self(self, *child);
  };
  mark(mark, o);
  // For an object that was already active, as when DontDestroyOnLoad moves it, nothing changes and
  // no step runs again.
  RefreshActive(o, true);
}

void Engine::AttachChild(std::unique_ptr<GameObject> object, GameObject& parent) {
  GameObject& o = *object;
  o.parent_ = &parent;
  // Only roots carry a scene handle.
  o.sceneHandle_ = 0;
  parent.children_.push_back(std::move(object));
  // A parent outside the world passes that on, so the subtree stays asleep until AttachRoot brings
  // it in.
  auto mark = [inWorld = parent.inWorld_](auto& self, GameObject& g) -> void {
    g.inWorld_ = inWorld;
    for (auto& child : g.children_) self(self, *child);
  };
  mark(mark, o);
  // A child of a dying object dies with it.
  if (!parent.IsAlive()) MarkDestroyed(o);
  RefreshActive(o, parent.activeInHierarchy_);
}

void Engine::UnloadScene(int handle) {
  std::unique_ptr<detail::SceneData> scene;
  if (persistent_ && persistent_->handle == handle) {
    scene = std::move(persistent_);
  } else {
    const auto it =
        std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s->handle == handle; });
    if (it == scenes_.end()) return;
    scene = std::move(*it);
    scenes_.erase(it);
  }
  if (activeScene_ == handle) activeScene_ = scenes_.empty() ? 0 : scenes_.front()->handle;
  for (auto& root : scene->roots) {
    GameObject* raw = root.get();
    raw->sceneHandle_ = 0;
    // The scene record dies with this call, but destruction is deferred. The roots wait among the
    // orphans, where TakeOwnership looks once the handle is 0.
    orphans_.push_back(std::move(root));
    Destroy(raw);
  }
}

bool Engine::DontDestroyOnLoad(GameObject* object) {
  if (!object || !object->IsAlive()) return false;
  if (object->parent_) {
    Log::Warning("DontDestroyOnLoad only works for root objects: \"" + object->Name() + "\"");
    return false;
  }
  // Already there, which counts as success.
  if (persistent_ && object->sceneHandle_ == persistent_->handle) return true;
  auto owned = TakeOwnership(*object);
  if (!owned) return false;
  AttachRoot(std::move(owned), PersistentScene());
  return true;
}

void Engine::AdvanceOperations() {
  if (operations_.empty()) return;
  // Work on a copy: activating a scene may start further operations.
  auto ops = operations_;
  for (auto& op : ops) {
    // True means the operation is finished. It is removed by value because operations_ may have
    // changed while it advanced.
    if (op->Advance(*this)) {
      std::erase(operations_, op);
    }
  }
}

// ---- finding ----

namespace {
// False means visit asked to stop, and each level passes that up to end the walk. A skipped object
// returns true so that its siblings are still visited; its own subtree is not.
bool VisitObject(const GameObject& o, bool includeInactive,
                 const std::function<bool(Component&)>& visit) {
  if (!o.IsAlive() || (!includeInactive && !o.ActiveInHierarchy())) return true;
  for (const auto& c : o.Components()) {
    if (c->IsAlive() && !visit(*c)) return false;
  }
  for (const auto& child : o.Children()) {
    if (!VisitObject(*child, includeInactive, visit)) return false;
  }
  return true;
}
}  // namespace

void Engine::VisitComponents(bool includeInactive,
                             const std::function<bool(Component&)>& visit) const {
  for (const auto& scene : scenes_) {
    for (const auto& root : scene->roots) {
      if (!VisitObject(*root, includeInactive, visit)) return;
    }
  }
  if (persistent_) {
    for (const auto& root : persistent_->roots) {
      if (!VisitObject(*root, includeInactive, visit)) return;
    }
  }
}

void Engine::SetApplicationPaused(bool paused) {
  if (paused == applicationPaused_) return;
  applicationPaused_ = paused;
  // Listed first: a handler may create or destroy objects.
  std::vector<std::pair<Component*, LifeToken>> listeners;
  VisitComponents(false, [&](Component& c) {
    if (c.enableCalled_) listeners.emplace_back(&c, c.Life());
    return true;
  });
  for (auto& [c, life] : listeners) {
    // An earlier handler may have destroyed or disabled this component.
    if (life.Alive() && c->enableCalled_) c->OnApplicationPause(paused);
  }
}

GameObject* Engine::FindObject(std::string_view path) const {
  // For "Menu/Panel/Title", first is "Menu" and Transform::Find gets "Panel/Title". Without a
  // slash the whole path is the root's name. A root that matches but lacks the rest does not end
  // the search, so a later root of the same name can still answer.
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
  auto search = [&](const detail::SceneData& scene) -> GameObject* {
    for (const auto& root : scene.roots) {
      if (!root->IsAlive() || !root->ActiveInHierarchy() || root->Name() != first) continue;
      if (rest.empty()) return root.get();
      Transform* t = root->GetTransform().Find(rest);
      if (t && t->GetGameObject().ActiveInHierarchy()) return &t->GetGameObject();
    }
    return nullptr;
  };
  for (const auto& scene : scenes_) {
    if (auto* found = search(*scene)) return found;
  }
  return persistent_ ? search(*persistent_) : nullptr;
}

// ---- frame loop ----

void Engine::SetTimeSource(ITimeSource* source) {
  timeSource_ = source;
  // Both readings start at the source's present time, so the first Tick does not count what passed
  // before it was installed.
  if (source) lastTick_ = sourceStart_ = source->Seconds();
}

void Engine::Tick() {
  // Without a source a tick is a frame of zero length: updates and hooks run, but time stands
  // still.
  if (!timeSource_) {
    Frame(0.f);
    return;
  }
  const double now = timeSource_->Seconds();
  const double dt = now - lastTick_;
  lastTick_ = now;
  Frame(static_cast<float>(dt));
}

void Engine::RunLoop(bool fixed) {
  auto& list = fixed ? fixedList_ : updateList_;
  // Only the components listed when the loop begins run; entries are read by index and the
  // token copied, so a call that changes the list cannot pull an entry away under us.
  const size_t count = list.size();
  bool stale = false;
  for (size_t i = 0; i < count; ++i) {
    Component* c = list[i].component;
    if (!list[i].life.Alive()) {
      stale = true;
      continue;
    }
    // A disabled component keeps its entry, so it resumes when enabled without another Start.
    if (!c->enableCalled_) continue;
    const LifeToken life = list[i].life;
    if (fixed) {
      c->FixedUpdate();
    } else {
      c->Update();
    }
    // The flags are read only while the component lives, since the call may have destroyed it. A
    // component with the flag set leaves this list but can stay in the other.
    if (life.Alive() && (fixed ? c->noFixedUpdate_ : c->noUpdate_)) stale = true;
  }
  if (!stale) return;
  std::erase_if(list, [fixed](const LoopEntry& e) {
    return !e.life.Alive() || (fixed ? e.component->noFixedUpdate_ : e.component->noUpdate_);
  });
}

void Engine::RunFixedStep(int64_t stepUs) {
  const double step = static_cast<double>(stepUs) * 1e-6;
  // The fixed clock is a sum of its own, so within a step Time::time differs from the frame's
  // time. Frame and StepFixed put the frame's readings back afterwards.
  fixedTime_ += step;
  Time::time = static_cast<float>(fixedTime_);
  Time::deltaTime = static_cast<float>(step);
  Time::inFixedTimeStep = true;
  // Components made by an earlier step get their Start before this step's FixedUpdate.
  FlushStarts();
  RunHooks(LoopHook::FixedStep);
  RunLoop(true);
  Time::inFixedTimeStep = false;
}

void Engine::Frame(float dt) {
  if (inFrame_) {
    Log::Error("Engine.Frame: a frame cannot start inside another");
    return;
  }
  inFrame_ = true;
  // Written as a negation because NaN fails the comparison and so also becomes 0.
  if (!(dt >= 0.f) || !std::isfinite(dt)) dt = 0.f;
  // The limit keeps one long stall from demanding a flood of fixed steps: with a maximum of 0.1, a
  // frame of 2 seconds counts as 0.1. Only realtime_ takes the full length.
  const double unscaled =
      std::min(static_cast<double>(dt), std::max(0.0, static_cast<double>(Time::maximumDeltaTime)));
  // A negative or non-finite scale counts as 0, so game time does not run backwards.
  const double scaled =
      unscaled * (std::isfinite(Time::timeScale) ? std::max(0.f, Time::timeScale) : 0.f);
  ++Time::frameCount;
  unscaledTime_ += unscaled;
  time_ += scaled;
  realtime_ += dt;
  Time::unscaledDeltaTime = static_cast<float>(unscaled);
  Time::unscaledTime = static_cast<float>(unscaledTime_);
  Time::realtimeSinceStartup = timeSource_ ? timeSource_->Seconds() - sourceStart_ : realtime_;

  // Applied twice, because the fixed steps in between overwrite both readings.
  auto frameReadings = [&] {
    Time::time = static_cast<float>(time_);
    Time::deltaTime = static_cast<float>(scaled);
  };
  frameReadings();

  // These come before the fixed steps, so the steps see this frame's input and newly started
  // components.
  input_.Process();
  AdvanceOperations();
  FlushStarts();

  // Whole microseconds keep rounding errors from building up in the accumulator's subtractions.
  // With a step of 0.02 and frames of 0.05 seconds, the first frame adds 50000, runs two steps of
  // 20000 and keeps 10000; the second reaches 60000 and runs three.
  const int64_t stepUs = std::llround(static_cast<double>(Time::fixedDeltaTime) * 1e6);
  accumulatorUs_ += std::llround(scaled * 1e6);
  if (stepUs > 0) {
    while (accumulatorUs_ >= stepUs) {
      accumulatorUs_ -= stepUs;
      RunFixedStep(stepUs);
    }
  } else {
    // Time must not pile up while there is no usable step length, or a later one would release it
    // all at once.
    accumulatorUs_ = 0;
  }
  frameReadings();

  // Components enabled during the fixed steps start before their first Update.
  FlushStarts();
  RunHooks(LoopHook::Update);
  RunLoop(false);
  RunRoutines();
  // What was destroyed so far is gone before drawing; the pass after the Draw hooks takes what
  // those destroy.
  ProcessDestroyQueue();
  // No hook walk of this frame is under way here, so entries can shift.
  std::erase_if(hooks_, [](const Hook& h) { return !h.fn; });
  RunHooks(LoopHook::Draw);
  ProcessDestroyQueue();
  inFrame_ = false;
}

// Runs one fixed step outside the frame loop. The fixed clock moves on, while the accumulator, the
// frame count and the frame's clock stay as they were.
void Engine::StepFixed() {
  if (inFrame_) {
    Log::Error("Engine.StepFixed: not inside a frame");
    return;
  }
  inFrame_ = true;
  // Saved because RunFixedStep overwrites both.
  const float frameTime = Time::time;
  const float frameDelta = Time::deltaTime;
  const int64_t stepUs = std::llround(static_cast<double>(Time::fixedDeltaTime) * 1e6);
  if (stepUs > 0) RunFixedStep(stepUs);
  ProcessDestroyQueue();
  Time::time = frameTime;
  Time::deltaTime = frameDelta;
  inFrame_ = false;
}

// ---- free functions ----

void Destroy(GameObject* object) { Engine::Current().Destroy(object); }
// Like its neighbours, acts on the current engine and therefore aborts when there is none.
void Destroy(Component* component) { Engine::Current().Destroy(component); }
bool DontDestroyOnLoad(GameObject* object) { return Engine::Current().DontDestroyOnLoad(object); }

}  // namespace tc::platform
