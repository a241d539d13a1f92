/*
 * Checks the consumable helpers: looking up enum values by name, the texts for the reason and
 * location of a transaction, the price of finishing a tile set, and the unlock type of a chapter.
 * The transaction test alone uses the event bus, since the in-level text names the current level,
 * and it clears the bus before and after.
 */
#include <gtest/gtest.h>

#include "events/EventManager.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/Consumables.h"

namespace tc {
namespace {

TEST(ConsumablesTest, NameTableHoldsEveryValue) {
  EXPECT_EQ(EnumUtils::Count<ConsumableType>(), 50);  // every value of the groups
  EXPECT_EQ(EnumUtils::TryParse<ConsumableType>("TileSetKZQ"), ConsumableType::TileSetKZQ);
  // Digits are not taken as an enum value; only names parse.
  EXPECT_FALSE(EnumUtils::TryParse<ConsumableType>("8").has_value());
}

TEST(ConsumablesTest, ReasonAndLocationSentences) {
  EventManager::CleanUp();
  // There is no fixture to own the handler, so the owner is null and the address of a table serves
  // as key.
  EventManager::Subscribe<SyncCurrentLevel>(nullptr, &kConsumableTypeNames, [](SyncCurrentLevel& r) {
    // The index counts from zero, so 11 is shown as "012" in the text below.
    r.levelId = LevelId{CaseId::KZQ, 11};
  });
  struct Case {
    PlayerDataUpdateReason reason;
    PlayerDataUpdateLocation location;
    const char* reasonText;
    const char* locationText;
  };
  const Case cases[] = {
      {PlayerDataUpdateReason::LevelFailed, PlayerDataUpdateLocation::Shop_Lives, "Level Failed",
       "Shop - Lives"},
      {PlayerDataUpdateReason::UnlimitedLivesActivated, PlayerDataUpdateLocation::InLevel,
       "Unlimited Lives Activated", "In Level KZQ-012"},
      {PlayerDataUpdateReason::IAP, PlayerDataUpdateLocation::IAPScreen, "IAP", "IAPScreen"},
      {PlayerDataUpdateReason::MaxLife1, PlayerDataUpdateLocation::RefillLifes, "Max Life1",
       "Refill Lifes"},
      {PlayerDataUpdateReason::None, PlayerDataUpdateLocation::Shop_Tiles, "None", "Shop - Tiles"},
  };
  for (const auto& c : cases) {
    const TransactionInfo info(c.reason, c.location);
    EXPECT_EQ(info.Reason(), c.reasonText);
    EXPECT_EQ(info.Location(), c.locationText);
  }
  EventManager::CleanUp();
}

TEST(ConsumablesTest, TileSetPriceToComplete) {
  // Two of three pieces are missing, which is 66.67 of 100 and is expected as 67. An empty set
  // costs 0, and owning 5 of 3 leaves 0 to buy, not a negative count.
  EXPECT_EQ((TileSetStats{1, 3, 100}.PriceToComplete()), 67);
  EXPECT_EQ((TileSetStats{3, 3, 100}.PriceToComplete()), 0);
  EXPECT_EQ((TileSetStats{0, 0, 100}.PriceToComplete()), 0);
  EXPECT_TRUE((TileSetStats{3, 3, 100}.IsAvailable()));
  EXPECT_EQ((TileSetStats{5, 3, 100}.CountToBuy()), 0);
}

TEST(ConsumablesTest, ChapterUnlockTypes) {
  // The chapter index counts from zero, so 1 gives Ch02. TUT has no type for index 1 and yields
  // None.
  EXPECT_EQ(ConsumableDesc::GetChapterConsumableType(CaseId::RUV, 1), ConsumableType::CaseRUVCh02);
  EXPECT_EQ(ConsumableDesc::GetChapterConsumableType(CaseId::TUT, 0), ConsumableType::CaseTUTCh01);
  EXPECT_EQ(ConsumableDesc::GetChapterConsumableType(CaseId::TUT, 1), ConsumableType::None);
  EXPECT_TRUE(ConsumableDesc::IsTileSet(ConsumableType::TileSetEaster));
  EXPECT_FALSE(ConsumableDesc::IsTileSet(ConsumableType::Life));
}

}  // namespace
}  // namespace tc
