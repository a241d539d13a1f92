#pragma once

#include <functional>
#include <utility>

#include "platform/engine/WeakRef.h"
#include "runtime/ICommand.h"
#include "ui/UIGroup.h"
#include "ui/Window.h"

namespace tc {

// Opens or closes a window at its turn in a flow, and can wait until that window is destroyed.
// A request that yields no window completes at once, even when told to wait.
class CmdWindow {
 public:
  class CmdWindowBase : public ICommand {
   public:
    CmdWindowBase(WindowID id, bool waitWindowDestroyed)
        : id_(id), waitWindowDestroyed_(waitWindowDestroyed) {}
    ~CmdWindowBase() override;

    void Execute(Executor& executor) final;
    bool Completed() const final { return completed_; }
    void Dispose() final;

   protected:
    // Makes the window request; the window concerned, or null.
    virtual Window* GetWindow() = 0;
    WindowID Id() const { return id_; }

   private:
    void OnWindowDestroyed(const EvWindowDestroyed& ev);
    void Complete();

    WindowID id_;
    bool waitWindowDestroyed_;
    Executor* executorOrNull_ = nullptr;
    Window* windowOrNull_ = nullptr;  // compared by identity only
    bool completed_ = false;
  };

  class CmdShowWindow : public CmdWindowBase {
   public:
    using CmdWindowBase::CmdWindowBase;

   protected:
    Window* GetWindow() override;
  };

  class CmdCloseWindow : public CmdWindowBase {
   public:
    using CmdWindowBase::CmdWindowBase;

   protected:
    Window* GetWindow() override;
  };

  // Hands a copy of the context to a window that takes one, inside the open request.
  template <class T>
  class CmdShowWindowWithContext : public CmdShowWindow {
   public:
    CmdShowWindowWithContext(WindowID id, T context, bool waitWindowDestroyed)
        : CmdShowWindow(id, waitWindowDestroyed), context_(std::move(context)) {}

   protected:
    Window* GetWindow() override {
      Window* window = CmdShowWindow::GetWindow();
      if (auto* receiver = dynamic_cast<IWindowContext<T>*>(window)) receiver->Init(context_);
      return window;
    }

   private:
    T context_;
  };

  // The context is made when the command runs (from the configuration in force then).
  template <class T>
  class CmdShowWindowWithContextOf : public CmdShowWindow {
   public:
    CmdShowWindowWithContextOf(WindowID id, std::function<T()> context, bool waitWindowDestroyed)
        : CmdShowWindow(id, waitWindowDestroyed), context_(std::move(context)) {}

   protected:
    Window* GetWindow() override {
      Window* window = CmdShowWindow::GetWindow();
      if (auto* receiver = dynamic_cast<IWindowContext<T>*>(window)) receiver->Init(context_());
      return window;
    }

   private:
    std::function<T()> context_;
  };

  static CommandPtr Show(WindowID id, bool waitWindowDestroyed);
  template <class T>
  static CommandPtr ShowWithContextOf(WindowID id, std::function<T()> context,
                                      bool waitWindowDestroyed) {
    return std::make_unique<CmdShowWindowWithContextOf<T>>(id, std::move(context),
                                                           waitWindowDestroyed);
  }
  template <class T>
  static CommandPtr Show(WindowID id, T context, bool waitWindowDestroyed) {
    return std::make_unique<CmdShowWindowWithContext<T>>(id, std::move(context),
                                                         waitWindowDestroyed);
  }
  static CommandPtr Close(WindowID id, bool waitWindowDestroyed);
};

// Completes when no window is live; one opened meanwhile keeps it waiting.
class CmdWaitAllWindowsClosed : public ICommand {
 public:
  ~CmdWaitAllWindowsClosed() override;
  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

 private:
  void OnWindowsQueueStateChanged(const EvWindowsQueueStateChanged& ev);

  Executor* executorOrNull_ = nullptr;
  bool completed_ = false;
};

// Shows or hides a UI group at its turn in a flow; with waitAnimation it completes when every
// controller of the group has settled in the wished state.
class CmdToggleUI : public ICommand {
 public:
  static CommandPtr ShowUI(UIGroup group);
  static CommandPtr ShowUIWithAnimation(UIGroup group);
  static CommandPtr HideUI(UIGroup group);
  static CommandPtr HideUIWithAnimation(UIGroup group);

  ~CmdToggleUI() override;
  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

 private:
  CmdToggleUI(UIGroup group, bool enabled, bool waitAnimation)
      : group_(group), enabled_(enabled), waitAnimation_(waitAnimation) {}
  void CheckCompletion();
  void OnUIVisibilityChanged(const EvUIVisilibityStateChanged& ev);

  Executor* executorOrNull_ = nullptr;
  UIGroup group_;
  bool enabled_;
  bool waitAnimation_;
  bool completed_ = false;
};

}  // namespace tc
