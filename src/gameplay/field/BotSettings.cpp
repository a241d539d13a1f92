/*
 * Hands each bot setting to the archive under a string key spelled like its member; renaming a
 * member alone leaves the key as it was.
 */
#include "gameplay/field/BotSettings.h"

#include "platform/engine/Archive.h"

namespace tc {

void BotSettings::Serialize(platform::Archive& a) {
  a.Field("ignoreSpecialTiles", ignoreSpecialTiles)
      .Field("favoreSpecialTiles", favoreSpecialTiles)
      .Field("disableChoreography", disableChoreography)
      .Field("numberOfAttempts", numberOfAttempts)
      .Field("matchInterval", matchInterval)
      .Field("botSkill", botSkill);
}

}  // namespace tc
