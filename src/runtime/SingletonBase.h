#pragma once

#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/WeakRef.h"

namespace tc {

namespace detail {
// "tc::TimeManager" for tc::TimeManager.
template <class T>
std::string FullTypeName() {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(typeid(T).name());
}
}  // namespace detail

// A component that exists once: Instance finds it in the loaded scenes or makes it on an
// object of its own kept across loads. Once an instance has been destroyed, Instance answers
// null for the rest of that engine's life (a fresh engine, as in tests, starts over).
template <class T>
class SingletonBase : public platform::Component {
 public:
  static T* Instance() {
    platform::Engine* engine = platform::Engine::CurrentOrNull();
    if (!engine) return nullptr;
    if (quittingEngine_ == engine->Id()) {
      platform::Log::Warning("[Singleton] Instance '" + detail::FullTypeName<T>() +
                             "' already destroyed on application quit. Won't create again - "
                             "returning null.");
      return nullptr;
    }
    // Recursive: the new component's Awake may ask for the instance itself.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (T* live = instance_.Get(); live && instanceEngine_ == engine->Id()) return live;
    const auto found = platform::FindObjectsOfType<T>();
    instance_ = found.empty() ? nullptr : found.front();
    instanceEngine_ = engine->Id();
    if (found.size() > 1) {
      platform::Log::Error(
          "[Singleton] Something went really wrong  - there should never be more than 1 "
          "singleton! Reopening the scene might fix it.");
      return instance_.Get();
    }
    if (found.empty()) {
      platform::GameObject* object =
          platform::GameObject::Create("(singleton) " + detail::FullTypeName<T>());
      T* made = object->AddComponent<T>();
      instance_ = made;
      platform::DontDestroyOnLoad(object);
    } else {
      platform::Log::Debug("[Singleton] Using instance already created: " +
                          found.front()->GetGameObject().Name());
    }
    return instance_.Get();
  }

 protected:
  // A derived component with a destruction step of its own calls this first.
  void OnDestroy() override {
    if (platform::Engine* engine = platform::Engine::CurrentOrNull()) {
      quittingEngine_ = engine->Id();
    }
  }

 private:
  static inline platform::WeakRef<T> instance_;
  static inline uint64_t instanceEngine_ = 0;
  static inline std::recursive_mutex lock_;
  static inline uint64_t quittingEngine_ = 0;
};

}  // namespace tc
