/*
 * Plays a list of power-up uses into a level and tallies what came of them. Parse turns one
 * command-line item into a Use, and the constructor sorts the uses by move count and subscribes.
 * Matches advance the move count, the fixed update broadcasts the uses that are due, and the
 * executed and spent events fill the counts that Json prints.
 */
#include "gameplay/level/PowerUpScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "runtime/Format.h"

namespace tc {

namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative char values.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The JSON key: the value name with a small first letter.
std::string Key(ConsumableType type) {
  std::string name = Consumables::PowerUpName(type);
  if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  return name;
}

}  // namespace

// "Shuffle@3" splits into the name "shuffle" and the count "3"; text without '@' or with an
// unknown name gives none.
std::optional<PowerUpScript::Use> PowerUpScript::Parse(std::string_view text) {
  const size_t at = text.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string name = Lower(text.substr(0, at));
  const std::string_view moves = text.substr(at + 1);
  Use use;
  for (const ConsumableType type :
       {Consumables::Lightning, Consumables::Shuffle, Consumables::Gavel, Consumables::TimeStop,
        Consumables::Highlight, Consumables::TimeBoost, Consumables::ComboBoost}) {
    if (Lower(Consumables::PowerUpName(type)) == name) use.type = type;
  }
  if (use.type == Consumables::None) return std::nullopt;
  const auto [end, ec] = std::from_chars(moves.data(), moves.data() + moves.size(), use.afterMoves);
  // The whole rest must be a number: "3x" stops early, an empty rest fails to parse, and "-1"
  // parses but is refused.
  if (ec != std::errc() || end != moves.data() + moves.size() || use.afterMoves < 0)
    return std::nullopt;
  return use;
}

PowerUpScript::PowerUpScript(std::vector<Use> uses) : pending_(std::move(uses)) {
  // Makes a zero entry for each requested type, which lets the handlers skip other types and Json
  // list a power-up that never ran.
  for (const Use& use : pending_) counts_[use.type];
  // Stable, so uses with the same move count keep the order they were given in.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Use& a, const Use& b) { return a.afterMoves < b.afterMoves; });
  EventManager::Subscribe<&PowerUpScript::OnLevelStarted>(this);
  EventManager::Subscribe<&PowerUpScript::OnTilesMatched>(this);
  EventManager::Subscribe<&PowerUpScript::OnFixedUpdate>(this);
  EventManager::Subscribe<&PowerUpScript::OnExecuted>(this);
  EventManager::Subscribe<&PowerUpScript::OnSpent>(this);
}

PowerUpScript::~PowerUpScript() {
  EventManager::Unsubscribe<&PowerUpScript::OnLevelStarted>(this);
  EventManager::Unsubscribe<&PowerUpScript::OnTilesMatched>(this);
  EventManager::Unsubscribe<&PowerUpScript::OnFixedUpdate>(this);
  EventManager::Unsubscribe<&PowerUpScript::OnExecuted>(this);
  EventManager::Unsubscribe<&PowerUpScript::OnSpent>(this);
}

void PowerUpScript::OnLevelStarted(const EvLevelStarted&) {
  started_ = true;
  moves_ = 0;
}

void PowerUpScript::OnTilesMatched(const EvTilesMatched& ev) {
  // None is the reason TileClickHandler gives to a tapped pair; a match such as TileBonus is no
  // move.
  if (ev.reason == MatchReason::None) ++moves_;
}

// Used between steps, not from inside the match that made the count: the field is at a step's
// rest, as after a tap.
void PowerUpScript::OnFixedUpdate(const EvFixedUpdate&) {
  if (!started_) return;
  // With uses at 2, 2 and 5 and two moves made, the first two go out in this step and the third
  // stays.
  while (!pending_.empty() && pending_.front().afterMoves <= moves_) {
    // Copied and erased before the broadcast, so the use is already off the list while handlers
    // run.
    const Use use = pending_.front();
    pending_.erase(pending_.begin());
    EvUsePowerUp request;
    request.type = use.type;
    request.shopType = ShopType::InLevel;
    request.showShop = true;
    request.isAdAvailable = false;
    EventManager::Broadcast(request);
  }
}

void PowerUpScript::OnExecuted(const EvPowerUpExecuted& ev) {
  if (auto it = counts_.find(ev.powerUpType); it != counts_.end()) ++it->second.executed;
}

void PowerUpScript::OnSpent(const EvConsumableSpent& ev) {
  if (auto it = counts_.find(ev.type); it != counts_.end()) it->second.spent += ev.count;
}

std::string PowerUpScript::Json() const {
  std::string out = "{";
  bool first = true;
  for (const auto& [type, counts] : counts_) {
    if (!first) out += ", ";
    first = false;
    out += Format(R"("{0}": {{"executed": {1}, "spent": {2}}})", Key(type), counts.executed,
                  counts.spent);
  }
  return out + "}";
}

}  // namespace tc
