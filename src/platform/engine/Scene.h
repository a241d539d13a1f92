#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/AsyncOperation.h"

namespace tc::platform {

class GameObject;

enum class LoadSceneMode { Single, Additive };

std::string ToString(LoadSceneMode mode);
bool EnumFromName(std::string_view name, LoadSceneMode& mode);

// A handle to a scene; it stays safe to hold after the scene is unloaded (it then reads as
// not loaded).
class Scene {
 public:
  Scene() = default;
  explicit Scene(int handle) : handle_(handle) {}

  bool IsValid() const;
  bool IsLoaded() const;
  // Empty for an invalid handle.
  std::string Name() const;
  std::vector<GameObject*> GetRootGameObjects() const;
  int Handle() const { return handle_; }

  friend bool operator==(const Scene&, const Scene&) = default;

 private:
  int handle_ = 0;
};

// The loaded scenes, in load order. Scenes are the files scenes/<name>.json of the data
// directory. Objects kept with DontDestroyOnLoad live in a scene of their own that is not
// counted here.
class SceneManager {
 public:
  static int SceneCount();
  static Scene GetSceneAt(int index);
  static Scene GetSceneByName(std::string_view name);
  static Scene GetActiveScene();
  // New objects without a parent go into the active scene. False for a scene not loaded.
  static bool SetActiveScene(Scene scene);

  // Starts loading; the scene is read and checked at once and arrives over the next frames.
  // Null, with an error logged, when the scene does not exist or its data is malformed.
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode);
  // Loads at once; false (error logged) when the scene does not exist or is malformed.
  static bool LoadScene(std::string_view name, LoadSceneMode mode);
  // Null when no loaded scene has that name.
  static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
  static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene scene);
  // Drops prepared objects and scene data that nothing uses any more.
  static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();

  // How many frames a load takes to reach 0.9, and an unload to finish (at least 1).
  static void SetOperationFrames(int loadFrames, int unloadFrames);
};

}  // namespace tc::platform
