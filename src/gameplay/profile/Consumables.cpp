/*
 * Translates between the game's consumable types and the names, ids and bundles of the service,
 * and loads how consumables are shown. Most lookups go through the enum's names, so a type, a
 * service entry and a shop bundle belong together when their names agree. Balances and prices are
 * not kept here but asked for by synchronous broadcasts, whose request object is filled in place.
 */
#include "gameplay/profile/Consumables.h"

#include <cmath>

#include "events/EventManager.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/Format.h"

namespace tc {

// ConsumableHelper compares this text with the reason in change events, so both must be worded
// alike.
std::string TransactionInfo::Reason() const { return EnumUtils::ConvertIdToSentence(reason); }

std::string TransactionInfo::Location() const {
  std::string text = EnumUtils::ConvertIdToSentence(location);
  // Places tied to a level get the current level's id appended after a space; the others keep the
  // plain sentence.
  switch (location) {
    case PlayerDataUpdateLocation::PreLevelScreen:
    case PlayerDataUpdateLocation::RefillTimer:
    case PlayerDataUpdateLocation::InLevel:
    case PlayerDataUpdateLocation::FailedScreen:
    case PlayerDataUpdateLocation::MysteryBox:
    case PlayerDataUpdateLocation::LevelResultsScreen:
    case PlayerDataUpdateLocation::OutOfMovesScreen: {
      SyncCurrentLevel level;
      EventManager::SyncBroadcast(level);
      text += ' ';
      text += ToString(level.levelId);
      break;
    }
    default:
      break;
  }
  return text;
}

// The set's price in proportion to the missing pieces, rounded up. With 7 of 9 pieces held and a
// price of 100, 2 * 100 / 9 is 22.2, so 23. An empty set size returns early to avoid dividing by
// zero.
int32_t TileSetStats::PriceToComplete() const {
  if (maxCount <= 0) return 0;
  const float price_f = static_cast<float>(CountToBuy()) * static_cast<float>(price) /
                        static_cast<float>(maxCount);
  return static_cast<int32_t>(std::ceil(price_f));
}

const std::string& ConsumableDesc::GetIconByType(ConsumableIconType iconType) const {
  switch (iconType) {
    case ConsumableIconType::Icon150: return icon150;
    case ConsumableIconType::Icon180: return icon180;
    case ConsumableIconType::Icon300: return icon300;
    // Icon92 and unknown values both end here.
    default: return icon92;
  }
}

bool ConsumableDesc::IsCurrency(const platform::PackageEntity& entity) {
  return entity.Type() == platform::GameDataType::CURRENCY;
}

bool ConsumableDesc::IsTileSet(ConsumableType type) {
  const auto v = static_cast<int32_t>(type);
  // The ranges follow the enum's numbers: 9 to 15 and 21 to 23 are tile sets, 16 to 20 are other
  // consumables. A tile set numbered elsewhere must be added here.
  return (v >= 9 && v <= 15) || (v >= 21 && v <= 23);
}

ConsumableType ConsumableDesc::GetChapterConsumableType(CaseId caseId, int32_t chapterIndex) {
  // Index 1 of case RUV gives "CaseRUVCh02"; from chapter 10 on no zero is put in front.
  const int32_t chapter = chapterIndex + 1;
  std::string name = "Case";
  name += ToString(caseId);
  name += "Ch";
  if (chapter >= 0 && chapter < 10) name += '0';
  name += std::to_string(chapter);
  return EnumUtils::Parse<ConsumableType>(name);
}

ConsumableType ConsumableDesc::GetConsumableType(int32_t sdkId) {
  const auto& data = platform::Nimbrel::Instance().GameDataObject;
  for (const auto& currency : data.Currencies) {
    if (currency.id != sdkId) continue;
    if (auto type = EnumUtils::TryParse<ConsumableType>(currency.name)) return *type;
    // Leaves only the currency loop: if the currency's name is no known type, an item with the
    // same id can still match.
    break;
  }
  for (const auto& item : data.Items) {
    if (item.id != sdkId) continue;
    if (auto type = EnumUtils::TryParse<ConsumableType>(item.name)) return *type;
    break;
  }
  return ConsumableType::None;
}

ConsumableType ConsumableDesc::GetConsumableType(const platform::PackageEntity& entity) {
  return GetConsumableType(entity.id);
}

TileSetStats ConsumableDesc::GetTileSetStats(ConsumableType type) {
  TileSetStats stats;
  SyncConsumable have;
  have.type = type;
  stats.count = EventManager::SyncBroadcast(have).count;
  SyncBundleDesc bundle;
  // The bundle is looked up by the enum name of the tile set. Without one, maxCount and price stay
  // 0.
  bundle.bundleName = ToString(type);
  bundle.shopType = static_cast<int32_t>(ShopType::Default);
  bundle.priceType = ConsumableType::Coins;
  if (EventManager::SyncBroadcast(bundle).desc) {
    stats.maxCount = bundle.desc->count;
    stats.price = bundle.desc->price;
  }
  return stats;
}

bool ConsumableSettings::Load(const std::string& path) {
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  // Without an engine this returns false and logs nothing.
  if (!engine) return false;
  std::string error;
  const auto text = engine->ReadData(path, &error);
  if (!text) {
    platform::Log::Error(error);
    return false;
  }
  try {
    // Parsed into a separate object, so a file that fails halfway leaves the current settings as
    // they were.
    ConsumableSettings read;
    platform::FromJson(platform::ParseJson(*text, path), read, path);
    *this = std::move(read);
  } catch (const std::exception& e) {
    platform::Log::Error(e.what());
    return false;
  }
  return true;
}

// The pointer leads into the vector, so a later successful Load makes it invalid.
const ConsumableDesc* ConsumableSettings::Find(ConsumableType type) const {
  for (const auto& desc : consumableSettings) {
    if (desc.type == type) return &desc;
  }
  return nullptr;
}

}  // namespace tc
