/*
 * Creates a leaderboard panel for a window and hands back its interface, or null when there is no
 * template, no instance or no such component on it.
 */
#include "ui/windows/LevelLeaderboardHost.h"

namespace tc {

ILevelLeaderboardPanel* InstantiateLeaderboardPanel(const platform::TemplateRef& panelTemplate,
                                                    const platform::ObjectRef& container,
                                                    platform::Component& window, const LevelId& levelId) {
  if (panelTemplate.Empty()) return nullptr;
  platform::GameObject* parent = container.Resolve(window);
  platform::GameObject* panel =
      platform::Instantiate(panelTemplate.Get(), parent ? &parent->GetTransform() : &window.GetTransform());
  if (!panel) return nullptr;
  auto* host = panel->GetComponentInChildren<ILevelLeaderboardPanel>();
  // Initialized before it is returned, so the caller can ask for place and hiscore straight away.
  if (host) host->Initialize(levelId);
  return host;
}

}  // namespace tc
