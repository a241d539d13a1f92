#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gameplay/level/CaseId.h"
#include "gameplay/field/ConsumableEvents.h"
#include "runtime/ConsumableType.h"
#include "platform/engine/Archive.h"
#include "runtime/EnumUtils.h"
#include "ui/WindowID.h"

namespace tc {

// The numbers and names are those of the service's wallet currencies, inventory items and the
// tile sets' shop bundles: never renumber or rename.
enum class ConsumableType : int32_t {
  None = 0,
  Keys = 1,
  Coins = 2,
  Lightning = 3,
  Shuffle = 4,
  Hint = 5,
  Highlight = 6,
  Life = 7,
  TileSet01 = 9,
  TileSet02 = 10,
  TileSet03 = 11,
  TileSet04 = 12,
  TileSet05 = 13,
  TileSet06 = 14,
  TileSetChristmas = 15,
  TimeBoost = 16,
  ComboBoost = 17,
  Gavel = 18,
  TimeStop = 19,
  UnlimitedLivesInMinutes = 20,
  TileSetValentine = 21,
  TileSetKZQ = 22,
  TileSetEaster = 23,
  MaxLife1 = 24,
  CaseRUVCh01 = 100,
  CaseRUVCh02 = 101,
  CaseRUVCh03 = 102,
  CaseKZQCh01 = 103,
  CaseKZQCh02 = 104,
  CaseKZQCh03 = 105,
  CaseDUDCh01 = 106,
  CaseDUDCh02 = 107,
  CaseDUDCh03 = 108,
  CaseRURCh01 = 109,
  CaseRURCh02 = 110,
  CaseRURCh03 = 111,
  CaseTUTCh01 = 112,
  CaseKZQCh04 = 113,
  CaseKZQCh05 = 114,
  CaseRUVFreeUnlock = 200,
  CaseKZQFreeUnlock = 201,
  CaseDUDFreeUnlock = 202,
  CaseRURFreeUnlock = 203,
  EnterToGameModeOnStart = 1000,
  AutoOpenNextWindow = 1001,
  InfinitePowerups = 1002,
  OutOfMovesDialog = 1003,
  UnlockedPowerups = 1004,
  DailyBonus = 1005,
  BoosterForAd = 1006,
};

#define TC_CT(n) {ConsumableType::n, #n}
inline constexpr EnumName<ConsumableType> kConsumableTypeNames[] = {
    TC_CT(None), TC_CT(Keys), TC_CT(Coins), TC_CT(Lightning), TC_CT(Shuffle), TC_CT(Hint),
    TC_CT(Highlight), TC_CT(Life), TC_CT(TileSet01), TC_CT(TileSet02), TC_CT(TileSet03),
    TC_CT(TileSet04), TC_CT(TileSet05), TC_CT(TileSet06), TC_CT(TileSetChristmas),
    TC_CT(TimeBoost), TC_CT(ComboBoost), TC_CT(Gavel), TC_CT(TimeStop),
    TC_CT(UnlimitedLivesInMinutes), TC_CT(TileSetValentine), TC_CT(TileSetKZQ),
    TC_CT(TileSetEaster), TC_CT(MaxLife1), TC_CT(CaseRUVCh01), TC_CT(CaseRUVCh02),
    TC_CT(CaseRUVCh03), TC_CT(CaseKZQCh01), TC_CT(CaseKZQCh02), TC_CT(CaseKZQCh03),
    TC_CT(CaseDUDCh01), TC_CT(CaseDUDCh02), TC_CT(CaseDUDCh03), TC_CT(CaseRURCh01),
    TC_CT(CaseRURCh02), TC_CT(CaseRURCh03), TC_CT(CaseTUTCh01), TC_CT(CaseKZQCh04),
    TC_CT(CaseKZQCh05), TC_CT(CaseRUVFreeUnlock), TC_CT(CaseKZQFreeUnlock),
    TC_CT(CaseDUDFreeUnlock), TC_CT(CaseRURFreeUnlock), TC_CT(EnterToGameModeOnStart),
    TC_CT(AutoOpenNextWindow), TC_CT(InfinitePowerups), TC_CT(OutOfMovesDialog),
    TC_CT(UnlockedPowerups), TC_CT(DailyBonus), TC_CT(BoosterForAd),
};
#undef TC_CT
constexpr EnumTable<ConsumableType> EnumTableOf(ConsumableType) {
  return {"ConsumableType", kConsumableTypeNames};
}

enum class ConsumableIconType : int32_t { Icon92 = 0, Icon150 = 1, Icon180 = 2, Icon300 = 3 };

struct TileSetStats {
  int32_t count = 0;     // pieces held
  int32_t maxCount = 0;  // pieces in the set
  int32_t price = 0;     // coins for the whole set

  bool IsAvailable() const { return count >= maxCount; }
  int32_t CountToBuy() const { return maxCount - count > 0 ? maxCount - count : 0; }
  int32_t PriceToComplete() const;
};

namespace platform {
struct Package;
struct PackageEntity;
}  // namespace platform

// How one consumable is shown, and which window opens when the player has too few.
struct ConsumableDesc {
  ConsumableType type = ConsumableType::None;
  std::string textTitle;
  std::string textDesc;
  std::string tooltipLocked;
  std::string tooltipNotAvailable;
  WindowID notEnoughWindowID = WindowID::None;
  std::string milestoneName;  // tracked when the consumable is added; empty for none
  std::string icon92;
  std::string icon150;
  std::string icon180;
  std::string icon300;

  const std::string& GetIconByType(ConsumableIconType iconType) const;

  void Serialize(platform::Archive& a) {
    a.Field("type", type).Field("textTitle", textTitle).Field("textDesc", textDesc);
    a.Field("tooltipLocked", tooltipLocked).Field("tooltipNotAvailable", tooltipNotAvailable);
    a.Field("notEnoughWindowID", notEnoughWindowID).Field("milestoneName", milestoneName);
    a.Field("icon92", icon92).Field("icon150", icon150).Field("icon180", icon180);
    a.Field("icon300", icon300);
  }

  // Keys and coins live in the service's wallet, everything else in its inventory.
  static bool IsCurrency(ConsumableType type) {
    return type == ConsumableType::Keys || type == ConsumableType::Coins;
  }
  static bool IsCurrency(const platform::PackageEntity& entity);
  static bool IsTileSet(ConsumableType type);
  // "Case{0}Ch{1:D2}" of the case's name and chapterIndex + 1; None when there is no such value.
  static ConsumableType GetChapterConsumableType(CaseId caseId, int32_t chapterIndex);
  // By the name of the service's currency with that id, else of its item; None otherwise.
  static ConsumableType GetConsumableType(int32_t sdkId);
  static ConsumableType GetConsumableType(const platform::PackageEntity& entity);
  static TileSetStats GetTileSetStats(ConsumableType type);
};

// The view settings of every consumable that can run short or be shown.
struct ConsumableSettings {
  std::vector<ConsumableDesc> consumableSettings;

  void Serialize(platform::Archive& a) { a.Field("consumableSettings", consumableSettings); }
  // Reads a data file of the current engine; false with the error logged when it cannot.
  bool Load(const std::string& path);
  // The first entry of that type; null without one.
  const ConsumableDesc* Find(ConsumableType type) const;
};

}  // namespace tc
