#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "ui/Window.h"

namespace tc {

// Creates, tracks and retires the windows. There is no queue: an accepted open request makes
// the window at once, on top of the others, under the manager's own object.
class WindowsManager : public platform::Component {
 public:
  // The window templates; the one for an id is the first whose Window says that id.
  std::vector<platform::TemplateRef> windows;

  void Serialize(platform::Archive& a) override;

  // Stacked: opened and not yet closing, oldest first. Live: not yet destroyed.
  int StackedCount() const { return static_cast<int>(windowsStack_.size()); }
  int LiveCount() const { return static_cast<int>(windowsContainer_.size()); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnSyncOpenWindow(SyncOpenWindow& request);
  void OnSyncCloseWindow(SyncCloseWindow& request);
  void OnSyncWindowsQueueState(SyncWindowsQueueState& request);
  void OnCloseWindow(const EvCloseWindow& ev);
  void OnWindowClosed(const EvWindowClosed& ev);
  void OnWindowDestroyed(const EvWindowDestroyed& ev);

  Window* OpenWindow(WindowID id);
  Window* FirstStacked(WindowID id) const;
  const platform::TemplateRef* FindTemplate(WindowID id) const;
  void Prune();

  std::vector<platform::WeakRef<Window>> windowsStack_;
  std::vector<Window*> windowsContainer_;  // identities; removed on their destruction notice
};

}  // namespace tc
