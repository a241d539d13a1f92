#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "events/EventManager.h"
#include "runtime/ConditionBase.h"

namespace tc {

enum class ConditionOperation : int32_t { Or = 0, And = 1, Not = 2 };

// Combines its children; reads them afresh on every question and caches nothing.
class ConditionContainer : public ConditionBase {
 public:
  ConditionContainer(std::vector<std::unique_ptr<ConditionBase>> conditions,
                     ConditionOperation operation);

  bool Completed() const override;
  ConditionOperation Operation() const { return operation_; }
  const std::vector<std::unique_ptr<ConditionBase>>& Children() const { return conditions_; }

 protected:
  void OnDispose() override;

 private:
  std::vector<std::unique_ptr<ConditionBase>> conditions_;
  ConditionOperation operation_;
};

// Stands in for what cannot be built: always true, watches nothing.
class ConditionEmpty : public ConditionBase {
 public:
  bool Completed() const override { return true; }
};

// Stands in for a rule that is broken: never true, watches nothing.
class ConditionNever : public ConditionBase {
 public:
  bool Completed() const override { return false; }
};

// A leaf that watches the bus. Every handler it adds is removed by Dispose (and by the
// destructor, should the owner forget).
class BusCondition : public ConditionBase {
 public:
  ~BusCondition() override;

  // Handlers on the bus held by all bus conditions alive; lets tests prove nothing leaks.
  static int LiveRegistrations();

 protected:
  template <class T>
  void Listen(std::function<void(const T&)> handler) {
    const void* key = &keys_[removers_.size()];
    EventManager::Subscribe<T>(this, key, std::move(handler));
    removers_.push_back([this, key] { EventManager::Unsubscribe<T>(this, key); });
    ++LiveCount();
  }
  // A handler that only prompts the owner to read again.
  template <class T>
  void Notify() {
    Listen<T>([this](const T&) { Changed(); });
  }
  // Tells the owner to read again from inside a bus handler.
  void Changed();

  void OnDispose() override;

 private:
  static int& LiveCount();
  void RemoveAll();

  static constexpr size_t kMaxHandlers = 4;
  char keys_[kMaxHandlers] = {};
  std::vector<std::function<void()>> removers_;
};

}  // namespace tc
