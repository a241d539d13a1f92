#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "events/Liveness.h"

namespace tc {

// Requests (answered in place by their listeners) derive from this tag; everything else is a
// notification value. The sender owns a request, usually on its stack.
struct Request {};

template <class T>
concept RequestPayload = std::derived_from<T, Request>;

template <class T>
concept NotificationPayload =
    std::is_object_v<T> && !RequestPayload<T> && std::is_copy_constructible_v<T>;

namespace detail {

using Thunk = void (*)(void* target, void* payload);

// One subscription. Identity is (receiver, method); target is what the thunk is called with
// (the receiver itself, or a stored callable). An unsubscribed entry that a dispatch may still
// reach has its thunk cleared instead of being erased, so nothing calls into a receiver after
// it has unsubscribed, even within the dispatch that is running.
struct Registration {
  const void* receiver;
  const void* method;
  void* target;
  Thunk thunk;
  LifeToken life;
  std::shared_ptr<void> holder;
};

// The registrations of one payload type. A dispatch walks the entries present when it began,
// by index, so listeners added meanwhile wait for the next dispatch; entries removed meanwhile
// are marked dead and erased once no dispatch is walking. Dispatch never allocates.
class ListenerList {
 public:
  ListenerList() = default;
  ListenerList(const ListenerList&) = delete;
  ListenerList& operator=(const ListenerList&) = delete;

  void Add(Registration reg);
  void Remove(const void* receiver, const void* method);
  void Dispatch(void* payload);
  // Marks every entry dead. True when the list may be freed now; otherwise the last dispatch
  // walking it frees it when it ends.
  bool Abandon();

 private:
  void EndWalk();

  std::vector<Registration> regs_;
  int walking_ = 0;
  bool hasDead_ = false;
  bool abandoned_ = false;
};

template <class>
struct MemberTraits;
template <class C, class R, class A>
struct MemberTraits<R (C::*)(A)> {
  using Class = C;
  using Arg = A;
};
template <class C, class R, class A>
struct MemberTraits<R (C::*)(A) noexcept> : MemberTraits<R (C::*)(A)> {};
template <class C, class R, class A>
struct MemberTraits<R (C::*)(A) const> : MemberTraits<R (C::*)(A)> {};
template <class C, class R, class A>
struct MemberTraits<R (C::*)(A) const noexcept> : MemberTraits<R (C::*)(A)> {};

template <class>
struct FreeTraits;
template <class R, class A>
struct FreeTraits<R (*)(A)> {
  using Arg = A;
};
template <class R, class A>
struct FreeTraits<R (*)(A) noexcept> : FreeTraits<R (*)(A)> {};

// Notifications reach listeners as const values; requests as the sender's object.
template <class T>
using PayloadRef = std::conditional_t<RequestPayload<T>, T&, const T&>;

template <class T>
PayloadRef<T> Unpack(void* payload) {
  return *static_cast<T*>(payload);
}

template <auto Key>
struct MethodKey {
  static inline const char id = 0;
};

template <class T>
struct TypeKey {
  static inline const char id = 0;
};

}  // namespace detail

// The process-wide bus: one listener list per payload type, dispatched synchronously on the
// caller's stack. Main thread only. Nothing is caught: an exception thrown by a listener ends
// that dispatch and reaches the sender.
class EventManager {
 public:
  EventManager() = delete;

  // Subscribe<&Receiver::OnSomething>(this): the payload type is the method's argument type.
  template <auto Method, class C>
    requires std::is_member_function_pointer_v<decltype(Method)>
  static void Subscribe(C* receiver) {
    using Traits = detail::MemberTraits<decltype(Method)>;
    using T = std::remove_cvref_t<typename Traits::Arg>;
    static_assert(std::is_base_of_v<typename Traits::Class, C>);
    detail::Registration reg{receiver, &detail::MethodKey<Method>::id,
                             const_cast<void*>(static_cast<const void*>(receiver)),
                             &CallMember<C, Method, T>, LifeOf(receiver), nullptr};
    ListFor<T>().Add(std::move(reg));
  }

  template <auto Method, class C>
    requires std::is_member_function_pointer_v<decltype(Method)>
  static void Unsubscribe(C* receiver) {
    using T = std::remove_cvref_t<typename detail::MemberTraits<decltype(Method)>::Arg>;
    if (auto* list = Find<T>()) list->Remove(receiver, &detail::MethodKey<Method>::id);
  }

  // Subscribe<&FreeFunction>(): a listener without a receiver.
  template <auto Fn>
    requires std::is_pointer_v<decltype(Fn)> && std::is_function_v<std::remove_pointer_t<decltype(Fn)>>
  static void Subscribe() {
    using T = std::remove_cvref_t<typename detail::FreeTraits<decltype(Fn)>::Arg>;
    detail::Registration reg{nullptr, &detail::MethodKey<Fn>::id, nullptr, &CallFree<Fn, T>, {},
                             nullptr};
    ListFor<T>().Add(std::move(reg));
  }

  template <auto Fn>
    requires std::is_pointer_v<decltype(Fn)> && std::is_function_v<std::remove_pointer_t<decltype(Fn)>>
  static void Unsubscribe() {
    using T = std::remove_cvref_t<typename detail::FreeTraits<decltype(Fn)>::Arg>;
    if (auto* list = Find<T>()) list->Remove(nullptr, &detail::MethodKey<Fn>::id);
  }

  // A stored callable, identified by (receiver, key) so it can be unsubscribed later. The
  // life token makes the bus skip it once its owner is destroyed.
  template <class T>
  static void Subscribe(const void* receiver, const void* key,
                        std::function<void(detail::PayloadRef<T>)> fn, LifeToken life = {}) {
    auto holder = std::make_shared<std::function<void(detail::PayloadRef<T>)>>(std::move(fn));
    detail::Registration reg{receiver, key, holder.get(), &CallStored<T>, std::move(life),
                             std::move(holder)};
    ListFor<T>().Add(std::move(reg));
  }

  template <class T>
  static void Unsubscribe(const void* receiver, const void* key) {
    if (auto* list = Find<T>()) list->Remove(receiver, key);
  }

  // Each listener sees the value as it was sent: it gets a const view or its own copy.
  template <NotificationPayload T>
  static void Broadcast(T context) {
    if (observer_) observer_(&detail::TypeKey<T>::id);
    if (auto* list = Find<T>()) list->Dispatch(&context);
  }

  // A tool that watches what the game does (the explorer) hears of every notification sent,
  // by its type's key, before any listener gets it: a tap that tells the game something has
  // answered, whether or not anyone listens yet. Null: nobody watches.
  using BroadcastObserver = void (*)(const void* typeKey);
  static BroadcastObserver SetBroadcastObserver(BroadcastObserver observer) {
    const BroadcastObserver previous = observer_;
    observer_ = observer;
    return previous;
  }
  template <class T>
  static const void* TypeKeyOf() {
    return &detail::TypeKey<T>::id;
  }

  // Every listener writes into the same object; the last writer wins. Unanswered, the
  // request keeps the defaults its constructor set.
  template <RequestPayload T>
  static T& SyncBroadcast(T& context) {
    if (auto* list = Find<T>()) list->Dispatch(&context);
    return context;
  }

  // Drops every registration of every type.
  static void CleanUp();

  // Whether a list exists for T (a broadcast never creates one). For tests.
  template <class T>
  static bool HasListFor() {
    return Find<T>() != nullptr;
  }

 private:
  static inline BroadcastObserver observer_ = nullptr;

  using Map = std::unordered_map<const void*, std::unique_ptr<detail::ListenerList>>;
  static Map& Lists();
  static uint64_t Generation();

  template <class C>
  static LifeToken LifeOf(C* receiver) {
    if constexpr (std::is_base_of_v<Living, C>) {
      return receiver->Life();
    } else {
      return {};
    }
  }

  template <class C, auto Method, class T>
  static void CallMember(void* target, void* payload) {
    (static_cast<C*>(target)->*Method)(detail::Unpack<T>(payload));
  }

  template <auto Fn, class T>
  static void CallFree(void*, void* payload) {
    Fn(detail::Unpack<T>(payload));
  }

  template <class T>
  static void CallStored(void* target, void* payload) {
    (*static_cast<std::function<void(detail::PayloadRef<T>)>*>(target))(
        detail::Unpack<T>(payload));
  }

  // The list of T, looked up once per bus generation and cached per type.
  template <class T>
  static detail::ListenerList* Find() {
    static detail::ListenerList* cached = nullptr;
    static uint64_t cachedGeneration = 0;
    const uint64_t generation = Generation();
    if (cached && cachedGeneration == generation) return cached;
    auto& lists = Lists();
    auto it = lists.find(&detail::TypeKey<T>::id);
    cached = it == lists.end() ? nullptr : it->second.get();
    cachedGeneration = generation;
    return cached;
  }

  template <class T>
  static detail::ListenerList& ListFor() {
    if (auto* list = Find<T>()) return *list;
    auto& slot = Lists()[&detail::TypeKey<T>::id];
    slot = std::make_unique<detail::ListenerList>();
    return *slot;
  }
};

}  // namespace tc
