/*
 * Translates power-up types to names and back by scanning one table, so both directions agree on
 * its entries.
 */
#include "gameplay/field/ConsumableEvents.h"

#include <array>
#include <utility>

namespace tc::Consumables {

namespace {

constexpr std::array<std::pair<ConsumableType, std::string_view>, 8> kPowerUpNames{{
    {Lightning, "Lightning"},
    {Shuffle, "Shuffle"},
    {Hint, "Hint"},
    {Highlight, "Highlight"},
    {TimeBoost, "TimeBoost"},
    {ComboBoost, "ComboBoost"},
    {Gavel, "Gavel"},
    {TimeStop, "TimeStop"},
}};

}  // namespace

std::string PowerUpName(ConsumableType type) {
  for (const auto& [value, name] : kPowerUpNames) {
    if (value == type) return std::string(name);
  }
  // A type outside the table becomes its number, which does not convert back: 1002 gives "1002",
  // and PowerUpByName turns that into None.
  return std::to_string(static_cast<int32_t>(type));
}

ConsumableType PowerUpByName(std::string_view name) {
  for (const auto& [value, known] : kPowerUpNames) {
    if (known == name) return value;
  }
  return None;
}

}  // namespace tc::Consumables
