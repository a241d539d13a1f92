#pragma once

#include "gameplay/level/LevelId.h"
#include "platform/engine/Template.h"
#include "platform/present/ObjectRef.h"

namespace tc {

// What the level windows ask of the friends leaderboard panel they show; the panel itself
// belongs to the online services.
class ILevelLeaderboardPanel {
 public:
  virtual ~ILevelLeaderboardPanel() = default;
  virtual void Initialize(const LevelId& levelId) = 0;
  virtual bool IsPlaceGrowUp() const = 0;
  virtual bool IsNewHiscore() const = 0;
};

// Makes the panel from its template under the container (the window itself when none is
// named) and shows the level; null when the window has no panel template.
ILevelLeaderboardPanel* InstantiateLeaderboardPanel(const platform::TemplateRef& panelTemplate,
                                                    const platform::ObjectRef& container,
                                                    platform::Component& window, const LevelId& levelId);

}  // namespace tc
