#pragma once

#include <cstdint>
#include <string>

#include "gameplay/level/CaseId.h"
#include "gameplay/profile/PrivateGameState.h"
#include "platform/engine/Component.h"

namespace tc {

// One case as the case-selection screen describes it.
struct CaseViewDesc {
  CaseId id = CaseId::None;
  std::string cover;       // sprite
  std::string nameTextId;  // text key of the case's name
  bool hideInSelectCaseDialog = false;
  ViewedCaseState DefaultViewState = ViewedCaseState::Locked;
  std::string shareTitleId;
  std::string shareDescriptionId;

  void Serialize(platform::Archive& a) {
    a.Field("id", id).Field("cover", cover).Field("nameTextId", nameTextId);
    a.Field("hideInSelectCaseDialog", hideInSelectCaseDialog);
    a.Field("DefaultViewState", DefaultViewState);
    a.Field("shareTitleId", shareTitleId).Field("shareDescriptionId", shareDescriptionId);
  }
};

// Tells the map which case deserves the new-case notice: the latest in the list whose unlock
// condition is met, that the player has not bought and whose notice was not shown yet. It reads
// the case list every case window shares, so the focus it asks for reaches the carousel.
class CaseUnlockController : public platform::Component {
 public:
  // None when no case qualifies; otherwise the case, with the shared list's CaseToScroll set
  // to its index.
  CaseId ShouldShowNewCaseNotification();
};

}  // namespace tc
